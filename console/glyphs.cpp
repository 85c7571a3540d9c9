// SPDX-License-Identifier: GPL-3.0-or-later
#include "glyphs.h"

#include "syscolors.h"
#include "toolglyphs.h"

#include <QIconEngine>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtGlobal>

#include <algorithm>
#include <initializer_list>
#include <vector>

// The pictures live in this static library's resources; the registration
// must be pulled in by name, or the linker leaves it out.
static void InitGlyphResources()
{
    // The static's initializer runs once, on the first call, so the resources are registered a
    // single time however often a picture is looked up.
    static const bool done = [] {
        Q_INIT_RESOURCE(glyphs);
        return true;
    }();
    (void)done;
}

namespace {

// Indexed by the TGlyph value, so the names must follow the enum's order from gOpen to gAbout.
const char* const kGlyphNames[] = {"open", "saveas", "save", "print", "export", "setup", "about"};

// A glyph whose entry is "save" gives "save.png" when enabled and "save-disabled.png" when not.
QString GlyphFileName(TGlyph glyph, bool enabled)
{
    return QLatin1String(kGlyphNames[glyph]) + (enabled ? QLatin1String(".png") : QLatin1String("-disabled.png"));
}

// A side of 32 gives "program-32.png".
QString ProgramIconFileName(int side)
{
    return QStringLiteral("program-%1.png").arg(side);
}

// A picture of the resources; should one be missing, its drawing stands in.
template <typename Draw>
QPixmap Picture(const QString& fileName, Draw&& draw)
{
    // A failed load gives a null pixmap; only then is `draw` called, and the warning repeats on
    // each such load.
    QPixmap pm = LoadGlyphPicture(fileName);
    if (pm.isNull()) {
        qWarning("glyphs: the picture %s is missing from the resources; it is drawn instead", qPrintable(fileName));
        pm = draw();
    }
    return pm;
}

// The engine of PictureIcon(): an icon of the same pixmaps, filled as the
// modes are asked for. The normal pictures come with any mode, as the
// other modes are made from them when they have none of their own.
class TPictureIconEngine final : public QIconEngine {
public:
    // One flag per picture, all false: no picture is read until a mode that needs it is asked for.
    explicit TPictureIconEngine(QList<TIconPicture> pictures)
        : pictures_(std::move(pictures))
        , read_(std::size_t(pictures_.size()), false)
    {
    }

    // The copy takes the pictures, the read flags and the icon filled so far, so a clone does not
    // read again what this engine already read.
    QIconEngine* clone() const override { return new TPictureIconEngine(*this); }
    QString key() const override { return QStringLiteral("TPictureIconEngine"); }
    bool isNull() override { return pictures_.isEmpty(); }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        // Only the Off state reports sizes; they come from the declared sizes, not from reading
        // any picture.
        if (state == QIcon::Off) {
            for (const TIconPicture& p : pictures_) {
                if (p.mode == mode)
                    sizes << p.size;
            }
        }
        return sizes;
    }
    // Worked out from the sizes, without reading anything, as a plain
    // icon of the same pixmaps does: the smallest picture at least as large
    // as asked for, else the largest, of the mode or else of the normal
    // ones; never larger than asked for.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        Q_UNUSED(state); // the pictures serve both states
        const auto area = [](const QSize& s) { return qint64(s.width()) * s.height(); };
        QSize best;
        // The mode asked for is searched first, and the normal pictures only if it has none.
        // Example with normal pictures of 16, 32 and 48 and 24x24 asked: 16 starts; against 32 the
        // smaller area 256 is under 576, so the larger, 32, wins; against 48 the smaller area 1024
        // reaches 576, so 32 stays; it is then shrunk to 24x24.
        for (QIcon::Mode m : {mode, QIcon::Normal}) {
            for (const TIconPicture& p : pictures_) {
                if (p.mode != m)
                    continue;
                // The first picture of the mode is the starting candidate.
                if (best.isEmpty()) {
                    best = p.size;
                    continue;
                }
                const qint64 a = area(best);
                const qint64 b = area(p.size);
                const qint64 wanted = area(size);
                // Between the two, the smaller one if it is large enough, else the larger one.
                const qint64 pick = std::min(a, b) >= wanted ? std::min(a, b) : std::max(a, b);
                if (pick != a)
                    best = p.size;
            }
            if (!best.isEmpty())
                break;
        }
        // A choice larger than asked for is scaled down within the asked size, keeping its
        // proportions.
        if (!best.isEmpty() && (best.width() > size.width() || best.height() > size.height()))
            best.scale(size, Qt::KeepAspectRatio);
        return best;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // At a ratio of 1 the icon hands the request to its engine as it is.
        return For(mode).pixmap(size, 1.0, mode, state);
    }
    // 64x64 device pixels at a scale of 2 are asked of the icon as 32x32; a scale of zero or less
    // passes the size unchanged.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size comes in device pixels; the icon wants it in its own.
        return For(mode).pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        For(mode).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    TPictureIconEngine(const TPictureIconEngine&) = default;

    // Adds to icon_, each under its own mode, every unread picture that is normal or of the mode
    // asked for, and marks it read; pictures of other modes stay unread until their mode is asked
    // for.
    const QIcon& For(QIcon::Mode mode)
    {
        for (qsizetype i = 0; i < pictures_.size(); ++i) {
            const TIconPicture& p = pictures_[i];
            if (read_[std::size_t(i)] || (p.mode != QIcon::Normal && p.mode != mode))
                continue;
            read_[std::size_t(i)] = true;
            icon_.addPixmap(Picture(p.fileName, p.draw), p.mode);
        }
        return icon_;
    }

    QList<TIconPicture> pictures_;
    std::vector<bool> read_;
    QIcon icon_;
};

