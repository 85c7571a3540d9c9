// The log grid's storage, the log file reader and writer, the workbook export
// and the print pagination, as logic without widgets.
#include "filesizelimit.h"
#include "logexport.h"
#include "logfile.h"
#include "logmodel.h"
#include "logprint.h"
#include "logtesthelpers.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>
#include <zip.h>

// Registers TLogData with the meta-type system so it can be a QTest data column
// (addColumn<TLogData>) and be fetched with QFETCH in roundTrip and the export tests.
Q_DECLARE_METATYPE(TLogData)

namespace {

using TCellStep = std::tuple<int, int, QString>; // row, column, text
using TCellSteps = QList<TCellStep>;

// The lines of the file TLogData::Fresh() writes, before LogBytes encodes them: the counts line as
// columns then rows, one "cw column,width" line per column, then one "column,row,text" line per
// non-empty cell, here the six headers of row 0.
const QStringList kFreshLines = {
    QStringLiteral("6,2"),
    QStringLiteral("cw 0,160"),
    QStringLiteral("cw 1,156"),
    QStringLiteral("cw 2,160"),
    QStringLiteral("cw 3,159"),
    QStringLiteral("cw 4,160"),
    QStringLiteral("cw 5,158"),
    QStringLiteral("0,0,Date"),
    QStringLiteral("1,0,Time"),
    QStringLiteral("2,0,Distance"),
    QStringLiteral("3,0,Direction"),
    QStringLiteral("4,0,Amperage"),
    QStringLiteral("5,0,Temperature"),
};

// One UTF-16 unit as a string, used by the decode tests to place the units 9, 8 and 1 that stand
// in the file for an encoded CR, LF and NUL.
QString Ch(char16_t c)
{
    return QString(QChar(c));
}

// One part of an archive the test builds.
struct TZipPart {
    QString name;
    QByteArray data;
    // Defaults to deflate; read-back rows set store or bzip2 to see how the checker treats other
    // methods.
    zip_int32_t method = ZIP_CM_DEFLATE;
};

// The bytes of an archive of these parts, written through path; empty when
// libzip fails.
QByteArray ZipBytes(const QString& path, const QList<TZipPart>& parts)
{
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return {};
    for (const TZipPart& part : parts) {
        // With a free flag of 0 libzip does not take the buffer, and it reads it only when the
        // archive is closed, so each part's data must outlive zip_close; the caller's parts list
        // does.
        zip_source_t* source = zip_source_buffer(zip, part.data.constData(), zip_uint64_t(part.data.size()), 0);
        const zip_int64_t index = source ? zip_file_add(zip, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), part.method, 0) != 0) {
            // A source that zip_file_add refused still belongs to the caller and is freed here;
            // once added, the archive owns it and zip_discard releases it.
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(zip);
            return {};
        }
    }
    // When zip_close fails the archive stays open, so it is discarded to release it.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return {};
    }
    // The archive is read back from disk, so the caller gets exactly the bytes libzip wrote,
    // central directory included.
    return FileBytes(path);
}

// Where the local header of the named part starts in an archive, or -1.
qsizetype LocalHeaderAt(const QByteArray& bytes, const QString& name)
{
    const QByteArray header = QByteArray("PK\x03\x04", 4);
    const QByteArray n = name.toUtf8();
    // Every local header signature is tried, not just the first, because the named part need not
    // come first; the name sits right after the 30-byte fixed header.
    for (qsizetype at = bytes.indexOf(header); at >= 0; at = bytes.indexOf(header, at + 1))
        if (bytes.mid(at + 30, n.size()) == n)
            return at;
    return -1;
}

quint16 Le16At(const QByteArray& bytes, qsizetype at)
{
    // Reads a little-endian 16-bit field, as ZIP headers store them; at + 1 must be inside bytes.
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

// The archive with one byte in the middle of the named part's packed data
// changed; path holds the archive as it was.
QByteArray WithPackedByteChanged(const QString& path, QByteArray bytes, const QString& name)
{
    int error = 0;
    // The packed size comes from libzip reading the archive at path, so path must hold the same
    // archive as bytes; the local header is then looked up in bytes itself.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    zip_stat_t st;
    // comp_size is used only when ZIP_STAT_COMP_SIZE is set in valid, that is when libzip filled
    // it in.
    const bool found = zip_stat(zip, name.toUtf8().constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE);
    zip_discard(zip);
    const qsizetype at = LocalHeaderAt(bytes, name);
    if (!found || at < 0)
        return {};
    // Data starts after the 30-byte fixed header, the name (length at offset 26) and the extra
    // field (length at offset 28). Example: a header at 1000 for the 24-character sheet name with
    // no extra field puts the data at 1054; a packed size of 400 then changes byte 1254.
    const qsizetype data = at + 30 + Le16At(bytes, at + 26) + Le16At(bytes, at + 28);
    // XOR with a nonzero constant changes the byte whatever it held.
    bytes[data + qsizetype(st.comp_size / 2)] = char(bytes[data + qsizetype(st.comp_size / 2)] ^ 0x5A);
    return bytes;
}

// A workbook of one cell, written as the export writes a large log.
QByteArray Zip64Workbook(const QString& path)
{
    lxw_workbook_options options{};
    // use_zip64 makes libxlsxwriter write ZIP64 records even for this one-cell workbook, the form
    // the read-back must accept.
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook, nullptr) : nullptr;
    // Any failure before closing frees the workbook and yields a null array, which the non-null
    // check in xlsxReadBack then reports.
    if (!sheet || worksheet_write_string(sheet, 0, 0, "Date", nullptr) != LXW_NO_ERROR) {
        lxw_workbook_free(workbook);
        return {};
    }
    // workbook_close writes the file; when it fails the row gets a null array too.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        return {};
    return FileBytes(path);
}

// The smallest content-types part the hand-made archives carry.
const QByteArray kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>";
// A well-formed sheet holding one inline string, "Date" in A1: the sound rows use it as is and the
// broken-sheet rows cut it down.
const QByteArray kSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Date</t></is></c></row></sheetData></worksheet>";

} // namespace

