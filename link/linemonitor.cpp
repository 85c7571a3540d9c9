// SPDX-License-Identifier: GPL-3.0-or-later
#include "linemonitor.h"

#include "codec.h"

#include <QDateTime>

#include <array>

namespace {

// The fourteen numeric parameters in frame order.
constexpr std::array<const char*, ParameterCount> kParameterNames = {
    "HighLimit", "LowLimit", "Tidle", "Tstady", "Tup", "TupStd", "Tdown",
    "tdownstd", "PidP", "PidI", "PidD", "PwmUp", "PwmDown", "CurrLimit",
};

// How long a reply beginning with `code` is (an answer to STOP is read as
// an acknowledgement, as the framer reads it); 0 when nothing begins so.
std::size_t ReplyLengthOf(std::uint8_t code)
{
    return code == fcStop ? AckFrameSize : ReplyLength(code);
}

QString ReplyKind(std::uint8_t code)
{
    switch (code) {
    case fcReadParameters:
        return QStringLiteral("parameter dump");
    case fcMeasure:
        return QStringLiteral("measurement");
    default:
        return TLineMonitor::CommandName(code) + QStringLiteral(" ack");
    }
}

QString HexByte(std::uint8_t b)
{
    // Two upper-case hex digits, zero-padded: 10 gives "0A".
    return QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString Thousandths(unsigned value)
{
    // Shows a value kept in thousandths with three decimals: 4660 gives "4.660".
    return QString::number(value / 1000.0, 'f', 3);
}

QString ParameterList(const TParameterDump& d)
{
    // Names pair with values by index, so kParameterNames must stay in frame order; the mode
    // always comes last, e.g. "HighLimit 100, ..., mode 1".
    QStringList parts;
    for (std::size_t i = 0; i < ParameterCount; ++i)
        parts << QStringLiteral("%1 %2").arg(QLatin1String(kParameterNames[i])).arg(d.values[i]);
    parts << QStringLiteral("mode %1").arg(d.mode);
    return parts.join(QStringLiteral(", "));
}

// A whole reply whose check is good.
QString ReplyText(const std::uint8_t* p)
{
    // Callers must already have checked the length and the check; the decoded results are
    // dereferenced without a test.
    switch (p[0]) {
    case fcReadParameters:
        return QStringLiteral("parameter dump ") + ParameterList(*DecodeParameterDump(p));
    case fcMeasure: {
        const TMeasurement m = *DecodeMeasurement(p);
        // 1 is up, 2 is down, and any other value is shown as its number.
        const QString dir = m.direction == 1 ? QStringLiteral("up")
                          : m.direction == 2 ? QStringLiteral("down")
                                             : QStringLiteral("direction %1").arg(m.direction);
        // Distance 4660, direction 1, temperature 25 and current 1000 give "measurement 4.660 mm
        // up 25 °C 1.000 A".
        return QStringLiteral("measurement %1 mm %2 %3 °C %4 A")
            .arg(Thousandths(m.distance), dir)
            .arg(m.temperature)
            .arg(Thousandths(m.current));
    }
    // Every other code is an acknowledgement whose second byte is the status; a status that is
    // neither ackOk nor ackFailed is shown in hex.
    default: {
        const QString kind = ReplyKind(p[0]);
        if (p[1] == ackOk)
            return kind + QStringLiteral(" ok");
        if (p[1] == ackFailed)
            return kind + QStringLiteral(" failed");
        return kind + QStringLiteral(" status 0x") + HexByte(p[1]);
    }
    }
}

QString ByteCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(n);
}

bool IsCommandFrame(const QByteArray& b)
{
    // The size test comes first, so the bytes are indexed only in a frame of that size. The third
    // byte must equal the first XOR 0x02, so code 0x10 needs 0x12.
    return b.size() == qsizetype(CommandFrameSize) && std::uint8_t(b[1]) == 0x02
        && std::uint8_t(b[2]) == std::uint8_t(std::uint8_t(b[0]) ^ 0x02) && std::uint8_t(b[3]) == FrameEnd;
}

// Bytes that begin like a reply of their code, all of it there, whose check fails.
bool FailsCheck(const QByteArray& b)
{
    // Empty input returns false before b[0] is read.
    if (b.isEmpty())
        return false;
    const std::size_t len = ReplyLengthOf(std::uint8_t(b[0]));
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData());
    // A code that begins no reply (len 0) and a run shorter than its reply both return false, so
    // only complete replies are checked; bytes past len are not part of the check.
    return len > 0 && std::size_t(b.size()) >= len && !IsReplyCheckValid(p, len);
}

} // namespace

