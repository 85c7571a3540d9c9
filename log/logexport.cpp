#include "logexport.h"

#include "logfile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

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

// The cell as UTF-8 for the writer; false when the text holds what no
// workbook can store (NUL, a lone surrogate).
bool ToUtf8(const TLogCellText& t, std::string& out)
{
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
// target: every part must inflate to its recorded size and checksum, and
// every XML part must end with the end tag of its root element.

quint16 Le16(const char* p)
{
    return quint16(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

quint32 Le32(const char* p)
{
    return quint32(Le16(p)) | quint32(Le16(p + 2)) << 16;
}

quint64 Le64(const char* p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

struct TZipPart {
    QString name;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 size = 0;
    quint64 offset = 0;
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

// Why one part is unsound, or nothing.
std::optional<QString> PartFault(QFile& file, const TZipPart& part)
{
    const QString bad = QStringLiteral("The workbook came out damaged or incomplete in %1; the disk may be full").arg(part.name);
    char local[30];
    if (!file.seek(qint64(part.offset)) || file.read(local, 30) != 30 || Le32(local) != 0x04034b50)
        return bad;
    if (!file.seek(qint64(part.offset) + 30 + Le16(local + 26) + Le16(local + 28)))
        return bad;

    constexpr qsizetype Chunk = 256 * 1024;
    QByteArray in(Chunk, Qt::Uninitialized);
    QByteArray out(Chunk, Qt::Uninitialized);
    QByteArray head;
    QByteArray tail;
    quint64 total = 0;
    uLong crc = crc32(0, nullptr, 0);
    auto take = [&](const char* p, qsizetype n) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), uInt(n));
        total += quint64(n);
        if (head.size() < 512)
            head.append(p, std::min<qsizetype>(n, 512 - head.size()));
        tail.append(p + std::max<qsizetype>(0, n - 64), std::min<qsizetype>(n, 64));
        if (tail.size() > 64)
            tail.remove(0, tail.size() - 64);
    };

    if (part.method == 0) {
        for (quint64 left = part.size; left > 0;) {
            const qint64 got = file.read(in.data(), qint64(std::min<quint64>(left, Chunk)));
            if (got <= 0)
                return bad;
            take(in.constData(), got);
            left -= quint64(got);
        }
    } else if (part.method == 8) {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return bad;
        const auto end = qScopeGuard([&] { inflateEnd(&z); });
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0) {
                const qint64 got = file.read(in.data(), Chunk);
                if (got <= 0)
                    return bad;
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = uInt(got);
            }
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(Chunk);
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                return bad;
            take(out.constData(), Chunk - qsizetype(z.avail_out));
        }
    } else {
        return bad;
    }
    if (total != part.size || crc != part.crc)
        return bad;
    if (part.name.endsWith(QLatin1String(".xml")) || part.name.endsWith(QLatin1String(".rels"))) {
        const QByteArray root = XmlRoot(head);
        if (root.isEmpty() || !tail.trimmed().endsWith("</" + root + ">"))
            return bad;
    }
    return std::nullopt;
}

// Why the workbook at path is unsound, or nothing.
std::optional<QString> WorkbookFault(const QString& path)
{
    const QString bad = QStringLiteral("The written workbook is damaged or incomplete; the disk may be full");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const qint64 size = file.size();

    // The end record: 22 bytes and a comment of up to 64 KiB, with the
    // ZIP64 locator (20 bytes) before it when there is one.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (!file.seek(size - tailSize))
        return bad;
    const QByteArray tail = file.read(tailSize);
    qsizetype e = tail.size() - 22;
    while (e >= 0 && !(Le32(tail.constData() + e) == 0x06054b50 && e + 22 + Le16(tail.constData() + e + 20) <= tail.size()))
        --e;
    if (e < 0)
        return bad;
    quint64 entries = Le16(tail.constData() + e + 10);
    quint64 dirSize = Le32(tail.constData() + e + 12);
    quint64 dirOffset = Le32(tail.constData() + e + 16);
    if (entries == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
        if (e < 20 || Le32(tail.constData() + e - 20) != 0x07064b50)
            return bad;
        char record[56];
        if (!file.seek(qint64(Le64(tail.constData() + e - 20 + 8))) || file.read(record, 56) != 56 || Le32(record) != 0x06064b50)
            return bad;
        entries = Le64(record + 32);
        dirSize = Le64(record + 40);
        dirOffset = Le64(record + 48);
    }
    if (dirOffset + dirSize > quint64(size) || dirSize > (quint64(1) << 30) || !file.seek(qint64(dirOffset)))
        return bad;
    const QByteArray dir = file.read(qint64(dirSize));
    if (quint64(dir.size()) != dirSize)
        return bad;

    QList<TZipPart> parts;
    const char* p = dir.constData();
    const char* const dirEnd = p + dir.size();
    for (quint64 k = 0; k < entries; ++k) {
        if (dirEnd - p < 46 || Le32(p) != 0x02014b50)
            return bad;
        const quint16 nameLen = Le16(p + 28);
        const quint16 extraLen = Le16(p + 30);
        const quint16 commentLen = Le16(p + 32);
        if (dirEnd - p < 46 + nameLen + extraLen + commentLen)
            return bad;
        TZipPart part;
        part.method = Le16(p + 10);
        part.crc = Le32(p + 16);
        quint64 packed = Le32(p + 20);
        part.size = Le32(p + 24);
        part.offset = Le32(p + 42);
        part.name = QString::fromUtf8(p + 46, nameLen);
        // ZIP64: the fields that do not fit follow in the extra field 1.
        const char* const extraEnd = p + 46 + nameLen + extraLen;
        for (const char* x = p + 46 + nameLen; x + 4 <= extraEnd;) {
            const quint16 id = Le16(x);
            const char* v = x + 4;
            const char* vEnd = std::min(v + Le16(x + 2), extraEnd);
            if (id == 1) {
                for (quint64* field : {&part.size, &packed, &part.offset}) {
                    if (*field == 0xFFFFFFFF && v + 8 <= vEnd) {
                        *field = Le64(v);
                        v += 8;
                    }
                }
            }
            x = vEnd;
        }
        parts.append(part);
        p += 46 + nameLen + extraLen + commentLen;
    }

    bool hasSheet = false;
    for (const TZipPart& part : parts) {
        hasSheet = hasSheet || part.name == QLatin1String("xl/worksheets/sheet1.xml");
        if (auto fault = PartFault(file, part))
            return fault;
    }
    if (!hasSheet)
        return bad;
    return std::nullopt;
}

} // namespace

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