// Each private slot is one test, and each slot ending in _data supplies the rows for the test of
// the same name.
class TestLogFile : public QObject {
    Q_OBJECT
private slots:
    void freshGrid();
    void freshGridBytes();
    void builderOrder_data();
    void builderOrder();
    void roundTrip_data();
    void roundTrip();
    void decodeCellText_data();
    void decodeCellText();
    void encodeOnWrite();
    void skippedLines_data();
    void skippedLines();
    void lineEndAcrossReads();
    void hugeDeclaredGridStaysSmall();
    void badFiles_data();
    void badFiles();
    void progressAndCancel();
    void writeFailures_data();
    void writeFailures();
    void failedWriteKeepsOldFile();

    void xlsxNames_data();
    void xlsxNames();
    void exportCells_data();
    void exportCells();
    void exportRefused_data();
    void exportRefused();
    void exportWriteFails_data();
    void exportWriteFails();
    void xlsxReadBack_data();
    void xlsxReadBack();
    void xlsxReadBackUnreadable();

    void printPages_data();
    void printPages();
    void printColumnWidths();

private:
    // One temporary folder for all tests; names such as round.log and back.xlsx are overwritten by
    // every data row, and the folder goes away with the test object.
    QTemporaryDir dir_;
};

void TestLogFile::freshGrid()
{
    const TLogData g = TLogData::Fresh();
    QCOMPARE(g.ColCount(), 6);
    QCOMPARE(g.RowCount(), 2);
    QCOMPARE(g.ColWidths(), (std::vector<int>{160, 156, 160, 159, 160, 158}));
    const QStringList headers = {"Date", "Time", "Distance", "Direction", "Amperage", "Temperature"};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(g.Cell(0, c), headers[c]);
        QCOMPARE(g.Cell(1, c), QString());
    }
    // CellCount counts only the six non-empty headers, not the 12 places of the grid.
    QCOMPARE(g.CellCount(), 6);
    // Cell answers an empty string for a row or column outside the grid rather than failing.
    QCOMPARE(g.Cell(-1, 0), QString());
    QCOMPARE(g.Cell(0, 6), QString());
}

void TestLogFile::freshGridBytes()
{
    // LogBytes starts with FF FE, the little-endian UTF-16 byte-order mark without which the
    // reader refuses a file (see badFiles).
    const QByteArray expected = LogBytes(kFreshLines);
    QCOMPARE(expected.left(2), QByteArray("\xFF\xFE", 2));
    // The in-memory encoding and the file on disk must match byte for byte, and reading that file
    // must give the fresh grid again.
    QCOMPARE(LogFileBytes(TLogData::Fresh()), expected);

    const QString path = dir_.filePath(QStringLiteral("fresh.log"));
    WriteLogFile(TLogData::Fresh(), path);
    QCOMPARE(FileBytes(path), expected);
    QVERIFY(ReadLogFile(path) == TLogData::Fresh());
}

void TestLogFile::builderOrder_data()
{
    // Each step: row, col, text. The expected grid is given as rows of texts.
    QTest::addColumn<TCellSteps>("steps");
    QTest::addColumn<QList<QStringList>>("expected");
    using S = TCellStep;
    QTest::newRow("row-major") << QList<S>{{0, 0, "a"}, {0, 1, "b"}, {1, 0, "c"}} << QList<QStringList>{{"a", "b"}, {"c", ""}};
    QTest::newRow("repeated cell: last wins") << QList<S>{{0, 0, "a"}, {0, 0, "b"}, {1, 1, "c"}}
                                              << QList<QStringList>{{"b", ""}, {"", "c"}};
    QTest::newRow("empty text clears") << QList<S>{{0, 0, "a"}, {0, 1, "b"}, {0, 1, ""}} << QList<QStringList>{{"a", ""}, {"", ""}};
    QTest::newRow("backwards") << QList<S>{{1, 1, "d"}, {0, 1, "b"}, {1, 0, "c"}, {0, 0, "a"}}
                               << QList<QStringList>{{"a", "b"}, {"c", "d"}};
    QTest::newRow("backwards with repeats") << QList<S>{{1, 1, "x"}, {0, 0, "a"}, {1, 1, "d"}, {0, 0, ""}, {1, 0, "\u00e9\u4e2d"}}
                                            << QList<QStringList>{{"", ""}, {"\u00e9\u4e2d", "d"}};
    QTest::newRow("wide after narrow") << QList<S>{{0, 0, "x"}, {0, 1, "\u0416"}, {1, 0, "y"}, {1, 1, "\u00b0C"}}
                                       << QList<QStringList>{{"x", "\u0416"}, {"y", "\u00b0C"}};
}

void TestLogFile::builderOrder()
{
    QFETCH(TCellSteps, steps);
    QFETCH(QList<QStringList>, expected);
    // A builder for 2 columns and 2 rows; SetCell takes row then column, and cells may come in any
    // order, repeat, or be cleared with an empty text.
    TLogBuilder b(2, 2);
    for (const auto& [r, c, t] : steps)
        b.SetCell(r, c, t);
    const TLogData g = b.Finish();
    int cells = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(g.Cell(r, c), expected[r][c]);
            // Only non-empty expected texts count: in "backwards with repeats" (0,0) is set to "a"
            // then cleared, so two cells remain, "é中" at (1,0) and "d" at (1,1).
            cells += !expected[r][c].isEmpty();
        }
    // CellCount thus checks that a cleared or overwritten cell leaves no stored entry behind.
    QCOMPARE(g.CellCount(), cells);
}

