// SPDX-License-Identifier: GPL-3.0-or-later
#include "logexport.h"

#include "logfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct TWorkbookFree {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

bool IsHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A spreadsheet reads "_xHHHH_" in a text as the character HHHH; a text that
// holds such a run itself gets its underscore written as "_x005F_".
bool EscapeAt(const TLogCellText& t, qsizetype i)
{
    if (t.At(i) != u'_' || i + 6 >= t.size || t.At(i + 1) != u'x' || t.At(i + 6) != u'_')
        return false;
    for (qsizetype k = 2; k < 6; ++k)
        if (!IsHex(t.At(i + k)))
            return false;
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Whether a workbook can store the text: no NUL, no lone surrogate.
bool Storable(const TLogCellText& t)
{
    if (t.latin1)
        return std::memchr(t.latin1, 0, std::size_t(t.size)) == nullptr;
    for (qsizetype i = 0; i < t.size; ++i) {
        const char16_t c = t.utf16[i];
        if (c == 0)
            return false;
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c > 0xDBFF || i + 1 >= t.size || t.utf16[i + 1] < 0xDC00 || t.utf16[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

// The cell as UTF-8 for the writer; false when the text holds what no
// workbook can store (NUL, a lone surrogate).
bool ToUtf8(const TLogCellText& t, std::string& out)
{
    // The usual cell: plain ASCII without an underscore is its own UTF-8.
    if (t.latin1) {
        const auto* p = reinterpret_cast<const unsigned char*>(t.latin1);
        qsizetype i = 0;
        while (i < t.size && p[i] != 0 && p[i] < 0x80 && p[i] != '_')
            ++i;
        if (i == t.size) {
            out.assign(t.latin1, std::size_t(t.size));
            return true;
        }
    }
    out.clear();
    for (qsizetype i = 0; i < t.size; ++i) {
        const char16_t c = t.At(i);
        if (c == 0)
            return false;
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c > 0xDBFF || i + 1 >= t.size || t.At(i + 1) < 0xDC00 || t.At(i + 1) > 0xDFFF)
                return false;
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(t.At(i + 1)) - 0xDC00));
            ++i;
            continue;
        }
        if (c == u'_' && EscapeAt(t, i)) {
            out += "_x005F_";
            continue;
        }
        AppendUtf8(out, c);
    }
    return true;
}

QString LxwReason(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// ---------------------------------------------------------------------------
// Reading the finished workbook back.
//
// The writer builds each part of the workbook in a temporary file and does
// not check those writes: on a full disk it reports success and packs parts
// that are cut short. So the workbook is read back before it replaces the
// target: every part must unpack to its recorded size and checksum (libzip
// compares the checksum once a part has been read to its end), and every XML
// part must end with the end tag of its root element.

struct TZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};

struct TZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The name of the root element of an XML text that starts with head.
QByteArray XmlRoot(const QByteArray& head)
{
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i])))
            ++i;
        if (head.mid(i, 2) == "<?" || head.mid(i, 4) == "<!--") {
            const qsizetype end = head.indexOf('>', i);
            if (end < 0)
                return {};
            i = end + 1;
            continue;
        }
        break;
    }
    if (i >= head.size() || head[i] != '<')
        return {};
    const qsizetype start = ++i;
    while (i < head.size() && !std::isspace(static_cast<unsigned char>(head[i])) && head[i] != '>' && head[i] != '/')
        ++i;
    return head.mid(start, i - start);
}

// Told the unpacked bytes of each read while the workbook is read back.
using TReadStep = std::function<void(quint64 bytes)>;

// Why the part at index is unsound, or nothing. buffer is room to read into.
std::optional<QString> PartFault(zip_t* zip, zip_uint64_t index, const QString& name, QByteArray& buffer, const TReadStep& step)
{
    const QString bad = QStringLiteral("The workbook came out damaged or incomplete in %1; the disk may be full").arg(name);
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    zip_stat_t st;
    if (zip_stat_index(zip, index, 0, &st) != 0 || (st.valid & needed) != needed)
        return bad;
    // The writer only stores or deflates.
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
        return bad;
    std::unique_ptr<zip_file_t, TZipFileClose> file(zip_fopen_index(zip, index, 0));
    if (!file)
        return bad;

    QByteArray head;
    QByteArray tail;
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            return bad; // cut short, not inflatable, or a checksum that does not match
        if (got == 0)
            break;
        const char* p = buffer.constData();
        const qsizetype n = qsizetype(got);
        total += zip_uint64_t(got);
        if (step)
            step(quint64(got));
        if (head.size() < 512)
            head.append(p, std::min<qsizetype>(n, 512 - head.size()));
        tail.append(p + std::max<qsizetype>(0, n - 64), std::min<qsizetype>(n, 64));
        if (tail.size() > 64)
            tail.remove(0, tail.size() - 64);
    }
    if (zip_fclose(file.release()) != 0 || total != st.size)
        return bad;
    if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
        const QByteArray root = XmlRoot(head);
        if (root.isEmpty() || !tail.trimmed().endsWith("</" + root + ">"))
            return bad;
    }
    return std::nullopt;
}