TLineMonitor::TLineMonitor(std::size_t capacity, QObject* parent)
    : QObject(parent)
    , capacity_(capacity > 0 ? capacity : 1)
{
}

TLineMonitor::~TLineMonitor()
{
    // The observer lambda captures this, so it must be unhooked before the monitor goes away.
    Detach();
}

void TLineMonitor::Attach(TReplyDispatcher& dispatcher)
{
    // Unhooks any earlier dispatcher, so only one dispatcher feeds this monitor.
    Detach();
    dispatcher_ = &dispatcher;
    // The event carries the dispatcher's clock; the time of day of the event
    // is now less the time since then.
    dispatcher.SetObserver([this, d = &dispatcher](const TLineEvent& e) {
        // With the dispatcher clock at 5000 and an event at 4800, the event happened 200 ms ago,
        // so its wall time is the current time less 200.
        Record(e, QDateTime::currentMSecsSinceEpoch() - (d->NowMs() - e.atMs));
    });
}

void TLineMonitor::Detach()
{
    // The QPointer is null once the dispatcher is destroyed, and then there is nothing to unhook;
    // an empty function removes the observer.
    if (dispatcher_)
        dispatcher_->SetObserver({});
    dispatcher_.clear();
}

void TLineMonitor::Record(const TLineEvent& event, qint64 wallMs)
{
    TLineEntry e;
    // Numbers run 0, 1, 2, ... Clear does not reset endSeq_, so a number is never reused.
    e.seq = endSeq_;
    e.wallMs = wallMs;
    e.fate = event.fate;
    e.bytes = QByteArray(reinterpret_cast<const char*>(event.data), qsizetype(event.size));
    e.note = event.note;
    const bool sent = e.Sent();
    // A run the dispatcher called noise that is in fact a complete reply with a bad check is
    // recorded as checkFailed instead.
    if (e.fate == TLineFate::noise && FailsCheck(e.bytes))
        e.fate = TLineFate::checkFailed;
    e.meaning = Meaning(e.bytes, sent);
    // A poll entry is a well-formed measurement command that was sent, or a received measurement
    // that was handled.
    e.poll = !e.bytes.isEmpty() && std::uint8_t(e.bytes[0]) == fcMeasure
          && (sent ? IsCommandFrame(e.bytes) : e.fate == TLineFate::handled);
    entries_.push_back(std::move(e));
    ++endSeq_;
    // At most capacity_ entries are kept; dropping the oldest moves FirstSeq forward, and
    // overflowed_ counts it.
    if (entries_.size() > capacity_) {
        entries_.pop_front();
        ++overflowed_;
    }
    // Emitted once per Record, after the trim, so a view sees a consistent FirstSeq and EndSeq.
    emit Appended();
}

void TLineMonitor::Clear()
{
    // endSeq_ is kept, so FirstSeq becomes EndSeq and numbering goes on from where it was.
    entries_.clear();
    overflowed_ = 0;
    emit Cleared();
}