void TestLogFile::roundTrip_data()
{
    QTest::addColumn<TLogData>("grid");
    // 20000 rows make a file that spans several of the reader's 1 MiB reads.
    QTest::newRow("realistic log, several read chunks") << MakeRealisticLog(20000);
    // Texts follow the second comma of a cell line, so commas inside a text must survive; a bare
    // LF stays inside its line.
    QTest::newRow("texts with commas, blanks, line feeds") << MakeGrid({{"a,b", " lead", "trail ", "x\ny"}, {"", "1,2,3", "  "}});
    QTest::newRow("non-Latin-1 texts") << MakeGrid({{"\u0422\u0435\u043c\u043f", "25 \u00b0C", "\U0001F600", "caf\u00e9"}, {"\u4e2d\u6587", "", "x"}});
    // A text without a CR is written as it is, so the NUL goes out raw and must come back
    // unchanged.
    QTest::newRow("NUL inside a text") << MakeGrid({{QStringLiteral("a") + QChar(0) + QStringLiteral("b")}});
    QTest::newRow("sparse cells in a large grid") << [] {
        // TLogBuilder takes columns then rows: 300 columns by 100000 rows with three cells, the
        // last in the far corner (row 99999, column 299), whose width is set too.
        TLogBuilder b(300, 100000);
        b.SetColWidth(299, 12);
        b.SetCell(0, 0, QStringLiteral("first"));
        b.SetCell(5000, 17, QStringLiteral("middle"));
        b.SetCell(99999, 299, QStringLiteral("last"));
        return b.Finish();
    }();
}

void TestLogFile::roundTrip()
{
    QFETCH(TLogData, grid);
    // Every row writes to the same path, replacing the previous row's file.
    const QString path = dir_.filePath(QStringLiteral("round.log"));
    WriteLogFile(grid, path);
    const TLogData back = ReadLogFile(path);
    QVERIFY(back == grid);
    QCOMPARE(GridCells(back), GridCells(grid));
    QCOMPARE(back.ColWidths(), grid.ColWidths());
}

void TestLogFile::decodeCellText_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "12.34" << "12.34";
    QTest::newRow("commas stay") << "a,b,c" << "a,b,c";
    // Everything after an encoded CR is dropped: "before", unit 9, "after" reads back as "before".
    QTest::newRow("encoded CR ends the text") << "before" + Ch(9) + "after" << "before";
    QTest::newRow("encoded CR first") << Ch(9) + "after" << "";
    QTest::newRow("encoded LF") << "a" + Ch(8) + "b" << "a\nb";
    QTest::newRow("encoded NUL") << "a" + Ch(1) + "b" << QStringLiteral("a") + QChar(0) + "b";
    QTest::newRow("encoded line break") << "one" + Ch(9) + Ch(8) + "two" << "one";
    // A raw CR ends the text the same way, while a bare LF (next row) stays part of it.
    QTest::newRow("raw CR ends the text") << "x\ry" << "x";
    QTest::newRow("bare LF stays in the line") << "x\ny" << "x\ny";
    QTest::newRow("wide text") << "\u0416\u0416" + Ch(8) + "\u00e9" << "\u0416\u0416\n\u00e9";
}

void TestLogFile::decodeCellText()
{
    QFETCH(QString, fileText);
    QFETCH(QString, cell);
    // The tested line sits between two others: "0,1,before" fills row 1 column 0 and "0,0,after"
    // follows it, so a text that ran on or swallowed a line end would disturb the neighbours
    // checked below.
    const TLogData g = ParseLogBytes(LogBytes({"2,2", "0,1,before", "1,1," + fileText, "0,0,after"}), "t.log");
    QCOMPARE(g.Cell(1, 1), cell);
    QCOMPARE(g.Cell(1, 0), QStringLiteral("before"));
    QCOMPARE(g.Cell(0, 0), QStringLiteral("after"));
}

void TestLogFile::encodeOnWrite()
{
    // A text holding a CR goes out with CR, LF and NUL encoded; one without
    // a CR goes out as it is.
    const QString withCr = QStringLiteral("a\rb\nc") + QChar(0) + QStringLiteral("d");
    // MakeGrid takes rows of texts: here one row of two columns, which the counts line writes as
    // "2,1".
    const TLogData g = MakeGrid({{withCr, "e\nf"}});
    const QByteArray bytes = LogFileBytes(g);
    const QByteArray expected =
        LogBytes({"2,1", "cw 0,64", "cw 1,64", "0,0,a" + Ch(9) + "b" + Ch(8) + "c" + Ch(1) + "d", "1,0,e\nf"});
    QCOMPARE(bytes, expected);
    const TLogData back = ParseLogBytes(bytes, "t.log");
    // Encoding does not make a CR round-trip: on reading, the encoded CR ends the text, so only
    // "a" comes back.
    QCOMPARE(back.Cell(0, 0), QStringLiteral("a"));
    QCOMPARE(back.Cell(0, 1), QStringLiteral("e\nf"));
}

void TestLogFile::skippedLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("column outside") << "2,0,x";
    QTest::newRow("row outside") << "0,2,x";
    // A number beyond any integer is skipped, not wrapped into range.
    QTest::newRow("far outside") << "99999999999999999999,0,x";
    QTest::newRow("negative column") << "-1,0,x";
    QTest::newRow("not a number") << "a,0,x";
    QTest::newRow("no text field") << "0,0";
    QTest::newRow("empty line") << "";
    QTest::newRow("garbage") << "\u00ff\u00fe!!";
    QTest::newRow("width outside") << "cw 2,50";
    QTest::newRow("width not a number") << "cw 0,wide";
    QTest::newRow("negative width") << "cw 0,-5";
    // Widths have an upper bound, and 99999999 lies above it.
    QTest::newRow("width too large") << "cw 0,99999999";
    QTest::newRow("width line without blank") << "cw0,50";
}

void TestLogFile::skippedLines()
{
    QFETCH(QString, line);
    // Each bad line is ignored and reading goes on: the grid keeps its 2 by 2 size, 70 for column
    // 0, the default 64 for column 1, and both cells around the bad line.
    const TLogData g = ParseLogBytes(LogBytes({"2,2", "cw 0,70", "0,0,a", line, "1,1,d"}), "t.log");
    QCOMPARE(g.ColCount(), 2);
    QCOMPARE(g.RowCount(), 2);
    QCOMPARE(g.ColWidths(), (std::vector<int>{70, 64}));
    QCOMPARE(GridCells(g), (TXlsxCells{{{0, 0}, "a"}, {{1, 1}, "d"}}));
}

