// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
#error "The log reader and writer take UTF-16 LE straight from memory"
#endif

namespace {

constexpr qsizetype ChunkBytes = 1 << 20;
// A counts line longer than this is not a counts line.
constexpr std::size_t MaxCountsLine = 64;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file of this kind is no log to read or to write over; empty for a
// regular file.
QString NotRegularReason(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return SystemReason(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a named pipe, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("It is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a regular file");
    return QStringLiteral("It is not a regular file");
}

// Reads up to n bytes; -1 with errno set on failure.
qint64 ReadSome(int fd, char* into, qint64 n)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, std::size_t(n));
        if (got >= 0 || errno != EINTR)
            return qint64(got);
    }
}

QString TooLargeText(const QString& name, const QString& cols, const QString& rows)
{
    return QStringLiteral("File %1 declares %2 columns and %3 rows; a log holds at most %4 columns and %5 rows")
        .arg(name, cols, rows)
        .arg(LogMaxCols)
        .arg(LogMaxRows);
}

QString Trimmed(const char16_t* p, qsizetype n)
{
    return QString::fromUtf16(p, n).trimmed();
}

QString NoByteOrderMarkText(const QString& name)
{
    return QStringLiteral("File %1 is not a log file: it does not start with the UTF-16 byte-order mark").arg(name);
}

QString TruncatedText(const QString& name)
{
    return QStringLiteral("File %1 is truncated: its last line has no line end").arg(name);
}

