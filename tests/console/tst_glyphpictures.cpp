// SPDX-License-Identifier: GPL-3.0-or-later
// The console's pictures (console/images/, in its resources) against the
// drawing code they are made from: pixel for pixel, each one, and what the
// tool bar, the logo and the program icon get from them. A failure here means
// the drawing changed: make the pictures again with
// `tarmisk-glyphs console/images` (tools/glyphs).
#include "glyphs.h"
#include "toolglyphs.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

namespace {

// Where two pictures differ first, or an empty text when they are the same.
QString FirstDifference(const QImage& a, const QImage& b)
{
    // Sizes are checked first so the pixel loop can index both images with the same coordinates.
    // On a mismatch, the first size in the message is the resource's and the second is the drawn
    // one's.
    if (a.size() != b.size())
        return QStringLiteral("size %1x%2, drawn %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    // Both images are converted to premultiplied ARGB32, so a PNG loaded from resources and a
    // drawn pixmap are compared in one format. Premultiplying also zeroes the colour of fully
    // transparent pixels, so colour hidden under alpha 0 cannot cause a difference.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The scan goes row by row, so the first difference in reading order is reported. For example,
    // a mismatch at (3, 0) is reported ahead of one at (0, 1), and the scan stops there.
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            if (x.pixel(col, row) != y.pixel(col, row))
                return QStringLiteral("pixel (%1, %2): #%3, drawn #%4")
                    .arg(col)
                    .arg(row)
                    .arg(x.pixel(col, row), 8, 16, QLatin1Char('0'))
                    .arg(y.pixel(col, row), 8, 16, QLatin1Char('0'));
        }
    }
    // An empty string means the images are the same. Callers test it with isEmpty() and otherwise
    // show it as the failure message.
    return {};
}

} // namespace

// Each check is a Qt Test data-driven slot: the _data slot adds one row per case and the slot of
// the same name runs once per row.
class TestGlyphPictures : public QObject {
    Q_OBJECT
private slots:
    void pictureIsTheDrawing_data();
    void pictureIsTheDrawing();
    void resourcesHoldEveryPictureAndNoOther();
    void consoleShowsTheDrawing_data();
    void consoleShowsTheDrawing();
    void logoIsTheDrawing_data();
    void logoIsTheDrawing();
};

void TestGlyphPictures::pictureIsTheDrawing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QImage>("drawn");
    // There is one row per picture from DrawAllGlyphPictures, named by its file name, so a failure
    // names the picture to regenerate.
    for (const TGlyphPicture& p : DrawAllGlyphPictures())
        QTest::newRow(qPrintable(p.fileName)) << p.fileName << p.drawn;
}

void TestGlyphPictures::pictureIsTheDrawing()
{
    QFETCH(QString, fileName);
    QFETCH(QImage, drawn);
    // A resource that is absent or not a readable PNG gives a null image. That is reported on its
    // own before any pixel comparison.
    const QImage picture(GlyphResource(fileName), "PNG");
    QVERIFY2(!picture.isNull(), qPrintable(fileName + QStringLiteral(" is not in the resources")));
    const QString difference = FirstDifference(picture, drawn);
    QVERIFY2(difference.isEmpty(), qPrintable(fileName + QStringLiteral(": ") + difference));
}

void TestGlyphPictures::resourcesHoldEveryPictureAndNoOther()
{
    QStringList expected;
    for (const TGlyphPicture& p : DrawAllGlyphPictures())
        expected << p.fileName;
    // entryList with QDir::Name returns names in sorted order, so the expected list is sorted too.
    // QCOMPARE then fails on an extra file, a missing one, or a name the drawing code produces
    // twice.
    expected.sort();
    const QDir folder(GlyphResource(QString()));
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
}

