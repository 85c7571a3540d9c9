// SPDX-License-Identifier: GPL-3.0-or-later
#include "dispatcher.h"

#include "comport.h"

#include <algorithm>
#include <exception>

TReplyDispatcher::TReplyDispatcher(TComPort& port, TRxBuffer& rx, QObject* parent)
    : QObject(parent)
    , port_(port)
    , rx_(rx)
{
    // Timer1 repeats, but Timer1Timer stops it on entry, so each arming gives exactly one routing
    // pass.
    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setInterval(SettleMs);
    timer1_.setTimerType(Qt::PreciseTimer);
    connect(&timer1_, &QTimer::timeout, this, &TReplyDispatcher::Timer1Timer);
    // Single-shot, and it calls Route without draining, to settle a burst the framer held back.
    wakeTimer_.setSingleShot(true);
    wakeTimer_.setTimerType(Qt::PreciseTimer);
    connect(&wakeTimer_, &QTimer::timeout, this, &TReplyDispatcher::Route);
    connect(&port_, &TComPort::OnRxChar, this, &TReplyDispatcher::ComPort1RxChar);
    connect(&port_, &TComPort::OnWritten, this, &TReplyDispatcher::Written);
    // Bytes and requests of an earlier opening mean nothing to a new one.
    connect(&port_, &TComPort::Opened, this, &TReplyDispatcher::Reset);
    connect(&port_, &TComPort::Closed, this, &TReplyDispatcher::Reset);
    connect(&port_, &TComPort::OnPortLost, this, &TReplyDispatcher::Reset);
    // Every timestamp (Feed, Asked, Next, Answer) shares this one clock's base.
    clock_.start();
    FollowLineRate();
}

void TReplyDispatcher::SetHandler(std::uint8_t code, THandler handler)
{
    handlers_[code] = std::move(handler);
}

void TReplyDispatcher::SetObserver(TObserver observer)
{
    observer_ = std::move(observer);
    // With no observer, the framer's drop callback is cleared as well, so drops cost nothing.
    if (!observer_) {
        framer_.SetDropObserver({});
        return;
    }
    framer_.SetDropObserver([this](TReplyFramer::TDrop why, const std::uint8_t* data, std::size_t n, std::int64_t atMs) {
        TLineEvent e;
        switch (why) {
        case TReplyFramer::TDrop::stray: e.fate = TLineFate::stray; break;
        case TReplyFramer::TDrop::trailer: e.fate = TLineFate::trailer; break;
        case TReplyFramer::TDrop::noise: e.fate = TLineFate::noise; break;
        case TReplyFramer::TDrop::stale: e.fate = TLineFate::stale; break;
        }
        e.data = data;
        e.size = n;
        e.atMs = atMs;
        observer_(e);
    });
}

// Callers test observer_ first; calling an empty std::function would throw.
void TReplyDispatcher::Tell(TLineFate fate, const TReply& reply, const QString& note) const
{
    TLineEvent e;
    e.fate = fate;
    e.data = reply.bytes.data();
    e.size = reply.bytes.size();
    e.atMs = reply.atMs;
    e.note = note;
    observer_(e);
}

void TReplyDispatcher::FollowLineRate()
{
    const int rate = port_.Settings().BitsPerSecond();
    // An unchanged rate, or an unusable one such as a custom rate of 0, leaves the framer and
    // ledger as they were.
    if (rate == lineRate_ || rate <= 0)
        return;
    lineRate_ = rate;
    framer_.SetLineRate(rate);
    ledger_.SetLineRate(rate);
}

void TReplyDispatcher::ComPort1RxChar(int)
{
    // Bytes are taken at every event so that their stamps are arrival times. An armed Timer1 is
    // left running, so a steady stream is still routed 20 ms after the first event.
    if (!Drain())
        return;
    if (!timer1_.isActive())
        timer1_.start();
}

void TReplyDispatcher::Reset()
{
    // Both timers stop, so that no routing pass runs over the emptied framer and ledger.
    timer1_.stop();
    wakeTimer_.stop();
    framer_.Clear();
    ledger_.Clear();
    FollowLineRate();
}

bool TReplyDispatcher::Drain()
{
    if (!port_.Connected())
        return false;
    try {
        std::uint8_t chunk[512];
        for (;;) {
            // Reads in 512-byte chunks until the port is empty; each chunk is stamped with the
            // clock at the moment it was read.
            const int n = port_.Read(chunk, int(sizeof chunk));
            if (n <= 0)
                break;
            framer_.Feed(chunk, std::size_t(n), clock_.elapsed());
        }
    } catch (const EAbort&) {
        // The loss is already reported through OnPortLost, which also triggers Reset; other read
        // errors go out as HandlerFailed. Either way the caller skips routing.
        return false;
    } catch (const std::exception& e) {
        emit HandlerFailed(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TReplyDispatcher::Timer1Timer()
{
    timer1_.stop();
    if (!Drain())
        return;
    Route();
}

void TReplyDispatcher::Written(const QByteArray& bytes)
{
    // A rate changed through SetSettings while the port stays open raises no Opened, so the rate
    // is picked up here before the ledger times the request.
    FollowLineRate();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (observer_) {
        TLineEvent e;
        e.data = data;
        e.size = std::size_t(bytes.size());
        e.atMs = clock_.elapsed();
        observer_(e);
    }
    // Opens a request for the reply code the written frame expects, timed at the write.
    ledger_.Asked(TRequestLedger::ReplyCodeOf(data, std::size_t(bytes.size())), clock_.elapsed());
}

void TReplyDispatcher::Route()
{
    wakeTimer_.stop();
    TReply reply;
    while (framer_.Next(reply, clock_.elapsed())) {
        // A byte indexes all 256 handler slots, so any code is in range.
        const std::uint8_t code = reply.bytes[0];
        const THandler& handler = handlers_[code];
        if (!handler) {
            if (observer_)
                Tell(TLineFate::noHandler, reply);
            continue;
        }
        if (!ledger_.Answer(code, reply.atMs)) {
            if (observer_)
                Tell(TLineFate::refused, reply);
            emit ReplyRefused(code);
            continue;
        }
        // Told before the handler runs, so that what the handler writes
        // comes after the reply it answers.
        if (observer_)
            Tell(TLineFate::handled, reply);
        // The reply fills the buffer from byte 0; later bytes keep their earlier contents.
        std::copy(reply.bytes.begin(), reply.bytes.end(), rx_.begin());
        try {
            handler(rx_.data());
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            if (observer_)
                Tell(TLineFate::handlerFailed, reply, QString::fromUtf8(e.what()));
            emit HandlerFailed(QString::fromUtf8(e.what()));
        } catch (...) {
            if (observer_)
                Tell(TLineFate::handlerFailed, reply);
            emit HandlerFailed(QString());
        }
    }
    // Bytes still held are revisited one ms after the framer's wake time, and never sooner than 1
    // ms. For example, WakeAtMs 1050 at clock 1040 gives 11 ms.
    if (framer_.Pending() > 0)
        wakeTimer_.start(int(std::max<std::int64_t>(1, framer_.WakeAtMs() - clock_.elapsed() + 1)));
}