QString HalfCharacterText(const QString& name)
{
    return QStringLiteral("File %1 is truncated: it ends in the middle of a character").arg(name);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// An unsigned decimal number at p[pos..n); saturates far above every limit.
// Returns -1 when there is no digit.
qint64 ParseDigits(const char16_t* p, qsizetype n, qsizetype& pos)
{
    if (pos >= n || !IsDigit(p[pos]))
        return -1;
    qint64 v = 0;
    while (pos < n && IsDigit(p[pos])) {
        if (v < (qint64(1) << 40))
            v = v * 10 + (p[pos] - u'0');
        ++pos;
    }
    return v;
}

// Digits followed by a comma, which is passed over; -1 when they are not
// there.
qint64 ParseDigitsAndComma(const char16_t* p, qsizetype n, qsizetype& pos)
{
    const qint64 v = ParseDigits(p, n, pos);
    if (v < 0 || pos >= n || p[pos] != u',')
        return -1;
    ++pos;
    return v;
}

// A whole field "  -12 " of the counts line; nullopt when it is not a number.
std::optional<qint64> ParseCountField(const char16_t* p, qsizetype n)
{
    qsizetype a = 0;
    while (a < n && p[a] == u' ')
        ++a;
    while (n > a && p[n - 1] == u' ')
        --n;
    bool negative = false;
    if (a < n && (p[a] == u'-' || p[a] == u'+')) {
        negative = p[a] == u'-';
        ++a;
    }
    qsizetype pos = a;
    const qint64 v = ParseDigits(p, n, pos);
    if (v < 0 || pos != n)
        return std::nullopt;
    return negative ? -v : v;
}

class TLogParser {
public:
    TLogParser(const QString& name, qint64 sizeHint) : name_(name), sizeHint_(sizeHint) {}

    // n UTF-16 LE bytes; n is even.
    void Feed(const char* bytes, qsizetype n)
    {
        const auto* data = reinterpret_cast<const char16_t*>(bytes);
        const qsizetype count = n / 2;
        qsizetype lineStart = 0;
        qsizetype searchByte = 0;
        for (;;) {
            const void* hit = std::memchr(bytes + searchByte, 0x0A, std::size_t(n - searchByte));
            if (!hit)
                break;
            const qsizetype k = static_cast<const char*>(hit) - bytes;
            if ((k & 1) || bytes[k + 1] != 0) { // a byte of another character
                searchByte = k + 1;
                continue;
            }
            searchByte = k + 2;
            const qsizetype lf = k / 2;
            const bool cr = lf > lineStart ? data[lf - 1] == u'\r' : (!carry_.empty() && carry_.back() == u'\r');
            if (!cr) {
                bareLineFeed_ = true; // a bare line feed belongs to the line
                continue;
            }
            // The line's length is known before anything of it is kept.
            if (qsizetype(carry_.size()) + (lf - lineStart) - 1 > LogMaxLineChars)
                throw TLogError(LogLineTooLongText(name_, line_, bareLineFeed_));
            if (carry_.empty()) {
                Line(data + lineStart, lf - 1 - lineStart);
            } else {
                carry_.append(data + lineStart, std::size_t(lf - lineStart));
                Line(carry_.data(), qsizetype(carry_.size()) - 1);
                carry_.clear();
            }
            ++line_;
            bareLineFeed_ = false;
            lineStart = lf + 1;
        }
        // The start of a line whose end is still to come: kept only while it
        // can still end within the limit (its last character may be the CR).
        const qsizetype rest = count - lineStart;
        if (!builder_ && qsizetype(carry_.size()) + rest > qsizetype(MaxCountsLine))
            throw TLogError(LogNoDataText(name_));
        if (qsizetype(carry_.size()) + rest > LogMaxLineChars + 1)
            throw TLogError(LogLineTooLongText(name_, line_, bareLineFeed_));
        carry_.append(data + lineStart, std::size_t(rest));
    }

    TLogData Finish()
    {
        if (!builder_)
            throw TLogError(LogNoDataText(name_));
        if (!carry_.empty())
            throw TLogError(TruncatedText(name_));
        return builder_->Finish();
    }

private:
    void Line(const char16_t* p, qsizetype n)
    {
        if (!builder_) {
            Counts(p, n);
            return;
        }
        if (n >= 3 && p[0] == u'c' && p[1] == u'w' && p[2] == u' ') {
            Width(p, n);
            return;
        }
        qsizetype pos = 0;
        const qint64 col = ParseDigitsAndComma(p, n, pos);
        if (col < 0)
            return;
        const qint64 row = ParseDigitsAndComma(p, n, pos);
        if (row < 0)
            return;
        if (col >= builder_->ColCount() || row >= builder_->RowCount())
            return;

        // Decode: code 9 (and a raw CR) is a carriage return, which ends the
        // text; code 8 is a line feed, code 1 a NUL.
        const qsizetype len = n - pos;
        if (scratch_.size() < std::size_t(len))
            scratch_.resize(std::size_t(len));
        char16_t* out = scratch_.data();
        const char16_t* in = p + pos;
        char16_t all = 0;
        qsizetype m = 0;
        for (; m < len; ++m) {
            char16_t c = in[m];
            if (c <= 13) {
                if (c == 9 || c == 13)
                    break;
                if (c == 8)
                    c = 10;
                else if (c == 1)
                    c = 0;
            }
            all |= c;
            out[m] = c;
        }
        builder_->SetCell(int(row), int(col), std::u16string_view(out, std::size_t(m)), all < 0x100);
    }

    void Counts(const char16_t* p, qsizetype n)
    {
        qsizetype comma = 0;
        while (comma < n && p[comma] != u',')
            ++comma;
        const auto cols = comma < n ? ParseCountField(p, comma) : std::nullopt;
        const auto rows = comma < n ? ParseCountField(p + comma + 1, n - comma - 1) : std::nullopt;
        if (!cols || !rows || *cols <= 0 || *rows <= 0)
            throw TLogError(LogNoDataText(name_));
        if (*cols > LogMaxCols || *rows > LogMaxRows)
            throw TLogError(TooLargeText(name_, Trimmed(p, comma), Trimmed(p + comma + 1, n - comma - 1)));
        builder_.emplace(int(*cols), int(*rows), sizeHint_);
    }

    void Width(const char16_t* p, qsizetype n)
    {
        qsizetype pos = 3;
        const qint64 col = ParseDigitsAndComma(p, n, pos);
        if (col < 0)
            return;
        const qint64 width = ParseDigits(p, n, pos);
        if (width < 0 || width > 32767 || pos != n || col >= builder_->ColCount())
            return;
        builder_->SetColWidth(int(col), int(width));
    }

    QString name_;
    qint64 sizeHint_;
    qint64 line_ = 1; // the number of the line being read; the counts line is line 1
    bool bareLineFeed_ = false; // the line so far holds an LF without a CR before it
    std::optional<TLogBuilder> builder_;
    std::u16string carry_;
    std::u16string scratch_;
};

bool HasByteOrderMark(const char* p, qsizetype n)
{
    return n >= 2 && static_cast<unsigned char>(p[0]) == 0xFF && static_cast<unsigned char>(p[1]) == 0xFE;
}

// Serialises a grid in UTF-16 LE, handing full buffers to the sink.
template <class Sink>
void Serialise(const TLogData& data, Sink&& sink)
{
    std::u16string buf;
    buf.reserve(ChunkBytes / 2 + 1024);
    auto flush = [&] {
        sink(reinterpret_cast<const char*>(buf.data()), qsizetype(buf.size() * 2));
        buf.clear();
    };
    auto number = [&](qint64 v) {
        char16_t digits[24];
        int k = 0;
        do {
            digits[k++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v);
        while (k)
            buf.push_back(digits[--k]);
    };
    auto endLine = [&] {
        buf.push_back(u'\r');
        buf.push_back(u'\n');
        if (buf.size() * 2 >= std::size_t(ChunkBytes))
            flush();
    };

    buf.push_back(u'\xFEFF');
    number(data.ColCount());
    buf.push_back(u',');
    number(data.RowCount());
    endLine();
    for (int c = 0; c < data.ColCount(); ++c) {
        buf.append(u"cw ");
        number(c);
        buf.push_back(u',');
        number(data.ColWidth(c));
        endLine();
    }
    data.ForEachCell([&](int row, int col, const TLogCellText& t) {
        number(col);
        buf.push_back(u',');
        number(row);
        buf.push_back(u',');
        bool hasCr = false;
        for (qsizetype i = 0; i < t.size && !hasCr; ++i)
            hasCr = t.At(i) == u'\r';
        for (qsizetype i = 0; i < t.size; ++i) {
            char16_t c = t.At(i);
            if (hasCr) {
                if (c == u'\r')
                    c = 9;
                else if (c == u'\n')
                    c = 8;
                else if (c == 0)
                    c = 1;
            }
            buf.push_back(c);
        }
        endLine();
    });
    if (!buf.empty())
        flush();
}

} // namespace

QString LogCannotOpenText(const QString& name, const QString& reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(name, reason);
}

QString LogCannotCreateText(const QString& name, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(name, reason);
}

QString LogNoDataText(const QString& name)
{
    return QStringLiteral("File contains no data or corrupt file ") + name;
}

QString LogLineTooLongText(const QString& name, qint64 line, bool bareLineFeed)
{
    QString text = QStringLiteral("File %1: line %2 is longer than %3 characters, the most a log line holds")
                       .arg(name)
                       .arg(line)
                       .arg(LogMaxLineChars);
    if (bareLineFeed)
        text += QStringLiteral("; its lines end in a bare LF instead of CR LF");
    return text;
}

TLogData ParseLogBytes(const QByteArray& bytes, const QString& name)
{
    if (bytes.isEmpty())
        throw TLogError(LogNoDataText(name));
    if (!HasByteOrderMark(bytes.constData(), bytes.size()))
        throw TLogError(NoByteOrderMarkText(name));
    if (bytes.size() % 2)
        throw TLogError(HalfCharacterText(name));
    TLogParser parser(name, bytes.size());
    // A copy keeps the UTF-16 units aligned whatever the caller's buffer is.
    const QByteArray body = bytes.mid(2);
    parser.Feed(body.constData(), body.size());
    return parser.Finish();
}

TLogData ReadLogFile(const QString& name, const TLogProgress& progress)
{
    // Non-blocking, so that a named pipe without a writer cannot hold the
    // open; what it is decides whether anything is read at all.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw TLogError(LogCannotOpenText(name, SystemReason(errno)));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw TLogError(LogCannotOpenText(name, SystemReason(errno)));
    if (!S_ISREG(st.st_mode))
        throw TLogError(LogCannotOpenText(name, NotRegularReason(st.st_mode)));
    const qint64 total = qint64(st.st_size);
    if (total == 0)
        throw TLogError(LogNoDataText(name));

    TLogParser parser(name, total);
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    qint64 done = 0;
    qsizetype held = 0; // bytes carried to the front of the chunk
    bool first = true;
    for (;;) {
        const qint64 got = ReadSome(fd, chunk.data() + held, ChunkBytes - held);
        if (got < 0)
            throw TLogError(QStringLiteral("Cannot read file \"%1\". %2").arg(name, SystemReason(errno)));
        if (got == 0)
            break;
        done += got;
        qsizetype have = held + qsizetype(got);
        const char* p = chunk.constData();
        if (first) {
            if (have < 2) {
                held = have;
                continue;
            }
            if (!HasByteOrderMark(p, have))
                throw TLogError(NoByteOrderMarkText(name));
            first = false;
            // Keep the units aligned: move the rest of the first chunk down.
            std::memmove(chunk.data(), p + 2, std::size_t(have - 2));
            have -= 2;
        }
        const qsizetype even = have & ~qsizetype(1);
        parser.Feed(chunk.constData(), even);
        held = have - even;
        if (held)
            chunk[0] = chunk[even];
        if (progress && !progress(done, total))
            throw TLogCancelled{};
    }
    if (first)
        throw TLogError(NoByteOrderMarkText(name));
    if (held)
        throw TLogError(HalfCharacterText(name));
    return parser.Finish();
}

void CheckLogTarget(const QString& name)
{
    struct stat st {};
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &st) != 0)
        return; // nothing there (or nothing to learn): the write itself tells
    const QString reason = NotRegularReason(st.st_mode);
    if (!reason.isEmpty())
        throw TLogError(LogCannotCreateText(name, reason));
}