// The outline colour the glyph drawings share.
const QColor kInk(40, 40, 60);

// The closed outline through `points`.
QPainterPath ClosedPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF& pt : points) {
        // The first point starts the outline; each later one extends it, and the path is closed
        // back to the start.
        if (path.elementCount() == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// A page whose top right corner is cut off 6 units in, with the two fold lines drawn across the
// cut.
void Page(QPainter& p, const QRectF& r, const QColor& fill)
{
    const QPainterPath path = ClosedPath({r.topLeft(), {r.right() - 6, r.top()}, {r.right(), r.top() + 6},
                                          r.bottomRight(), r.bottomLeft()});
    p.setBrush(fill);
    p.setPen(QPen(kInk, 1.2));
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 6, r.top()), QPointF(r.right() - 6, r.top() + 6));
    p.drawLine(QPointF(r.right() - 6, r.top() + 6), QPointF(r.right(), r.top() + 6));
}

void Floppy(QPainter& p, const QRectF& r, const QColor& body)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(body);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(QColor(235, 235, 240));
    p.drawRect(QRectF(r.left() + r.width() * 0.22, r.top() + 1, r.width() * 0.56, r.height() * 0.34));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.52, r.width() * 0.7, r.height() * 0.44));
    p.setPen(QPen(QColor(150, 150, 160), 1));
    for (int i = 1; i <= 3; ++i) {
        const qreal y = r.top() + r.height() * (0.52 + 0.11 * i);
        p.drawLine(QPointF(r.left() + r.width() * 0.22, y), QPointF(r.right() - r.width() * 0.22, y));
    }
}

// Coordinates are for a 32x32 picture, the size DrawGlyph makes.
void Draw(QPainter& p, TGlyph glyph)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case gOpen: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(230, 180, 60));
        p.drawRoundedRect(QRectF(3, 8, 24, 19), 2, 2);
        Page(p, QRectF(9, 4, 15, 18), Qt::white);
        const QPainterPath flap = ClosedPath({{3, 27}, {8, 14}, {30, 14}, {26, 27}});
        p.setBrush(QColor(250, 205, 90));
        p.drawPath(flap);
        break;
    }
    case gSaveAs: {
        Floppy(p, QRectF(3, 3, 22, 22), QColor(40, 90, 170));
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(250, 210, 60));
        const QPainterPath pen = ClosedPath({{18, 30}, {19, 25}, {29, 15}, {32, 18}, {22, 28}});
        p.drawPath(pen);
        break;
    }
    case gSave:
        Floppy(p, QRectF(4, 4, 24, 24), QColor(40, 90, 170));
        break;
    case gPrint:
        p.setPen(QPen(kInk, 1.2));
        Page(p, QRectF(9, 2, 14, 12), Qt::white);
        p.setBrush(QColor(120, 125, 135));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 20, 16, 10));
        p.setBrush(QColor(60, 200, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(24, 15, 3, 3));
        break;
    case gExport: {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 4, 20, 24));
        p.setPen(QPen(QColor(30, 120, 60), 1));
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(3, 4 + 6 * i), QPointF(23, 4 + 6 * i));
        p.drawLine(QPointF(10, 4), QPointF(10, 28));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 130, 60));
        const QPainterPath arrow = ClosedPath({{17, 15}, {24, 15}, {24, 10}, {31, 18}, {24, 26}, {24, 21}, {17, 21}});
        p.drawPath(arrow);
        break;
    }
    case gSetup: {
        // A USB plug.
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(190, 190, 200));
        p.drawRect(QRectF(11, 2, 10, 9));
        p.setBrush(QColor(60, 60, 70));
        p.drawRect(QRectF(13, 4, 2, 2));
        p.drawRect(QRectF(17, 4, 2, 2));
        p.setBrush(QColor(50, 50, 60));
        p.drawRoundedRect(QRectF(8, 11, 16, 11), 2, 2);
        p.setPen(QPen(QColor(50, 50, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 22), QPointF(16, 30));
        break;
    }
    case gAbout:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(40, 110, 200));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 7, 4, 4));
        p.drawRoundedRect(QRectF(14, 13, 4, 12), 1, 1);
        break;
    }
}

} // namespace

QPixmap DrawGlyph(TGlyph glyph, bool enabled)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The lowered opacity applies to everything drawn after it, which is what makes the disabled
    // picture.
    if (!enabled)
        p.setOpacity(0.35);
    Draw(p, glyph);
    return pm;
}