void ExportLogXlsx(const TLogData& data, const QString& name)
{
    if (data.RowCount() > XlsxMaxRows || data.ColCount() > XlsxMaxCols)
        throw TLogError(QStringLiteral("The log has %1 rows and %2 columns; a spreadsheet sheet holds at most %3 rows and %4 columns. Nothing was exported")
                            .arg(data.RowCount())
                            .arg(data.ColCount())
                            .arg(XlsxMaxRows)
                            .arg(XlsxMaxCols));
    int longRow = 0;
    int longCol = 0;
    const qsizetype longest = data.LongestCell(&longRow, &longCol);
    if (longest > XlsxMaxCellChars)
        throw TLogError(QStringLiteral("Cell %1 holds %2 characters; a spreadsheet cell holds at most %3. Nothing was exported")
                            .arg(XlsxCellName(longRow, longCol))
                            .arg(longest)
                            .arg(XlsxMaxCellChars));
    std::string utf8;
    data.ForEachCell([&](int row, int col, const TLogCellText& t) {
        if (!ToUtf8(t, utf8))
            throw TLogError(QStringLiteral("Cell %1 holds a character a spreadsheet cannot store (NUL or a broken UTF-16 pair). Nothing was exported")
                                .arg(XlsxCellName(row, col)));
    });

    // Build the workbook beside the target, then move it over the target.
    const QFileInfo target(name);
    QTemporaryFile part(target.absolutePath() + QLatin1String("/.") + target.fileName() + QLatin1String(".XXXXXX"));
    if (!part.open())
        throw TLogError(LogCannotCreateText(name, part.errorString()));
    const QByteArray partName = QFile::encodeName(part.fileName());
    part.close();

    lxw_workbook_options options{};
    options.constant_memory = data.CellCount() > XlsxConstantMemoryCells ? LXW_TRUE : LXW_FALSE;
    // ZIP64 only when the sheet could pass 4 GiB unpacked.
    options.use_zip64 = (quint64(data.PoolBytes()) * 2 + quint64(data.CellCount()) * 48 > (quint64(1) << 31)) ? LXW_TRUE : LXW_FALSE;
    std::unique_ptr<lxw_workbook, TWorkbookFree> workbook(workbook_new_opt(partName.constData(), &options));
    if (!workbook)
        throw TLogError(LogCannotCreateText(name, QStringLiteral("The workbook could not be set up")));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
    if (!sheet)
        throw TLogError(LogCannotCreateText(name, QStringLiteral("The worksheet could not be set up")));

    data.ForEachCell([&](int row, int col, const TLogCellText& t) {
        ToUtf8(t, utf8);
        const lxw_error error = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), utf8.c_str(), nullptr);
        if (error != LXW_NO_ERROR)
            throw TLogError(QStringLiteral("Cell %1 could not be exported: %2").arg(XlsxCellName(row, col), LxwReason(error)));
    });

    // workbook_close() writes the file and frees the workbook, whatever it returns.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR)
        throw TLogError(LogCannotCreateText(name, LxwReason(closed)));
    if (const auto fault = WorkbookFault(part.fileName()))
        throw TLogError(LogCannotCreateText(name, *fault));

    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(partName.constData(), 0666 & ~mask);
    if (std::rename(partName.constData(), QFile::encodeName(name).constData()) != 0)
        throw TLogError(LogCannotCreateText(name, QString::fromLocal8Bit(std::strerror(errno))));
    part.setAutoRemove(false);
}