QByteArray LogFileBytes(const TLogData& data)
{
    QByteArray out;
    Serialise(data, [&](const char* p, qsizetype n) { out.append(p, n); });
    return out;
}

void WriteLogFile(const TLogData& data, const QString& name)
{
    if (name.isEmpty())
        throw TLogError(LogCannotCreateText(name, SystemReason(ENOENT)));
    // Never over a folder, a pipe or a device: QSaveFile would put its new
    // file in the place of the pipe, or of the device a link points to.
    CheckLogTarget(name);
    // QSaveFile words a file it may not write over in its own way; the
    // operator is told the system's reason.
    const QByteArray path = QFile::encodeName(name);
    if (::access(path.constData(), F_OK) == 0 && ::access(path.constData(), W_OK) != 0)
        throw TLogError(LogCannotCreateText(name, SystemReason(errno)));
    QSaveFile file(name);
    // Unbuffered: the buffers handed over are large, and a failed write then
    // reports the system's reason at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw TLogError(LogCannotCreateText(name, file.errorString()));
    QString writeError;
    Serialise(data, [&](const char* p, qsizetype n) {
        if (!writeError.isEmpty())
            return;
        errno = 0;
        if (file.write(p, n) != n)
            writeError = errno ? SystemReason(errno) : file.errorString();
    });
    // Without a commit the temporary file goes and the old file stays.
    if (!writeError.isEmpty())
        throw TLogError(LogCannotCreateText(name, writeError));
    if (!file.commit())
        throw TLogError(LogCannotCreateText(name, file.errorString()));
}