void TestLogFile::lineEndAcrossReads()
{
    // The reader takes the file 1 MiB at a time, the byte-order mark
    // included: make the first read end between the CR and the LF of a cell
    // line, and a later line cross the next boundary in the middle of a
    // wide text. Every line holds as much as a line may, or nearly.
    const qsizetype firstUnits = (1 << 20) / 2;
    // The counts line declares one column and 200 rows, more rows than the roughly 33 lines added
    // below need.
    QString text = QString(QChar(0xFEFF)) + QStringLiteral("1,200\r\n");
    QStringList cells;
    // Appends the line for the next row of column 0: prefix and text together are length
    // characters, then CR LF; cells keeps each text for the checks at the end.
    auto line = [&](qsizetype length, QChar fill) {
        const QString prefix = QStringLiteral("0,%1,").arg(cells.size());
        cells << QString(length - prefix.size(), fill);
        text += prefix + cells.last() + QStringLiteral("\r\n");
    };
    // Full-length lines are added while room remains for another one with its CR LF and 100 units
    // to spare, which leaves the closing line of the first read at least 100 units, enough for its
    // prefix.
    while (firstUnits - 1 - text.size() >= LogMaxLineChars + 2 + 100)
        line(LogMaxLineChars, QLatin1Char('f'));
    // Sized so that its CR is unit firstUnits - 1, the last of the first read, and its LF the
    // first unit of the second.
    line(firstUnits - 1 - text.size(), QLatin1Char('g')); // its CR ends the first read
    QCOMPARE(text.mid(firstUnits - 1, 2), QStringLiteral("\r\n"));
    // A short line comes between the first read's lines and the full-length lines that run past
    // the second boundary.
    line(12, QLatin1Char('a'));
    qsizetype crossing = -1; // the text that holds the next boundary
    while (text.size() < 2 * firstUnits + 10) {
        const qsizetype start = text.size() + QStringLiteral("0,%1,").arg(cells.size()).size();
        // Ж lies outside Latin-1; crossing records the row whose text contains unit 2 *
        // firstUnits, the first unit of the third read.
        line(LogMaxLineChars, QChar(0x0416));
        if (start < 2 * firstUnits && 2 * firstUnits < start + cells.last().size())
            crossing = cells.size() - 1;
    }
    QVERIFY(crossing > 0);
    const QString path = dir_.filePath(QStringLiteral("chunks.log"));
    WriteBytes(path, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    const TLogData g = ReadLogFile(path);
    QCOMPARE(g.CellCount(), cells.size());
    for (int r = 0; r < cells.size(); ++r)
        QCOMPARE(g.Cell(r, 0), cells[r]);
    // That line holds as much as a line may.
    QCOMPARE(QStringLiteral("0,%1,").arg(crossing).size() + g.Cell(int(crossing), 0).size(), LogMaxLineChars);
}

void TestLogFile::hugeDeclaredGridStaysSmall()
{
    // Counts at the limits with two cells: the grid takes the declared size
    // and memory for the two cells only.
    const QString path = dir_.filePath(QStringLiteral("huge.log"));
    // 16384 columns and 1048576 rows are the largest counts the reader accepts (see badFiles); the
    // corner cell comes before the origin.
    WriteBytes(path, LogBytes({"16384,1048576", "cw 16383,33", "16383,1048575,corner", "0,0,origin"}));
    const TLogData g = ReadLogFile(path);
    QCOMPARE(g.ColCount(), 16384);
    QCOMPARE(g.RowCount(), 1048576);
    QCOMPARE(g.CellCount(), 2);
    QCOMPARE(g.ColWidth(16383), 33);
    QCOMPARE(g.Cell(1048575, 16383), QStringLiteral("corner"));
    QCOMPARE(g.Cell(0, 0), QStringLiteral("origin"));
    // Storage grows with the cells' texts, not with the declared size: two short texts fit in
    // under 64 bytes of pool.
    QVERIFY(g.PoolBytes() < 64);
}

void TestLogFile::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // %1 is the file name
    // Every malformed counts line gives this same no-data message, whatever its fault.
    const QString noData = QStringLiteral("File contains no data or corrupt file %1");
    const QString limits = QStringLiteral(" rows; a log holds at most 16384 columns and 1048576 rows");
    const QString noBom = QStringLiteral("File %1 is not a log file: it does not start with the UTF-16 byte-order mark");
    const QString truncated = QStringLiteral("File %1 is truncated: its last line has no line end");
    QTest::newRow("empty file") << QByteArray() << noData;
    QTest::newRow("byte-order mark only") << QByteArray("\xFF\xFE", 2) << noData;
    QTest::newRow("empty counts line") << LogBytes({"", "0,0,Date"}) << noData;
    QTest::newRow("counts not numbers") << LogBytes({"six,two", "0,0,Date"}) << noData;
    QTest::newRow("counts without comma") << LogBytes({"6"}) << noData;
    QTest::newRow("counts with trailing junk") << LogBytes({"6,2x"}) << noData;
    QTest::newRow("no columns") << LogBytes({"0,2"}) << noData;
    QTest::newRow("no rows") << LogBytes({"6,0"}) << noData;
    QTest::newRow("negative columns") << LogBytes({"-6,2"}) << noData;
    QTest::newRow("negative rows") << LogBytes({"6,-2", "0,0,Date"}) << noData;
    // Counts above the limits get their own message naming the declared numbers as written, even
    // one beyond any integer.
    QTest::newRow("too many rows") << LogBytes({"6,1048577"}) << "File %1 declares 6 columns and 1048577" + limits;
    QTest::newRow("too many columns") << LogBytes({"16385,2"}) << "File %1 declares 16385 columns and 2" + limits;
    QTest::newRow("counts beyond any integer") << LogBytes({"6,99999999999999999999999"}) << "File %1 declares 6 columns and 99999999999999999999999" + limits;
    QTest::newRow("no byte-order mark") << LogBytes({"6,2", "0,0,Date"}, false) << noBom;
    QTest::newRow("UTF-8 text") << QByteArray("6,2\r\n0,0,Date\r\n") << noBom;
    // Only FF FE is taken as the mark; the big-endian FE FF is refused as not a log file.
    QTest::newRow("big-endian mark") << QByteArray("\xFE\xFF\0" "6\0,\0" "2\0\r\0\n", 12) << noBom;
    // chopped(6) drops the CR, the LF and the final "e" of "Date", two bytes each, leaving a last
    // line without its end.
    QTest::newRow("cut in a line") << LogBytes({"6,2", "0,0,Date"}).chopped(6) << truncated;
    // An odd byte count leaves half a UTF-16 unit at the end.
    QTest::newRow("cut in a character") << LogBytes({"6,2", "0,0,Date"}).chopped(1)
                                        << QStringLiteral("File %1 is truncated: it ends in the middle of a character");
    // chopped(4) removes the CR LF; a first line that never ends gives the no-data message, not
    // the truncation one.
    QTest::newRow("endless first line") << LogBytes({QString(5000, QLatin1Char('6'))}).chopped(4) << noData;
    // With bare LF line ends the counts line never ends, so the file counts as holding no data.
    QTest::newRow("LF-only line ends") << QByteArray("\xFF\xFE" "6\0,\0" "2\0\n\0" "0\0,\0" "0\0,\0" "x\0\n\0", 22) << noData;
    const QString tooLong = QStringLiteral("File %1: line 3 is longer than 32767 characters, the most a log line holds");
    QTest::newRow("a line one over the limit") << LogBytes({"2,2", "0,0,a", "1,1," + QString(LogMaxLineChars - 3, QLatin1Char('x'))}) << tooLong;
    QTest::newRow("a line over the limit without its end")
        << LogBytes({"2,2", "0,0,a", QString(LogMaxLineChars + 2, QLatin1Char('x'))}).chopped(4) << tooLong;
    QStringList lfOnly;
    // Joined with LF, the 4000 cell lines form one line far over the limit, and the message then
    // adds the bare-LF hint.
    for (int r = 0; r < 4000; ++r)
        lfOnly << QStringLiteral("0,%1,12.05.2024").arg(r);
    QTest::newRow("LF line ends after the counts line")
        << LogBytes({"1,4000", "0,0,Date", lfOnly.join(QLatin1Char('\n'))})
        << QStringLiteral("File %1: line 3 is longer than 32767 characters, the most a log line holds; its lines end in a bare LF instead of CR LF");
}

