// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder.h"

#include "logfile.h"
#include "logmodel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
#error "The recorder writes UTF-16 LE straight from memory"
#endif

namespace {

// The row count of the counts line, in this many digits.
constexpr int CountDigits = 7;
// Where those digits are: after the byte-order mark and "6,".
constexpr qint64 CountDigitsOffset = 2 + 2 * 2;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QStringList Fields(const TRecordRow& r)
{
    return {r.date, r.time, r.distance, r.direction, r.amperage, r.temperature};
}

// Writes all of n bytes at offset; false with errno set when it cannot.
bool WriteAt(int fd, const char* p, qint64 n, qint64 offset)
{
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, p, std::size_t(n), off_t(offset));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        p += done;
        n -= done;
        offset += done;
    }
    return true;
}

bool Sync(int fd)
{
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void AppendNumber(std::u16string& out, qint64 v, int width = 0)
{
    char16_t digits[24];
    int k = 0;
    do {
        digits[k++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    for (int pad = width - k; pad > 0; --pad)
        out.push_back(u'0');
    while (k)
        out.push_back(digits[--k]);
}

// The lines of a log, each kept within a page of the file (see recorder.h).
class TLogLines {
public:
    TLogLines(qint64 startBytes, qint64 pageBytes) : start_(startBytes), page_(pageBytes) {}

    // "col,row,text" CR LF; an empty text writes nothing.
    void Cell(int col, qint64 row, const QString& text)
    {
        if (text.isEmpty())
            return;
        line_.clear();
        AppendNumber(line_, col);
        line_.push_back(u',');
        const qsizetype rowField = qsizetype(line_.size());
        AppendNumber(line_, row);
        line_.push_back(u',');
        // As the log writer does: a text with a CR keeps it as code 9, its
        // LFs as code 8 and NULs as code 1.
        const bool hasCr = text.contains(QLatin1Char('\r'));
        for (const QChar ch : text) {
            char16_t c = ch.unicode();
            if (hasCr)
                c = c == u'\r' ? char16_t(9) : c == u'\n' ? char16_t(8) : c == 0 ? char16_t(1) : c;
            line_.push_back(c);
        }
        line_.append(u"\r\n");

        const qint64 bytes = qint64(line_.size()) * 2;
        const qint64 room = Room();
        if (bytes > room && bytes <= page_)
            Fill(room / 2);
        lastRowField_ = qsizetype(buf_.size()) + rowField;
        buf_.append(line_);
        longest_ = std::max(longest_, qsizetype(line_.size()));
    }

    // Ends a batch: when what is left of the page would hardly take the
    // next line, the last line fills it, so that the next batch, whose
    // first line cannot stretch a line on the disk, starts on a new page.
    void EndBatch()
    {
        const qint64 room = Room();
        if (room < page_ && room / 2 < longest_ + 8 && lastRowField_ >= 0)
            buf_.insert(std::size_t(lastRowField_), std::size_t(room / 2), u'0');
    }

    const char* Data() const { return reinterpret_cast<const char*>(buf_.data()); }
    qint64 Bytes() const { return qint64(buf_.size()) * 2; }

    // The batch is on the disk.
    void Written()
    {
        start_ += Bytes();
        buf_.clear();
        lastRowField_ = -1;
    }
    void Discard()
    {
        buf_.clear();
        lastRowField_ = -1;
    }

private:
    // Bytes left in the page the next line starts in.
    qint64 Room() const { return page_ - (start_ + Bytes()) % page_; }

    // Fills `chars` characters up to the end of the page: leading zeros in
    // the row of the line before, or, with none in this batch, blanks.
    void Fill(qint64 chars)
    {
        if (lastRowField_ >= 0) {
            buf_.insert(std::size_t(lastRowField_), std::size_t(chars), u'0');
        } else if (chars >= 2) {
            buf_.append(std::size_t(chars - 2), u' ');
            buf_.append(u"\r\n");
        }
        // One character cannot be filled; EndBatch never leaves just one.
    }

    qint64 start_;
    qint64 page_;
    std::u16string buf_;
    std::u16string line_;
    qsizetype lastRowField_ = -1; // of the last line in buf_
    qsizetype longest_ = 0;       // the longest line so far, in characters
};

std::u16string LogHeader()
{
    const TLogData fresh = TLogData::Fresh();
    std::u16string h;
    h.push_back(u'\xFEFF');
    AppendNumber(h, fresh.ColCount());
    h.push_back(u',');
    AppendNumber(h, 1, CountDigits);
    h.append(u"\r\n");
    for (int c = 0; c < fresh.ColCount(); ++c) {
        h.append(u"cw ");
        AppendNumber(h, c);
        h.push_back(u',');
        AppendNumber(h, fresh.ColWidth(c));
        h.append(u"\r\n");
    }
    for (int c = 0; c < fresh.ColCount(); ++c) {
        const QString text = fresh.Cell(0, c);
        AppendNumber(h, c);
        h.append(u",0,");
        h.append(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
        h.append(u"\r\n");
    }
    return h;
}

// A CSV field after RFC 4180.
void AppendCsvField(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    bool quote = false;
    for (const char c : utf8)
        quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvRow(QByteArray& out, const TRecordRow& row)
{
    bool first = true;
    for (const QString& f : Fields(row)) {
        if (!first)
            out += ',';
        first = false;
        AppendCsvField(out, f);
    }
    out += "\r\n";
}

// The open file of a recording: used by Start, then by the writer thread
// alone.
class TRecordFile {
public:
    TRecordFile(int fd, TRecordFormat format, qint64 end)
        : fd_(fd), format_(format), end_(end), lines_(end, std::max<qint64>(::sysconf(_SC_PAGESIZE), 4096))
    {
    }
    ~TRecordFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    qint64 Rows() const { return rows_; }

    // Writes the rows after those on the disk, syncs them and then declares
    // them. On failure the file is cut back to the rows declared before and
    // reason holds the system's reason.
    bool Write(const std::deque<TRecordRow>& rows, QString& reason)
    {
        const char* data = nullptr;
        qint64 bytes = 0;
        if (format_ == TRecordFormat::Log) {
            qint64 r = rows_;
            for (const TRecordRow& row : rows) {
                ++r;
                int c = 0;
                for (const QString& f : Fields(row))
                    lines_.Cell(c++, r, f);
            }
            lines_.EndBatch();
            data = lines_.Data();
            bytes = lines_.Bytes();
        } else {
            csv_.clear();
            for (const TRecordRow& row : rows)
                AppendCsvRow(csv_, row);
            data = csv_.constData();
            bytes = csv_.size();
        }
        // The kernel keeps what was written when the program is killed, so
        // a kill never finds the counts ahead of the rows; the rows go to
        // the disk itself at most every RecordSyncMs, against a power cut.
        const auto now = std::chrono::steady_clock::now();
        const bool sync = now - synced_ >= std::chrono::milliseconds(RecordSyncMs);
        if (!WriteAt(fd_, data, bytes, end_) || (sync && !Sync(fd_))) {
            reason = SystemReason(errno);
            lines_.Discard();
            // Whatever part of the batch got there goes: the file ends with
            // the last whole batch.
            while (::ftruncate(fd_, off_t(end_)) != 0 && errno == EINTR) {
            }
            Sync(fd_);
            return false;
        }
        if (sync)
            synced_ = now;
        end_ += bytes;
        lines_.Written();
        rows_ += qint64(rows.size());
        if (format_ == TRecordFormat::Log && !WriteCounts()) {
            reason = SystemReason(errno);
            return false;
        }
        return true;
    }

    // Syncs and closes.
    bool Close(QString& reason)
    {
        const bool ok = Sync(fd_);
        if (!ok)
            reason = SystemReason(errno);
        if (::close(fd_) != 0 && ok) {
            reason = SystemReason(errno);
            fd_ = -1;
            return false;
        }
        fd_ = -1;
        return ok;
    }

private:
    bool WriteCounts()
    {
        std::u16string digits;
        AppendNumber(digits, rows_ + 1, CountDigits);
        return WriteAt(fd_, reinterpret_cast<const char*>(digits.data()), qint64(digits.size()) * 2,
                       CountDigitsOffset);
    }

    int fd_;
    TRecordFormat format_;
    qint64 end_;
    std::chrono::steady_clock::time_point synced_ = std::chrono::steady_clock::now();
    qint64 rows_ = 0;
    TLogLines lines_;
    QByteArray csv_;
};

// Makes the header's file beside target and syncs it; -1 with reason on
// failure, nothing left behind.
int CreateBeside(const QString& target, const QByteArray& header, QString& temp, QString& reason)
{
    const QFileInfo info(target);
    const QString dir = info.absolutePath();
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = QStringLiteral("%1/.%2.%3.part")
                   .arg(dir, info.fileName())
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        fd = ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = SystemReason(errno);
        return -1;
    }
    if (!WriteAt(fd, header.constData(), header.size(), 0) || !Sync(fd)) {
        reason = SystemReason(errno);
        ::close(fd);
        ::unlink(QFile::encodeName(temp).constData());
        return -1;
    }
    return fd;
}

// Gives temp the name target: over an existing file only with replace.
bool Rename(const QString& temp, const QString& target, bool replace)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    if (replace)
        return ::rename(from.constData(), to.constData()) == 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a link, which never replaces
    // either, and the temporary name goes.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

void SyncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// ---------------------------------------------------------------------------

TRecordRow RecordRowOf(const TMeasurementSample& s)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(s.wallMs);
    TRecordRow r;
    r.date = when.toString(QStringLiteral("dd.MM.yyyy"));
    r.time = when.toString(QStringLiteral("hh:mm:ss"));
    const int hundredths = (int(s.distance) + 5) / 10;
    r.distance = QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    r.direction = s.direction == 1   ? QStringLiteral("Up")
                  : s.direction == 2 ? QStringLiteral("Down")
                                     : QStringLiteral("-");
    r.amperage = QString::number(double(s.current) / 1000.0, 'g', QLocale::FloatingPointShortest);
    r.temperature = QString::number(s.temperature);
    return r;
}

TRecordRow RecordHeaderRow()
{
    const TLogData fresh = TLogData::Fresh();
    return {fresh.Cell(0, 0), fresh.Cell(0, 1), fresh.Cell(0, 2), fresh.Cell(0, 3), fresh.Cell(0, 4), fresh.Cell(0, 5)};
}

QString RecordWriteFailedText(const QString& name, const QString& reason, qint64 rows)
{
    return QStringLiteral("Recording stopped: cannot write file \"%1\". %2. "
                          "The %3 rows recorded before are kept in it.")
        .arg(name, reason)
        .arg(rows);
}

QString RecordFullText(const QString& name, qint64 rows)
{
    return QStringLiteral("Recording stopped: file \"%1\" holds %2 measurements, the most a log holds.")
        .arg(name)
        .arg(rows);
}

// ---------------------------------------------------------------------------

struct TRecorder::TShared {
    std::mutex mutex;
    std::condition_variable wake;
    // Appended, not yet taken by the writer: a deque, which never moves the
    // rows it holds as it grows, so that no Append copies the whole queue.
    std::deque<TRecordRow> queue;
    bool stop = false;             // Stop() waits: finish, tell nothing
    bool full = false;             // the last row is queued: finish, tell
    std::atomic<bool> failed{false};
    // The writer's result, read once it has been joined.
    QString failure;
    qint64 rows = 0;
};

TRecorder::TRecorder(TRecordFormatter formatter, QObject* parent) : QObject(parent), formatter_(std::move(formatter))
{
    if (!formatter_)
        formatter_ = RecordRowOf;
}

TRecorder::~TRecorder()
{
    Stop();
}

QString TRecorder::Start(const QString& path, TRecordFormat format, bool replaceExisting)
{
    if (recording_)
        return QStringLiteral("Already recording to \"%1\"").arg(path_);
    if (writer_.joinable())
        Finish(); // a recording that ended by itself; its news is stale now
    if (path.isEmpty())
        return LogCannotCreateText(path, SystemReason(ENOENT));

    const QFileInfo given(path);
    // A link is followed to the file it names, through every link between.
    const QString target = !given.isSymLink() ? given.absoluteFilePath()
                           : given.exists()   ? given.canonicalFilePath()
                                              : given.symLinkTarget();
    try {
        CheckLogTarget(target);
    } catch (const TLogError& e) {
        return QString::fromStdString(e.what());
    }
    struct stat old {};
    const bool exists = ::lstat(QFile::encodeName(target).constData(), &old) == 0;
    if (exists && !replaceExisting)
        return LogCannotCreateText(path, SystemReason(EEXIST));

    QByteArray header;
    if (format == TRecordFormat::Log) {
        const std::u16string h = LogHeader();
        header = QByteArray(reinterpret_cast<const char*>(h.data()), qsizetype(h.size()) * 2);
    } else {
        AppendCsvRow(header, RecordHeaderRow());
    }
    QString temp;
    QString reason;
    const int fd = CreateBeside(target, header, temp, reason);
    if (fd < 0)
        return LogCannotCreateText(path, reason);
    if (exists)
        ::fchmod(fd, old.st_mode & 07777); // the replaced file's permissions
    if (!Rename(temp, target, replaceExisting)) {
        reason = SystemReason(errno);
        ::close(fd);
        ::unlink(QFile::encodeName(temp).constData());
        return LogCannotCreateText(path, reason);
    }
    SyncFolder(QFileInfo(target).absolutePath());

    ++session_;
    recording_ = true;
    path_ = path;
    format_ = format;
    appended_ = 0;
    onDisk_ = 0;
    limit_ = std::clamp<qint64>(rowLimit_, 1, RecordMaxRows);
    shared_ = std::make_shared<TShared>();
    auto file = std::make_shared<TRecordFile>(fd, format, header.size());
    const quint64 session = session_;
    const std::chrono::milliseconds interval(std::max(batchMs_, 1));
    writer_ = std::thread([this, shared = shared_, file, session, interval] {
        std::deque<TRecordRow> batch;
        auto next = std::chrono::steady_clock::now() + interval;
        QString failure;
        bool full = false;
        bool stopping = false;
        while (!stopping) {
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait_until(lock, next, [&] {
                    return shared->stop || shared->full || shared->queue.size() >= std::size_t(RecordBatchRows);
                });
                batch.swap(shared->queue);
                stopping = shared->stop || shared->full;
                full = shared->full;
            }
            next = std::chrono::steady_clock::now() + interval;
            if (batch.empty())
                continue;
            try {
                if (!file->Write(batch, failure))
                    break;
            } catch (const std::bad_alloc&) {
                failure = SystemReason(ENOMEM);
                break;
            }
            batch.clear();
            const qint64 rows = file->Rows();
            QMetaObject::invokeMethod(this, [this, session, rows] { OnWritten(session, rows); }, Qt::QueuedConnection);
        }
        if (failure.isEmpty())
            file->Close(failure);
        else
            shared->failed = true;
        bool told = false;
        {
            std::lock_guard lock(shared->mutex);
            shared->failure = failure;
            shared->rows = file->Rows();
            told = !shared->stop;
            shared->queue.clear();
        }
        if (told && (full || !failure.isEmpty())) {
            QMetaObject::invokeMethod(
                this, [this, session, failure, full] { OnEnded(session, failure, full); }, Qt::QueuedConnection);
        }
    });
    return {};
}

bool TRecorder::Append(const TMeasurementSample& sample)
{
    if (!recording_ || shared_->failed.load(std::memory_order_relaxed))
        return false;
    TRecordRow row = formatter_(sample);
    const bool last = ++appended_ >= limit_;
    bool wake = last;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(row));
        shared_->full = shared_->full || last;
        wake = wake || shared_->queue.size() == std::size_t(RecordBatchRows);
    }
    if (wake)
        shared_->wake.notify_one();
    if (last)
        recording_ = false;
    return true;
}

QString TRecorder::Stop()
{
    if (!writer_.joinable())
        return {};
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_one();
    const qint64 before = onDisk_;
    const QString failure = Finish();
    if (onDisk_ != before)
        emit RowsWritten(onDisk_);
    return failure.isEmpty() ? QString() : RecordWriteFailedText(path_, failure, onDisk_);
}

QString TRecorder::Finish()
{
    writer_.join();
    ++session_; // what the writer still posted is stale
    recording_ = false;
    onDisk_ = shared_->rows;
    return shared_->failure;
}

void TRecorder::OnWritten(quint64 session, qint64 rows)
{
    if (session != session_ || rows == onDisk_)
        return;
    onDisk_ = rows;
    emit RowsWritten(rows);
}

void TRecorder::OnEnded(quint64 session, const QString& failure, bool full)
{
    if (session != session_ || !writer_.joinable())
        return;
    Finish();
    if (!failure.isEmpty())
        emit Failed(RecordWriteFailedText(path_, failure, onDisk_));
    else if (full)
        emit LimitReached(RecordFullText(path_, onDisk_));
}
