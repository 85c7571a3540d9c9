// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter files: the text written, a save and load through the panel that
// gives back every text, the mode and the note, the files a load refuses
// (the panel untouched, the message naming the file and the entry), and a
// save on a full disk that keeps the old file.
#include "advspinedit.h"
#include "filesizelimit.h"
#include "paramfile.h"
#include "radiogroup.h"
#include "setpanel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

const QStringList WorkedTexts = {"5000", "1000", "200", "100", "300", "150", "300",
                                 "150",  "10",   "2",   "1",   "900", "-100", "2000"};

TParameterSet WorkedSet()
{
    TParameterSet set;
    for (std::size_t i = 0; i < pfCount; ++i)
        set.texts[i] = WorkedTexts[qsizetype(i)];
    // Mode 2 is written as "Oscillation", as the expected text shows.
    set.mode = 2;
    set.note = "Bar 7";
    return set;
}

QStringList Texts(const TSetPanel& panel)
{
    QStringList out;
    for (std::size_t i = 0; i < pfCount; ++i)
        out << panel.Field(TParamField(i)).Text();
    return out;
}

void Fill(TSetPanel& panel, const QStringList& texts, int mode)
{
    for (std::size_t i = 0; i < pfCount; ++i)
        panel.Field(TParamField(i)).SetText(texts[qsizetype(i)]);
    panel.Mode().SetItemIndex(mode);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // False when the file cannot be opened or fewer bytes are written than given.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // An empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestParamFile : public QObject {
    Q_OBJECT
private slots:
    void init();

    void fileText();
    void roundTrip_data();
    void roundTrip();
    void refusedFiles_data();
    void refusedFiles();
    void fullDiskKeepsTheOldFile();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestParamFile::init()
{
    // A fresh folder before every test function and data row, so files from one row cannot affect
    // the next.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestParamFile::fileText()
{
    // One entry a line, in the panel's order, so that two files compare
    // line by line.
    const QDateTime saved(QDate(2024, 5, 2), QTime(14, 3, 11), QTimeZone(2 * 3600));
    TParameterSet set = WorkedSet();
    // A quote and a line break in the note are escaped in the file, as the expected text shows.
    set.note = "Bar 7 \"east\"\nafter the coil change";
    const QByteArray expected = R"({
    "format": "Tarmisk parameter set",
    "version": 1,
    "saved": "2024-05-02T14:03:11+02:00",
    "note": "Bar 7 \"east\"\nafter the coil change",
    "parameters": {
        "High distance limit": "5000",
        "Low distance limit": "1000",
        "T idle": "200",
        "T stady": "100",
        "T up": "300",
        "T up stady": "150",
        "T down": "300",
        "T down stady": "150",
        "PID P": "10",
        "PID I": "2",
        "PID D": "1",
        "PWM up": "900",
        "PWM down": "-100",
        "Current limit": "2000",
        "Mode": "Oscillation"
    }
}
)";
    QCOMPARE(ParameterFileText(set, saved), expected);
    set.mode = -1;
    // A mode of -1 is written as JSON null.
    QVERIFY(ParameterFileText(set, saved).contains("        \"Mode\": null\n"));
}

void TestParamFile::roundTrip_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("note");
    QStringList odd = WorkedTexts;
    odd[pfHighLimit] = "70000"; // beyond 16 bits, kept as typed
    odd[pfLowLimit] = "01000";
    odd[pfTidle] = "";
    odd[pfTstady] = "$64";
    odd[pfTup] = "1.5e3"; // a pasted number
    // The em dash checks that non-ASCII note text survives the save and load.
    QTest::newRow("odd texts, Oscillation, a note") << odd << 2 << "Bar 7 — east\nafter the coil change";
    QTest::newRow("worked texts, Single, no note") << WorkedTexts << 0 << "";
    QTest::newRow("Repeat") << QStringList(pfCount, "0") << 1 << "x";
}