void TestLogFile::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = dir_.filePath(QStringLiteral("bad.log"));
    WriteBytes(path, bytes);
    QString got;
    // If nothing is thrown, got stays empty and fails the compare with the expected message.
    try {
        ReadLogFile(path);
    } catch (const TLogError& e) {
        got = QString::fromUtf8(e.what());
    }
    // %1 takes the full path for a file and the given name for memory; the text is otherwise the
    // same.
    QCOMPARE(got, error.arg(path));
    // The same from memory.
    got.clear();
    try {
        ParseLogBytes(bytes, "mem.log");
    } catch (const TLogError& e) {
        got = QString::fromUtf8(e.what());
    }
    QCOMPARE(got, error.arg("mem.log"));
}

void TestLogFile::progressAndCancel()
{
    const QString path = dir_.filePath(QStringLiteral("progress.log"));
    WriteLogFile(MakeRealisticLog(30000), path);
    const qint64 size = QFileInfo(path).size();
    // Over 3 MiB means at least four 1 MiB reads, hence the four or more progress calls checked
    // below.
    QVERIFY(size > 3 * (1 << 20));

    QList<qint64> seen;
    const TLogData g = ReadLogFile(path, [&](qint64 done, qint64 total) {
        // QCOMPARE returns from the enclosing function on failure, which needs a void function;
        // the callback returns bool, so the check runs in an inner void lambda.
        [&] { QCOMPARE(total, size); }();
        seen << done;
        return true;
    });
    QCOMPARE(g.RowCount(), 30001);
    QVERIFY(seen.size() >= 4);
    // Progress never goes down, and its last call reports the whole file.
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(seen.last(), size);

    int calls = 0;
    bool cancelled = false;
    try {
        // The callback returns false on its second call; the read stops there with TLogCancelled
        // and makes no further calls, so calls stays at 2.
        ReadLogFile(path, [&](qint64, qint64) { return ++calls < 2; });
    } catch (const TLogCancelled&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    QCOMPARE(calls, 2);
}

void TestLogFile::writeFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // The message names the file in quotes, then gives the system's reason after ". ".
    QTest::newRow("no name") << QString() << QStringLiteral("Cannot create file \"\". No such file or directory");
    QTest::newRow("missing folder") << dir_.filePath("no/such/dir/x.log")
                                    << QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(dir_.filePath("no/such/dir/x.log"));
    QTest::newRow("a folder") << dir_.path() << QStringLiteral("Cannot create file \"%1\". Is a directory").arg(dir_.path());
}

void TestLogFile::writeFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QString got;
    try {
        WriteLogFile(TLogData::Fresh(), name);
    } catch (const TLogError& e) {
        got = QString::fromUtf8(e.what());
    }
    QCOMPARE(got, error);
}

void TestLogFile::failedWriteKeepsOldFile()
{
    // Writes beyond the file-size limit fail part way, as on a full disk.
    const QString path = dir_.filePath(QStringLiteral("keep.log"));
    WriteLogFile(TLogData::Fresh(), path);
    const QByteArray before = FileBytes(path);

    const TLogData grid = MakeRealisticLog(20000);
    QString got;
    try {
        // 256 KiB is less than the 20000-row log needs, so the write fails part way; the limit is
        // lifted when full is destroyed on leaving the try block, before the checks below touch
        // any file.
        const TFileSizeLimit full(256 * 1024);
        WriteLogFile(grid, path);
    } catch (const TLogError& e) {
        got = QString::fromUtf8(e.what());
    }

    // "File too large" is the system's reason for a write past the file-size limit.
    QCOMPARE(got, QStringLiteral("Cannot create file \"%1\". File too large").arg(path));
    // The old file keeps its bytes, and no other file named keep.log* is left next to it, hidden
    // ones included.
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir_.path()).entryList({"keep.log*"}, QDir::Files | QDir::Hidden), QStringList{"keep.log"});
}