// The read-back of XlsxFault, telling step of every read; step may throw
// to stop it.
std::optional<QString> ReadBack(const QString& path, const std::function<void(quint64 done, quint64 total)>& step)
{
    const QString bad = QStringLiteral("The written workbook is damaged or incomplete; the disk may be full");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    // libzip owns the descriptor once it has opened the archive; until then
    // it is ours to close. Not with ZIP_CHECKCONS: it refuses every workbook
    // written with ZIP64 records (large logs), whose local headers ask for a
    // newer version than the central directory does.
    int error = 0;
    std::unique_ptr<zip_t, TZipDiscard> zip(zip_fdopen(fd, 0, &error));
    if (!zip) {
        ::close(fd);
        return bad;
    }
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries < 0)
        return bad;

    quint64 total = 0;
    quint64 done = 0;
    TReadStep onRead;
    if (step) {
        for (zip_uint64_t i = 0; i < zip_uint64_t(entries); ++i) {
            zip_stat_t st;
            if (zip_stat_index(zip.get(), i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
                total += st.size;
        }
        onRead = [&](quint64 bytes) {
            done += bytes;
            step(done, total);
        };
    }

    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    bool hasSheet = false;
    for (zip_uint64_t i = 0; i < zip_uint64_t(entries); ++i) {
        const char* raw = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
        if (!raw)
            return bad;
        const QString name = QString::fromUtf8(raw);
        hasSheet = hasSheet || name == QLatin1String("xl/worksheets/sheet1.xml");
        if (auto fault = PartFault(zip.get(), i, name, buffer, onRead))
            return fault;
    }
    if (!hasSheet)
        return bad;
    return std::nullopt;
}

// How far an export has come, told to the caller's progress callback in
// thousandths; a callback that answers false stops the export.
class TExportSteps {
public:
    // The stages and where each ends, in thousandths of the whole, after
    // the time each takes on a large log: the check of the cells, writing
    // them, packing the workbook (which tells nothing while it runs) and
    // reading it back. All is told once, just before the workbook replaces
    // the target.
    static constexpr qint64 Checked = 20;
    static constexpr qint64 Written = 320;
    static constexpr qint64 Closed = 950;
    static constexpr qint64 ReadBack = 999;
    static constexpr qint64 All = 1000;

    explicit TExportSteps(const TLogProgress& progress) : progress_(progress) {}

    // Done so far: the stage from `from` to `to`, part of whole.
    void At(qint64 from, qint64 to, qint64 part, qint64 whole)
    {
        Tell(from + (to - from) * part / std::max<qint64>(whole, 1));
    }
    void Tell(qint64 thousandths)
    {
        if (progress_ && !progress_(thousandths, All))
            throw TLogCancelled{};
    }

private:
    const TLogProgress& progress_;
};

// Cells between two calls of the progress callback.
constexpr qint64 CellsPerStep = 8192;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the spreadsheet writer failed, as the system tells it: the error it
// left behind, else a full disk where the workbook is built, else the
// writer's own words.
QString WriterReason(lxw_error error, int savedErrno, const QString& folder)
{
    if (savedErrno != 0)
        return SystemReason(savedErrno);
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0)
        return SystemReason(ENOSPC);
    return QStringLiteral("The spreadsheet writer failed: %1").arg(LxwReason(error));
}

} // namespace

std::optional<QString> XlsxFault(const QString& path)
{
    return ReadBack(path, {});
}

QString XlsxFileName(const QString& chosen)
{
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1String(".xlsx");
}

QString XlsxCellName(int row, int col)
{
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(qint64(row) + 1);
}