void TestGlyphPictures::consoleShowsTheDrawing_data()
{
    // What the console shows against an icon made of the drawn pixmaps, as
    // the console made its icons before it had pictures: each mode, the
    // faces Qt makes itself (hover, selection) included.
    QTest::addColumn<QIcon>("shown");
    QTest::addColumn<QIcon>("drawn");
    QTest::addColumn<QSize>("size");
    // Only the Normal and Disabled faces are supplied. Qt derives Active and Selected itself for
    // both icons, so the test also checks that those derived faces agree.
    const auto drawnIcon = [](const QPixmap& normal, const QPixmap& disabled) {
        QIcon icon;
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(disabled, QIcon::Disabled);
        return icon;
    };
    const char* const glyphNames[] = {"Open", "SaveAs", "Save", "Print", "Export", "Setup", "About"};
    // The loop index g is used directly as the index into glyphNames. The row names therefore line
    // up only while gOpen is 0 and the enumerators run in the array's order; the same holds for
    // tgRecord and toolNames below.
    for (int g = gOpen; g <= gAbout; ++g) {
        QTest::newRow(glyphNames[g]) << GlyphIcon(TGlyph(g))
                                     << drawnIcon(DrawGlyph(TGlyph(g), true), DrawGlyph(TGlyph(g), false))
                                     << QSize(32, 32);
    }
    const char* const toolNames[] = {"Record", "Recording", "ParamOpen", "ParamSave", "Compare", "Monitor"};
    for (int g = tgRecord; g <= tgMonitor; ++g) {
        QTest::newRow(toolNames[g]) << ToolGlyphIcon(TToolGlyph(g))
                                    << drawnIcon(DrawToolGlyph(TToolGlyph(g), true), DrawToolGlyph(TToolGlyph(g), false))
                                    << QSize(32, 32);
    }
    QIcon program;
    // The reference program icon holds one pixmap for each side in kProgramIconSizes. It is then
    // queried at sides such as 8 or 20 that need not be among them, so QIcon's choice of the
    // nearest pixmap and its scaling are compared as well.
    for (int side : kProgramIconSizes)
        program.addPixmap(DrawProgramIcon(side));
    for (int side : {8, 16, 20, 24, 32, 40, 48, 64, 128})
        QTest::addRow("program icon at %d", side) << ProgramIcon() << program << QSize(side, side);
    // Setup is checked at 20×20, a size the 32×32 rows never ask for, so the icon has to be
    // scaled.
    QTest::newRow("Setup at 20") << GlyphIcon(gSetup) << drawnIcon(DrawGlyph(gSetup, true), DrawGlyph(gSetup, false))
                                 << QSize(20, 20);
}

void TestGlyphPictures::consoleShowsTheDrawing()
{
    QFETCH(QIcon, shown);
    QFETCH(QIcon, drawn);
    QFETCH(QSize, size);
    // The null check fails with a plain message when the console has no icon, instead of failing
    // later at a size comparison.
    QVERIFY(!shown.isNull());
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        const QString name = QStringLiteral("mode %1: ").arg(int(mode));
        // Comparing available and actual sizes shows that the same set of pixmaps was added, not
        // only that the icons look alike at this size.
        QCOMPARE(shown.availableSizes(mode), drawn.availableSizes(mode));
        QCOMPARE(shown.actualSize(size, mode), drawn.actualSize(size, mode));
        const QPixmap a = shown.pixmap(size, mode);
        const QPixmap b = drawn.pixmap(size, mode);
        QVERIFY(!a.isNull());
        QString difference = FirstDifference(a.toImage(), b.toImage());
        QVERIFY2(difference.isEmpty(), qPrintable(name + difference));
        // Only Off pixmaps are added, so the On state takes its size from QIcon's fallback. Both
        // icons must resolve it the same way.
        for (QIcon::State state : {QIcon::Off, QIcon::On})
            QCOMPARE(shown.actualSize(size, mode, state), drawn.actualSize(size, mode, state));
        // On a screen of twice the density.
        const QPixmap a2 = shown.pixmap(size, 2.0, mode);
        // This overload asks for a pixmap at a device pixel ratio of 2.0, as a high-density screen
        // would. Each pixmap's ratio is compared first, then its pixels.
        const QPixmap b2 = drawn.pixmap(size, 2.0, mode);
        QCOMPARE(a2.devicePixelRatio(), b2.devicePixelRatio());
        difference = FirstDifference(a2.toImage(), b2.toImage());
        QVERIFY2(difference.isEmpty(), qPrintable(name + QStringLiteral("at twice the density: ") + difference));
        // Painted into a larger area, as a button paints it.
        QImage pa(size + QSize(9, 5), QImage::Format_ARGB32_Premultiplied);
        // pa and pb are 9 by 5 pixels larger than the icon. For a 32×32 icon that is 41×37, so
        // centring leaves a half-pixel offset of 4.5 across and 2.5 down. Both icons must round it
        // the same way. Filling each image after the copy detaches pb from pa.
        QImage pb = pa;
        pa.fill(Qt::transparent);
        pb.fill(Qt::transparent);
        {
            // Each painter sits in its own block so that it ends, and finishes drawing, before its
            // image is compared.
            QPainter p(&pa);
            shown.paint(&p, pa.rect(), Qt::AlignCenter, mode);
        }
        {
            QPainter p(&pb);
            drawn.paint(&p, pb.rect(), Qt::AlignCenter, mode);
        }
        difference = FirstDifference(pa, pb);
        QVERIFY2(difference.isEmpty(), qPrintable(name + QStringLiteral("painted: ") + difference));
    }
}

void TestGlyphPictures::logoIsTheDrawing_data()
{
    QTest::addColumn<QSize>("size");
    // kLogoSize is the tool bar's logo size. The 200×40 row checks LogoPixmap at a size other than
    // that one.
    QTest::newRow("tool bar") << kLogoSize;
    QTest::newRow("another size") << QSize(200, 40);
}

void TestGlyphPictures::logoIsTheDrawing()
{
    QFETCH(QSize, size);
    const QString difference = FirstDifference(LogoPixmap(size).toImage(), DrawLogo(size).toImage());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// QTEST_MAIN supplies main(), creates the application the icons and pixmaps need, and runs every
// private slot.
QTEST_MAIN(TestGlyphPictures)
#include "tst_glyphpictures.moc"