// ---------------------------------------------------------------------------

void TestLogFile::xlsxNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("name");
    QTest::newRow("no extension") << "/tmp/log" << "/tmp/log.xlsx";
    QTest::newRow("xlsx") << "/tmp/log.xlsx" << "/tmp/log.xlsx";
    QTest::newRow("upper case") << "/tmp/LOG.XLSX" << "/tmp/LOG.XLSX";
    QTest::newRow("old xls") << "/tmp/log.xls" << "/tmp/log.xls.xlsx";
    QTest::newRow("dotted folder") << "/tmp/a.b/log" << "/tmp/a.b/log.xlsx";
}

void TestLogFile::xlsxNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    // XlsxFileName adds ".xlsx" unless the name already ends in it, in any case; ".xls" does not
    // count, nor does a dot in a folder name.
    QCOMPARE(XlsxFileName(chosen), name);
    QCOMPARE(XlsxCellName(0, 0), QStringLiteral("A1"));
    // XlsxCellName takes row then column, both from 0: row 9 is "10", column 25 is "Z", and column
    // 26 starts the two-letter names at "AA".
    QCOMPARE(XlsxCellName(9, 25), QStringLiteral("Z10"));
    QCOMPARE(XlsxCellName(0, 26), QStringLiteral("AA1"));
    // The last cell of a sheet, matching the log's limits of 1048576 rows and 16384 columns.
    QCOMPARE(XlsxCellName(1048575, 16383), QStringLiteral("XFD1048576"));
}

void TestLogFile::exportCells_data()
{
    QTest::addColumn<TLogData>("grid");
    QTest::addColumn<bool>("inlineStrings");
    // Every size is written in constant-memory mode: strings inline.
    QTest::newRow("fresh grid") << TLogData::Fresh() << true;
    // XML specials, the _xHHHH_ form spreadsheet XML uses for escaped characters, a backspace, a
    // non-BMP character and a leading "=" must all read back as the same plain text.
    QTest::newRow("awkward texts")
        << MakeGrid({{" lead", "trail ", "a\nb", "<&>\"'"}, {"\u0416\u00b0\U0001F600", "_x0041_", QStringLiteral("bs") + QChar(8) + "x", "x_x00"}, {"", "", "", "=1+1"}})
        << true;
    QTest::newRow("large grid, constant memory") << MakeRealisticLog(12000) << true;
}