void ExportLogXlsx(const TLogData& data, const QString& name, const TLogProgress& progress)
{
    // Never over a folder, a pipe or a device (and only a refusal, at once).
    CheckLogTarget(name);
    if (data.RowCount() > XlsxMaxRows || data.ColCount() > XlsxMaxCols)
        throw TLogError(QStringLiteral("The log has %1 rows and %2 columns; a spreadsheet sheet holds at most %3 rows and %4 columns. Nothing was exported")
                            .arg(data.RowCount())
                            .arg(data.ColCount())
                            .arg(XlsxMaxRows)
                            .arg(XlsxMaxCols));
    TExportSteps steps(progress);
    const qint64 cells = data.CellCount();
    steps.Tell(0);
    int longRow = 0;
    int longCol = 0;
    const qsizetype longest = data.LongestCell(&longRow, &longCol);
    if (longest > XlsxMaxCellChars)
        throw TLogError(QStringLiteral("Cell %1 holds %2 characters; a spreadsheet cell holds at most %3. Nothing was exported")
                            .arg(XlsxCellName(longRow, longCol))
                            .arg(longest)
                            .arg(XlsxMaxCellChars));
    std::string utf8;
    qint64 cell = 0;
    data.ForEachCell([&](int row, int col, const TLogCellText& t) {
        if (!Storable(t))
            throw TLogError(QStringLiteral("Cell %1 holds a character a spreadsheet cannot store (NUL or a broken UTF-16 pair). Nothing was exported")
                                .arg(XlsxCellName(row, col)));
        if (++cell % CellsPerStep == 0)
            steps.At(0, TExportSteps::Checked, cell, cells);
    });

    // Build the workbook beside the target, then move it over the target.
    // Whatever ends the export before that (a failure, the operator's
    // cancel) takes the part-built workbook away with it.
    const QFileInfo target(name);
    QTemporaryFile part(target.absolutePath() + QLatin1String("/.") + target.fileName() + QLatin1String(".XXXXXX"));
    if (!part.open())
        throw TLogError(LogCannotCreateText(name, part.errorString()));
    const QByteArray partName = QFile::encodeName(part.fileName());
    part.close();

    lxw_workbook_options options{};
    // Rows go to disk as they are written and strings inline, at every size:
    // the quickest way, and memory that does not grow with the grid.
    options.constant_memory = LXW_TRUE;
    // ZIP64 only when the sheet could pass 4 GiB unpacked.
    options.use_zip64 = (quint64(data.PoolBytes()) * 2 + quint64(cells) * 48 > (quint64(1) << 31)) ? LXW_TRUE : LXW_FALSE;
    errno = 0;
    std::unique_ptr<lxw_workbook, TWorkbookFree> workbook(workbook_new_opt(partName.constData(), &options));
    if (!workbook)
        throw TLogError(LogCannotCreateText(name, WriterReason(LXW_ERROR_MEMORY_MALLOC_FAILED, errno, target.absolutePath())));
    errno = 0;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    if (!sheet)
        throw TLogError(LogCannotCreateText(name, WriterReason(LXW_ERROR_CREATING_TMPFILE, errno, QDir::tempPath())));

    cell = 0;
    data.ForEachCell([&](int row, int col, const TLogCellText& t) {
        ToUtf8(t, utf8);
        errno = 0;
        const lxw_error error = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), utf8.c_str(), nullptr);
        if (error != LXW_NO_ERROR)
            throw TLogError(LogCannotCreateText(
                name, QStringLiteral("Cell %1 could not be written: %2").arg(XlsxCellName(row, col), WriterReason(error, errno, QDir::tempPath()))));
        if (++cell % CellsPerStep == 0)
            steps.At(TExportSteps::Checked, TExportSteps::Written, cell, cells);
    });
    steps.Tell(TExportSteps::Written);

    // workbook_close() writes the file and frees the workbook, whatever it
    // returns. It cannot be stopped half way: a cancel waits for it.
    errno = 0;
    const lxw_error closed = workbook_close(workbook.release());
    const int closeErrno = errno;
    if (closed != LXW_NO_ERROR)
        throw TLogError(LogCannotCreateText(name, WriterReason(closed, closeErrno, target.absolutePath())));
    steps.Tell(TExportSteps::Closed);
    const auto fault = ReadBack(part.fileName(), [&](quint64 done, quint64 total) {
        steps.At(TExportSteps::Closed, TExportSteps::ReadBack, qint64(done), qint64(total));
    });
    if (fault)
        throw TLogError(LogCannotCreateText(name, *fault));
    steps.Tell(TExportSteps::All); // the last moment a cancel can keep the target

    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(partName.constData(), 0666 & ~mask);
    if (std::rename(partName.constData(), QFile::encodeName(name).constData()) != 0)
        throw TLogError(LogCannotCreateText(name, SystemReason(errno)));
    part.setAutoRemove(false);
}