void TestParamFile::roundTrip()
{
    QFETCH(QStringList, texts);
    QFETCH(int, mode);
    QFETCH(QString, note);
    const QString path = dir_->filePath("bar7.vcmpar");
    TSetPanel from;
    Fill(from, texts, mode);
    QCOMPARE(SavePanelToFile(from, path, note), QString());

    TSetPanel to;
    // The target panel starts with other texts and a different mode, so any field the load misses
    // would fail the comparison.
    Fill(to, QStringList(pfCount, "9"), mode == 0 ? 1 : 0);
    QString loadedNote;
    QCOMPARE(LoadFileIntoPanel(to, path, &loadedNote), QString());
    QCOMPARE(Texts(to), texts);
    QCOMPARE(to.Mode().ItemIndex(), mode);
    QCOMPARE(loadedNote, note);

    TParameterSet set;
    QCOMPARE(LoadParameterFile(path, set), QString());
    QVERIFY(set.saved.isValid());
    // The save stamps the current time, so the loaded time falls within a minute of now.
    QVERIFY(qAbs(set.saved.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(!to.BoardKnown()); // a file says nothing about the board
}

void TestParamFile::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<QString>("why");      // what the message must say

    TParameterSet set = WorkedSet();
    const QByteArray good = ParameterFileText(set, QDateTime::currentDateTime());
    const auto replaced = [&good](const char* from, const char* to) {
        // Each refused file is the good text with the first match of one fragment replaced; the
        // assertion stops a fragment that matches nothing.
        QByteArray b = good;
        const qsizetype at = b.indexOf(from);
        Q_ASSERT(at >= 0);
        return b.replace(at, qsizetype(qstrlen(from)), to);
    };
    QTest::newRow("missing field") << replaced("        \"PWM down\": \"-100\",\n", "") << "the entry \"PWM down\" is missing";
    QTest::newRow("missing mode") << replaced(",\n        \"Mode\": \"Oscillation\"", "") << "the entry \"Mode\" is missing";
    QTest::newRow("wrong type") << replaced("\"T idle\": \"200\"", "\"T idle\": 200") << "the entry \"T idle\" is a number";
    QTest::newRow("wrong type of mode") << replaced("\"Oscillation\"", "2") << "the entry \"Mode\" is a number";
    QTest::newRow("unknown field") << replaced("\"PID P\"", "\"Speed\": \"3\",\n        \"PID P\"") << "the entry \"Speed\" is unknown";
    QTest::newRow("unknown entry") << replaced("\"note\"", "\"owner\": \"me\",\n    \"note\"") << "the entry \"owner\" is unknown";
    QTest::newRow("unknown version") << replaced("\"version\": 1", "\"version\": 2") << "the entry \"version\" is 2, a version this console cannot read";
    QTest::newRow("version as text") << replaced("\"version\": 1", "\"version\": \"1\"") << "the entry \"version\" is a text";
    QTest::newRow("no version") << replaced("    \"version\": 1,\n", "") << "the entry \"version\" is missing";
    QTest::newRow("unknown mode") << replaced("\"Oscillation\"", "\"Sideways\"") << "the entry \"Mode\" reads \"Sideways\"";
    QTest::newRow("malformed date") << replaced("\"saved\": \"", "\"saved\": \"on ") << "the entry \"saved\" reads \"on ";
    QTest::newRow("line break in a text") << replaced("\"T up\": \"300\"", "\"T up\": \"3\\n00\"") << "the entry \"T up\" holds a control character";
    QTest::newRow("truncated") << good.left(good.indexOf("\"PID I\"") + 12) << "the file is cut short";
    QTest::newRow("damaged") << replaced("\"PID I\": ", "\"PID I\" = ") << "the file is damaged at line 16";
    QTest::newRow("not the format at all") << QByteArray("[Tarmisk]\nHigh distance limit=5000\n") << "it is not a Tarmisk parameter file";
    QTest::newRow("another JSON file") << QByteArray("{\"name\": \"tarmisk\", \"version\": 1}\n") << "it is not a Tarmisk parameter file";
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "it is not a Tarmisk parameter file";
    QTest::newRow("empty") << QByteArray("") << "the file is empty";
    QTest::newRow("blank") << QByteArray(" \n\n") << "the file is empty";
    // The note alone is MaxFileBytes long, so the whole file is larger than the limit.
    QTest::newRow("too big") << replaced("\"note\": \"Bar 7\"", "\"note\": \"" + QByteArray(ParamFile::MaxFileBytes, 'x') + "\"")
                             << "the file is larger than 1024 KiB";
    // A null array means no file is written, unlike the empty but non-null arrays above.
    QTest::newRow("no such file") << QByteArray() << "No such file";
}

void TestParamFile::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const QString path = dir_->filePath("refused.vcmpar");
    // An empty but non-null array writes an empty file.
    if (!bytes.isNull())
        QVERIFY(WriteFile(path, bytes));

    TSetPanel panel;
    // Text "7" in every field, mode 1 and the note "kept": a refused load must change none of
    // them.
    Fill(panel, QStringList(pfCount, "7"), 1);
    QString note = "kept";
    const QString error = LoadFileIntoPanel(panel, path, &note);
    // The path in the message uses native separators.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot load the parameter file \"%1\": ").arg(QDir::toNativeSeparators(path))),
             qPrintable(error));
    QVERIFY2(error.contains(why), qPrintable(error));
    QCOMPARE(Texts(panel), QStringList(pfCount, "7"));
    QCOMPARE(panel.Mode().ItemIndex(), 1);
    QCOMPARE(note, "kept");
}

void TestParamFile::fullDiskKeepsTheOldFile()
{
    const QString path = dir_->filePath("bar7.vcmpar");
    TParameterSet old = WorkedSet();
    QCOMPARE(SaveParameterFile(path, old), QString());
    const QByteArray before = ReadFile(path);
    QVERIFY(before.size() > 200);

    TParameterSet next = old;
    next.texts[pfHighLimit] = "6000";
    next.note = "never written";
    QString error;
    {
        // The limit of 100 bytes is below the old file's size of more than 200 bytes, so the new
        // text cannot be written in full.
        const TFileSizeLimit fullDisk(100);
        error = SaveParameterFile(path, next);
    }
    QVERIFY2(error.startsWith(QStringLiteral("Cannot save the parameter file \"%1\": ").arg(QDir::toNativeSeparators(path))),
             qPrintable(error));
    QCOMPARE(ReadFile(path), before);
    // No half-written file is left beside it either.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bar7.vcmpar"});
    TParameterSet loaded;
    QCOMPARE(LoadParameterFile(path, loaded), QString());
    // The old parameters still load from the file.
    QVERIFY(loaded.SameParameters(old));
}

QTEST_MAIN(TestParamFile)
#include "tst_paramfile.moc"