void TestLogFile::exportCells()
{
    QFETCH(TLogData, grid);
    QFETCH(bool, inlineStrings);
    const QString path = dir_.filePath(QStringLiteral("export.xlsx"));
    QFile::remove(path);
    ExportLogXlsx(grid, path);
    bool ok = false;
    bool inlined = false;
    const TXlsxCells cells = ReadXlsxCells(path, &ok, &inlined);
    QVERIFY(ok);
    // ReadXlsxCells reports through inlined whether the sheet holds its strings inline; each row
    // expects true.
    QCOMPARE(inlined, inlineStrings);
    QCOMPARE(cells, GridCells(grid));
    // The exported file is readable by others, and no hidden ".export.xlsx*" file is left behind.
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    QCOMPARE(QDir(dir_.path()).entryList({".export.xlsx*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestLogFile::exportRefused_data()
{
    QTest::addColumn<TLogData>("grid");
    QTest::addColumn<QString>("error");
    // Row 1 column 1 is named B2; 32768 is one character over the spreadsheet cell limit.
    QTest::newRow("cell too long") << MakeGrid({{"a", "b"}, {"c", QString(32768, QLatin1Char('x'))}})
                                   << "Cell B2 holds 32768 characters; a spreadsheet cell holds at most 32767. Nothing was exported";
    QTest::newRow("NUL") << MakeGrid({{"a", QStringLiteral("b") + QChar(0)}})
                         << "Cell B1 holds a character a spreadsheet cannot store (NUL or a broken UTF-16 pair). Nothing was exported";
    QTest::newRow("lone surrogate") << MakeGrid({{"a"}, {QString(QChar(0xD800))}})
                                    << "Cell A2 holds a character a spreadsheet cannot store (NUL or a broken UTF-16 pair). Nothing was exported";
}

void TestLogFile::exportRefused()
{
    QFETCH(TLogData, grid);
    QFETCH(QString, error);
    const QString path = dir_.filePath(QStringLiteral("refused.xlsx"));
    WriteBytes(path, "previous");
    QString got;
    try {
        ExportLogXlsx(grid, path);
    } catch (const TLogError& e) {
        got = QString::fromUtf8(e.what());
    }
    QCOMPARE(got, error);
    // A refused export leaves the existing file untouched.
    QCOMPARE(FileBytes(path), QByteArray("previous"));

    // A cell of exactly the limit goes.
    ExportLogXlsx(MakeGrid({{QString(32767, QLatin1Char('y'))}}), path);
    // A text of exactly 32767 characters is written and reads back at full length.
    QCOMPARE(ReadXlsxCells(path).value({0, 0}).size(), 32767);

    got.clear();
    const QString nowhere = dir_.filePath(QStringLiteral("no/such/dir/x.xlsx"));
    try {
        ExportLogXlsx(TLogData::Fresh(), nowhere);
    } catch (const TLogError& e) {
        got = QString::fromUtf8(e.what());
    }
    // Only the prefix is compared, because the reason after it comes from the system.
    QVERIFY2(got.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(nowhere)), qPrintable(got));
}

void TestLogFile::exportWriteFails_data()
{
    // The sheet's part is cut short on the way into the workbook; only the
    // read-back sees it. Or the workbook itself cannot grow: the writer
    // notices, and the operator is told the system's reason.
    QTest::addColumn<TLogData>("grid");
    QTest::addColumn<int>("limitKiB");
    QTest::addColumn<QString>("reason");
    // A sheet part cut short is caught by the read-back, which names the part.
    const QString sheetCut = QStringLiteral("The workbook came out damaged or incomplete in xl/worksheets/sheet1.xml; the disk may be full");
    QTest::newRow("small grid") << MakeRealisticLog(3000) << 64 << sheetCut;
    QTest::newRow("larger grid") << MakeRealisticLog(12000) << 64 << sheetCut;
    // Texts that do not pack: the workbook outgrows what its parts were cut to.
    QList<QStringList> noise;
    quint32 seed = 7;
    for (int r = 0; r < 40; ++r) {
        QStringList row;
        for (int c = 0; c < 2; ++c) {
            QString text;
            for (int i = 0; i < 40; ++i) {
                // A fixed-seed linear congruential step gives the same texts every run; bits 16
                // and up, modulo 94, plus 0x21 give printable ASCII from 0x21 to 0x7E.
                seed = seed * 1103515245u + 12345u;
                text += QChar(char16_t(0x21 + (seed >> 16) % 94));
            }
            row << text;
        }
        noise << row;
    }
    // 40 rows of two 40-character random texts pack poorly, so an 8 KiB limit stops the workbook's
    // own write and the system's reason is reported.
    QTest::newRow("the workbook itself") << MakeGrid(noise) << 8 << QStringLiteral("File too large");
}

void TestLogFile::exportWriteFails()
{
    // The cells all go in, then writing the workbook out fails part way, as
    // on a full disk: the failure is reported and the old file stays.
    QFETCH(TLogData, grid);
    QFETCH(int, limitKiB);
    QFETCH(QString, reason);
    const QString path = dir_.filePath(QStringLiteral("full.xlsx"));
    WriteBytes(path, "previous");

    QString got;
    try {
        // The limit lasts only while full exists, that is inside the try block.
        const TFileSizeLimit full(rlim_t(limitKiB) * 1024);
        ExportLogXlsx(grid, path);
    } catch (const TLogError& e) {
        got = QString::fromUtf8(e.what());
    }

    QVERIFY2(got.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)), qPrintable(got));
    // "Cannot create file \"" and "\". " add 23 characters to the path, so this demands a reason
    // of at least two characters.
    QVERIFY2(got.size() > path.size() + 24, qPrintable(got)); // a reason follows
    // LogCannotCreateText builds the same "Cannot create file" message with the given reason.
    QCOMPARE(got, LogCannotCreateText(path, reason));
    QCOMPARE(FileBytes(path), QByteArray("previous"));
    // No hidden ".full.xlsx*" file remains after the failure.
    QCOMPARE(QDir(dir_.path()).entryList({".full.xlsx*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestLogFile::xlsxReadBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault"); // empty: the workbook is sound
    // A fault in the archive as a whole uses this text; one pinned to a single part uses the next,
    // with the part's name.
    const QString whole = QStringLiteral("The written workbook is damaged or incomplete; the disk may be full");
    const QString part = QStringLiteral("The workbook came out damaged or incomplete in %1; the disk may be full");
    const QString sheetName = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString sheetBad = part.arg(sheetName);

    const QString exported = dir_.filePath(QStringLiteral("readback.xlsx"));
    QFile::remove(exported);
    ExportLogXlsx(MakeRealisticLog(200), exported);
    const QByteArray book = FileBytes(exported);
    QVERIFY(book.startsWith("PK"));
    QTest::newRow("exported workbook") << book << QString();
    // Cutting even the last byte damages the archive as a whole.
    QTest::newRow("exported, last byte cut") << book.chopped(1) << whole;
    QTest::newRow("exported, cut in half") << book.left(book.size() / 2) << whole;
    // A changed byte in the sheet's packed data is blamed on the sheet part.
    QTest::newRow("exported, sheet data changed") << WithPackedByteChanged(exported, book, sheetName) << sheetBad;
    // A name length that no longer fits puts the part's data elsewhere.
    const qsizetype local = LocalHeaderAt(book, sheetName);
    QVERIFY(local > 0);
    QByteArray header = book;
    // Offset 26 is the low byte of the name length; adding 3 moves where the reader looks for the
    // part's data by three bytes.
    header[local + 26] = char(header[local + 26] + 3);
    QTest::newRow("exported, sheet's local header changed") << header << sheetBad;
    // Large logs are written with ZIP64 records, and then the local headers
    // ask for a newer version than the central directory does.
    QTest::newRow("exported with ZIP64 records") << Zip64Workbook(dir_.filePath(QStringLiteral("zip64.xlsx"))) << QString();
    QTest::newRow("not an archive") << QByteArray("old workbook") << whole;
    // QByteArray("") is empty but not null, so it passes the non-null check in xlsxReadBack.
    QTest::newRow("empty file") << QByteArray("") << whole;

    // Archives of the test's own making.
    const QString made = dir_.filePath(QStringLiteral("made.zip"));
    const TZipPart types{QStringLiteral("[Content_Types].xml"), kContentTypes};
    const TZipPart sheet{sheetName, kSheet};
    // Every call rewrites made; WithPackedByteChanged below opens made only after its argument
    // zip(stored) has rewritten it, so the file and the bytes agree.
    auto zip = [&](const QList<TZipPart>& parts) { return ZipBytes(made, parts); };
    QTest::newRow("deflated parts") << zip({types, sheet}) << QString();
    const QList<TZipPart> stored = {{types.name, types.data, ZIP_CM_STORE}, {sheet.name, sheet.data, ZIP_CM_STORE}};
    QTest::newRow("stored parts") << zip(stored) << QString();
    QTest::newRow("stored part, one byte changed") << WithPackedByteChanged(made, zip(stored), sheetName) << sheetBad;
    // Without the sheet part the workbook as a whole is faulted, not a part.
    QTest::newRow("no sheet") << zip({types}) << whole;
    QTest::newRow("sheet without its end tag") << zip({types, {sheetName, kSheet.chopped(12)}}) << sheetBad;
    QTest::newRow("sheet closing another element") << zip({types, {sheetName, "<worksheet><sheetData></sheetData>"}}) << sheetBad;
    QTest::newRow("sheet that is no XML") << zip({types, {sheetName, "worksheet"}}) << sheetBad;
    QTest::newRow("empty sheet") << zip({types, {sheetName, ""}}) << sheetBad;
    // A UTF-8 mark, an XML declaration, a comment and blanks around the root are accepted.
    QTest::newRow("mark, comment and blanks around the root")
        << zip({types, {sheetName, "\xEF\xBB\xBF <?xml version=\"1.0\"?>\r\n<!-- sheet --> <worksheet>x</worksheet>\r\n  "}}) << QString();
    // The relationships part is checked as XML too and named in the fault.
    QTest::newRow("relationships without their end tag")
        << zip({types, sheet, {QStringLiteral("_rels/.rels"), "<Relationships><Relationship Id=\"rId1\"/>"}}) << part.arg("_rels/.rels");
    // A part that is not XML is not parsed, so a cut image is no fault.
    QTest::newRow("other parts are not parsed") << zip({types, sheet, {QStringLiteral("xl/media/image1.png"), "\x89PNG cut"}}) << QString();
    // A bzip2-packed sheet is reported as a sheet fault although its text is sound.
    QTest::newRow("bzip2 part") << zip({types, {sheetName, kSheet, ZIP_CM_BZIP2}}) << sheetBad;

    // More than 65535 parts: the counts sit in the ZIP64 end record.
    QList<TZipPart> many = {types, sheet};
    // 65536 more parts plus the two make 65538, more than the 65535 the classic end record can
    // count, so libzip writes the ZIP64 end record checked for below.
    for (int i = 0; i < 65536; ++i)
        many.append({QStringLiteral("p/%1").arg(i), QByteArray::number(i), ZIP_CM_STORE});
    const QByteArray zip64 = zip(many);
    QVERIFY(zip64.contains(QByteArray("PK\x06\x06", 4)));
    QTest::newRow("ZIP64 end record") << zip64 << QString();
}

void TestLogFile::xlsxReadBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    // Helpers return a null array when libzip or libxlsxwriter fails; this stops such a row from
    // passing as an ordinary broken file.
    QVERIFY(!bytes.isNull());
    const QString path = dir_.filePath(QStringLiteral("back.xlsx"));
    WriteBytes(path, bytes);
    // XlsxFault gives no value for a sound workbook, turned here into the empty string the rows
    // use for sound.
    QCOMPARE(XlsxFault(path).value_or(QString()), fault);
}

// For a path that cannot be opened, the system's reason is itself the fault.
void TestLogFile::xlsxReadBackUnreadable()
{
    // A workbook that cannot be opened: the system's reason.
    QCOMPARE(XlsxFault(dir_.filePath(QStringLiteral("no/such.xlsx"))).value_or(QString()), QStringLiteral("No such file or directory"));
}

// ---------------------------------------------------------------------------

void TestLogFile::printPages_data()
{
    QTest::addColumn<std::vector<double>>("widths");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<TLogPrintPage>>("pages");
    // Page 500 x 100 with rows of 20: 5 rows, less the header and the page number.
    QTest::newRow("one page") << std::vector<double>{100, 100} << 3 << QList<TLogPrintPage>{{1, 3, 0, 2}};
    QTest::newRow("header only") << std::vector<double>{100} << 1 << QList<TLogPrintPage>{{1, 1, 0, 1}};
    // 8 rows mean data rows 1 to 7: pages of rows 1-3, 4-6 and 7.
    QTest::newRow("down") << std::vector<double>{100, 100} << 8 << QList<TLogPrintPage>{{1, 4, 0, 2}, {4, 7, 0, 2}, {7, 8, 0, 2}};
    // Columns share a page while their widths sum to at most 500: 200 + 200 fits, a third 200 does
    // not, and 500 alone fits exactly.
    QTest::newRow("across") << std::vector<double>{200, 200, 200, 500, 50} << 2
                            << QList<TLogPrintPage>{{1, 2, 0, 2}, {1, 2, 2, 3}, {1, 2, 3, 4}, {1, 2, 4, 5}};
    // Each 300-wide column needs its own page, and all column pages of one row band come before
    // the next band.
    QTest::newRow("across and down") << std::vector<double>{300, 300} << 5
                                     << QList<TLogPrintPage>{{1, 4, 0, 1}, {1, 4, 1, 2}, {4, 5, 0, 1}, {4, 5, 1, 2}};
}

void TestLogFile::printPages()
{
    QFETCH(std::vector<double>, widths);
    QFETCH(int, rows);
    QFETCH(QList<TLogPrintPage>, pages);
    // LogPrintPages takes the column widths, the row count, the row height and the page size.
    QCOMPARE(LogPrintPages(widths, rows, 20, QSizeF(500, 100)), pages);
}

void TestLogFile::printColumnWidths()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    const TLogData g = MakeGrid({{"Date", "", QString(400, QLatin1Char('W'))}, {"01.05.2024 and more text", "", "x"}});
    // Widths come from the grid's texts measured in this font, with 600 as the page width.
    const std::vector<double> w = LogPrintColumnWidths(g, font, 600);
    QCOMPARE(w.size(), std::size_t(3));
    const QFontMetricsF fm(font);
    // Column 0 takes its widest text, the second row's, plus a margin between 8 and 12.
    QVERIFY(w[0] >= fm.horizontalAdvance(QStringLiteral("01.05.2024 and more text")) + 8);
    QVERIFY(w[0] < fm.horizontalAdvance(QStringLiteral("01.05.2024 and more text")) + 12);
    QCOMPARE(w[1], 24.0); // an empty column keeps a narrow width
    QCOMPARE(w[2], 600.0); // capped at the page
}

QTEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