QPixmap DrawLogo(const QSize& size)
{
    // The name is set in Tahoma, or in the face that stands in for it.
    InstallFontSubstitutes();
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset half a pixel so the one-pixel border lies on whole pixels.
    const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(20, 60, 130));
    g.setColorAt(1, QColor(10, 30, 80));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 25, 60), 1));
    p.drawRoundedRect(r, 6, 6);
    // A coil: a few loops beside the name.
    p.setPen(QPen(QColor(240, 170, 40), 2.2));
    p.setBrush(Qt::NoBrush);
    const qreal h = size.height();
    // Four loops at x 12, 19, 26 and 33, each 12 wide, so the last ends at 45, before the name at
    // 56.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(12 + i * 7, h * 0.22, 12, h * 0.56));
    QFont f(QStringLiteral("Tahoma"));
    // Both font sizes follow the height, so the name scales with the logo.
    f.setPixelSize(int(h * 0.5));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(56, 0, size.width() - 62, h * 0.72), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TARMISK"));
    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(int(h * 0.2));
    p.setFont(small);
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRectF(57, h * 0.62, size.width() - 62, h * 0.32), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("VCM controller console"));
    return pm;
}

QPixmap DrawProgramIcon(int s)
{
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 60, 130));
    p.setPen(Qt::NoPen);
    // Every length is a fraction of `s`, so each size draws the same picture.
    p.drawRoundedRect(QRectF(0, 0, s, s), s / 6.0, s / 6.0);
    p.setPen(QPen(QColor(240, 170, 40), s / 14.0));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(s * (0.15 + i * 0.18), s * 0.25, s * 0.3, s * 0.5));
    return pm;
}

// ---- The pictures ----

QString GlyphResource(const QString& fileName)
{
    // Registering first makes the path valid whichever function is called first.
    InitGlyphResources();
    return QStringLiteral(":/tarmisk/glyphs/") + fileName;
}

QPixmap LoadGlyphPicture(const QString& fileName)
{
    // PNG and nothing else: left to guess, the reader would load every
    // image format plugin to ask it first.
    QImageReader reader(GlyphResource(fileName), "png");
    // A failed read gives a null image and so a null pixmap, which Picture takes as a missing
    // picture.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QPixmap GlyphPixmap(TGlyph glyph, bool enabled)
{
    // The drawing runs only when the stored picture cannot be loaded.
    return Picture(GlyphFileName(glyph, enabled), [&] { return DrawGlyph(glyph, enabled); });
}

QIcon PictureIcon(QList<TIconPicture> pictures)
{
    // The icon takes the engine as its own and deletes it.
    return QIcon(new TPictureIconEngine(std::move(pictures)));
}

QIcon GlyphIcon(TGlyph glyph)
{
    QList<TIconPicture> pictures;
    // Each glyph's icon gets two 32x32 pictures: the enabled one for Normal and the disabled one
    // for Disabled.
    for (bool enabled : {true, false}) {
        pictures.append({GlyphFileName(glyph, enabled), enabled ? QIcon::Normal : QIcon::Disabled, QSize(32, 32),
                         [glyph, enabled] { return DrawGlyph(glyph, enabled); }});
    }
    return PictureIcon(std::move(pictures));
}

QPixmap LogoPixmap(const QSize& size)
{
    // Only kLogoSize has a stored picture; any other size is always drawn.
    if (size != kLogoSize)
        return DrawLogo(size);
    return Picture(QStringLiteral("logo.png"), [&] { return DrawLogo(size); });
}

QIcon ProgramIcon()
{
    QList<TIconPicture> pictures;
    // One normal picture per listed side, each read only when the icon first needs one.
    for (int side : kProgramIconSizes) {
        pictures.append(
            {ProgramIconFileName(side), QIcon::Normal, QSize(side, side), [side] { return DrawProgramIcon(side); }});
    }
    return PictureIcon(std::move(pictures));
}

// Draws every picture under its resource file name, so the images stand for exactly what the
// loaders look up.
QList<TGlyphPicture> DrawAllGlyphPictures()
{
    QList<TGlyphPicture> all;
    // Counts through each enum range, so the glyphs from gOpen to gAbout and the tool glyphs from
    // tgRecord to tgMonitor must be numbered without gaps.
    for (int g = gOpen; g <= gAbout; ++g) {
        for (bool enabled : {true, false})
            all.append({GlyphFileName(TGlyph(g), enabled), DrawGlyph(TGlyph(g), enabled).toImage()});
    }
    for (int g = tgRecord; g <= tgMonitor; ++g) {
        for (bool enabled : {true, false})
            all.append({ToolGlyphFileName(TToolGlyph(g), enabled), DrawToolGlyph(TToolGlyph(g), enabled).toImage()});
    }
    all.append({QStringLiteral("logo.png"), DrawLogo(kLogoSize).toImage()});
    for (int side : kProgramIconSizes)
        all.append({ProgramIconFileName(side), DrawProgramIcon(side).toImage()});
    return all;
}