QString TLineMonitor::CommandName(std::uint8_t code)
{
    switch (code) {
    case fcWriteRequest:
        return QStringLiteral("write request");
    case fcParameters:
        return QStringLiteral("parameters");
    case fcConnect:
        return QStringLiteral("connect");
    case fcDisconnect:
        return QStringLiteral("disconnect");
    case fcStart:
        return QStringLiteral("start");
    case fcStop:
        return QStringLiteral("stop");
    case fcReadParameters:
        return QStringLiteral("read parameters");
    case fcStoreFlash:
        return QStringLiteral("store in flash");
    case fcResetParameters:
        return QStringLiteral("reset parameters");
    case fcMeasure:
        return QStringLiteral("measurement request");
    default:
        return QStringLiteral("code 0x") + HexByte(code);
    }
}

QString TLineMonitor::Meaning(const QByteArray& bytes, bool sent)
{
    // Empty bytes have an empty meaning.
    if (bytes.isEmpty())
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::uint8_t code = p[0];
    if (sent) {
        if (IsCommandFrame(bytes))
            return CommandName(code);
        // DecodeParameterDump gives nothing when the check fails, and that case is named instead.
        if (bytes.size() == qsizetype(ParameterFrameSize) && code == fcParameters) {
            const auto d = DecodeParameterDump(p);
            return d ? QStringLiteral("parameters ") + ParameterList(*d)
                     : QStringLiteral("parameters with a bad check");
        }
        return QStringLiteral("unknown frame, ") + ByteCount(bytes.size());
    }
    // For received bytes: a code that begins no reply gives only a count, and a short run gives
    // e.g. "incomplete measurement (3 of N bytes)". A longer run is described by its first len
    // bytes, then ", then 2 bytes" for two extra bytes.
    const std::size_t len = ReplyLengthOf(code);
    const std::size_t n = std::size_t(bytes.size());
    if (len == 0)
        return ByteCount(bytes.size());
    if (n < len)
        return QStringLiteral("incomplete %1 (%2 of %3 bytes)").arg(ReplyKind(code)).arg(n).arg(len);
    QString text = IsReplyCheckValid(p, len) ? ReplyText(p) : ReplyKind(code) + QStringLiteral(" with a bad check");
    if (n > len)
        text += QStringLiteral(", then ") + ByteCount(qsizetype(n - len));
    return text;
}

QString TLineMonitor::FateText(TLineFate fate)
{
    switch (fate) {
    case TLineFate::sent:
        return QStringLiteral("sent");
    case TLineFate::handled:
        return QStringLiteral("handled");
    case TLineFate::handlerFailed:
        return QStringLiteral("handler failed");
    case TLineFate::noHandler:
        return QStringLiteral("no handler");
    case TLineFate::refused:
        return QStringLiteral("unsolicited or late, refused");
    case TLineFate::checkFailed:
        return QStringLiteral("check failed, dropped");
    case TLineFate::stray:
        return QStringLiteral("stray bytes dropped");
    case TLineFate::trailer:
        return QStringLiteral("trailer dropped");
    case TLineFate::noise:
        return QStringLiteral("noise skipped");
    case TLineFate::stale:
        return QStringLiteral("stale bytes dropped");
    }
    // Reached only for a value outside the listed enumerators, which gives empty text.
    return {};
}

QString TLineMonitor::TimeText(const TLineEntry& e)
{
    // Local time of day only; the date is dropped.
    return QDateTime::fromMSecsSinceEpoch(e.wallMs).time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString TLineMonitor::BytesText(const TLineEntry& e)
{
    // Bytes 0x0A and 0x02 give "0A 02".
    return QString::fromLatin1(e.bytes.toHex(' ').toUpper());
}

QString TLineMonitor::Line(const TLineEntry& e)
{
    QString fate = FateText(e.fate);
    // The note follows the fate only when there is one.
    if (!e.note.isEmpty())
        fate += QStringLiteral(": ") + e.note;
    return QStringList{TimeText(e), DirText(e), BytesText(e), e.meaning, fate}.join(QLatin1Char('\t'));
}
