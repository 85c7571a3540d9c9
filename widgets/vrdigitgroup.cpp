// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrdigitgroup.h"

#include "vraccessible.h"
#include "vrnumberformat.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// Digits 0 to 9 as seven-segment masks, indexed by the digit's value.
const unsigned kDigitSegments[10] = {
    // a b c d e f g as bits 0..6
    0b0111111, // 0: a b c d e f
    0b0000110, // 1: b c
    0b1011011, // 2: a b d e g
    0b1001111, // 3: a b c d g
    0b1100110, // 4: b c f g
    0b1101101, // 5: a c d f g
    0b1111101, // 6: a c d e f g
    0b0000111, // 7: a b c
    0b1111111, // 8
    0b1101111, // 9: a b c d f g
};

} // namespace

QString DigitGroupText(double value, int digits, int decimals, bool leadingZero)
{
    // Out-of-range arguments are clamped rather than rejected, and at least one digit place is
    // always kept in front of the point.
    digits = std::clamp(digits, 1, TVrDigitGroup::MaxDigits);
    decimals = std::clamp(decimals, 0, digits - 1);
    const int pointAt = digits - decimals;
    auto withPoint = [&](QString places) {
        if (decimals > 0)
            places.insert(pointAt, QLatin1Char('.'));
        return places;
    };
    // Shown when the value is not finite or does not fit. Example: digits 4, decimals 1 gives
    // "---.-".
    const QString dashes = withPoint(QString(digits, QLatin1Char('-')));
    if (!std::isfinite(value))
        return dashes;

    // Worked example: value 16.52, digits 5, decimals 2. The digits are 1652, so length is 4;
    // there are 5 places, so it fits. With leading zeros this gives "01652", and the point at
    // index 3 makes "016.52". A value of 1234.5 with digits 4 and decimals 1 has length 5 > 4 and
    // gives dashes.
    const VrNumber::TDecimal d = VrNumber::RoundDecimal(value, decimals);
    // The number of digits of the value in units of the last decimal shown.
    const int length = d.IsZero() ? 0 : d.exp + decimals;
    // A minus sign takes one place from the digits.
    const int places = d.negative ? digits - 1 : digits;
    if (places <= 0 || length > places)
        return dashes;

    QString number = d.IntegerDigits() + d.FractionDigits(decimals);
    if (leadingZero) {
        // With leading zeros the sign goes before the zeros. Without them it sits against the
        // number and spaces pad on the left; for example -3.5 with digits 4 and decimals 1 gives "
        // -3.5".
        number = number.rightJustified(places, QLatin1Char('0'));
        if (d.negative)
            number.prepend(QLatin1Char('-'));
    } else {
        if (d.negative)
            number.prepend(QLatin1Char('-'));
        number = number.rightJustified(digits, QLatin1Char(' '));
    }
    return withPoint(number);
}

unsigned DigitSegments(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return kDigitSegments[c.unicode() - '0'];
    // A minus lights only the middle segment; any other character, such as the padding space,
    // gives a blank cell.
    if (c == QLatin1Char('-'))
        return 1u << sgG;
    return 0;
}

QVector<TDigitCell> DigitCells(const QString& text)
{
    QVector<TDigitCell> cells;
    for (const QChar c : text) {
        // A point does not take a cell of its own; it marks the cell before it. A leading point
        // gets an empty cell to sit on. Example: "016.52" gives 5 cells, with the point on the
        // cell showing 6.
        if (c == QLatin1Char('.')) {
            if (cells.isEmpty())
                cells.append(TDigitCell{});
            cells.last().point = true;
        } else {
            cells.append(TDigitCell{DigitSegments(c), false});
        }
    }
    return cells;
}

TDigitGroupLayout DigitGroupLayout(QSize size, int digits)
{
    TDigitGroupLayout l;
    // A digit count below 1 is treated as 1, and negative sizes as 0, so the divisions below never
    // divide by zero.
    l.digits = std::max(digits, 1);
    const double w = std::max(size.width(), 0);
    const double h = std::max(size.height(), 0);
    // Example for a 100 x 40 group of 5 digits: each cell is 20 wide. The top is 2.4 and the
    // height 35.2. The thickness is min(3.872, 3.2) = 3.2. The left margin is 1.4, and room = 20 -
    // 1.4 - 2.112 - 5.336 = 11.152, which is the width, since it is less than 17.6.
    l.cellWidth = w / l.digits;
    // The digit box: as tall as the cell allows with a small margin, about
    // half as wide as tall, but never wider than the cell leaves beside the
    // lean and the point.
    l.top = h * 0.06;
    l.height = h * 0.88;
    l.slant = 0.06;
    l.thickness = std::min(l.height * 0.11, l.cellWidth * 0.16);
    l.gap = l.thickness * 0.12;
    l.pointSize = l.thickness * 1.15;
    l.left = l.cellWidth * 0.07;
    // The point needs 1.45 point sizes: its own size plus the 0.45 offset that Point() puts before
    // it.
    const double room = l.cellWidth - l.left - l.slant * l.height - l.pointSize * 1.45;
    l.width = std::max(0.0, std::min(l.height * 0.5, room));
    return l;
}

QPointF TDigitGroupLayout::Lean(double x, double y) const
{
    // Shears a point to the right by slant times its height above the digit's bottom. The bottom
    // line stays put, and the top moves right by slant × height (2.112 px for a height of 35.2).
    return QPointF(x + slant * (top + height - y), y);
}

QPolygonF TDigitGroupLayout::Segment(int cell, TSegment segment) const
{
    const double L = cell * cellWidth + left;
    const double T = top;
    const double R = L + width;
    const double B = T + height;
    const double t2 = thickness / 2;
    // Centre lines: horizontal segments run between the vertical ones'
    // centre lines and the other way round, so the ends meet in mitres.
    const double xl = L + t2;
    const double xr = R - t2;
    const double yt = T + t2;
    const double ym = (T + B) / 2;
    const double yb = B - t2;

    auto horizontal = [&](double y) {
        const double x1 = xl + gap;
        const double x2 = xr - gap;
        // A six-corner bar with pointed ends on its centre line. Its long sides lie half a
        // thickness above and below, and each end is pulled in by gap so neighbouring segments do
        // not touch.
        return QPolygonF({Lean(x1, y), Lean(x1 + t2, y - t2), Lean(x2 - t2, y - t2), Lean(x2, y),
                          Lean(x2 - t2, y + t2), Lean(x1 + t2, y + t2)});
    };
    auto vertical = [&](double x, double y1, double y2) {
        y1 += gap;
        y2 -= gap;
        return QPolygonF({Lean(x, y1), Lean(x + t2, y1 + t2), Lean(x + t2, y2 - t2), Lean(x, y2),
                          Lean(x - t2, y2 - t2), Lean(x - t2, y1 + t2)});
    };
    switch (segment) {
    case sgA: return horizontal(yt);
    case sgB: return vertical(xr, yt, ym);
    case sgC: return vertical(xr, ym, yb);
    case sgD: return horizontal(yb);
    case sgE: return vertical(xl, ym, yb);
    case sgF: return vertical(xl, yt, ym);
    case sgG: return horizontal(ym);
    case SegmentCount: break;
    }
    // Reached only for SegmentCount, which is not a real segment; it gives an empty polygon.
    return {};
}

QPointF TDigitGroupLayout::SegmentCentre(int cell, TSegment segment) const
{
    const QPolygonF poly = Segment(cell, segment);
    if (poly.isEmpty())
        return {};
    // The centre of the leaned segment's bounding box; the default point for a non-segment.
    return poly.boundingRect().center();
}

QRectF TDigitGroupLayout::Point(int cell) const
{
    // The point sits after the digit box's right edge, gapped by 0.45 of its size, with its bottom
    // on the digit's baseline.
    const double R = cell * cellWidth + left + width;
    const double B = top + height;
    const double x = R + pointSize * 0.45;
    return QRectF(x, B - pointSize, pointSize, pointSize);
}

namespace {

bool SameDouble(double a, double b)
{
    // Treats two NaNs as equal, so setting NaN again does not redraw the dashes.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

TVrDigitGroup::TVrDigitGroup(QWidget* parent)
    : TVrGraphicImageControl(parent)
    , FLitColor(VrRGB(0, 0, 255))
    , FUnlitColor(VrRGB(133, 152, 124))
{
    InstallVrAccessible();
    SetColor(VrRGB(133, 152, 124));
    // Transparent, so only the segments are drawn over whatever lies behind.
    SetTransparent(true);
    FText = DigitGroupText(FValue, FDigits, FDecimals, FLeadingZero);
}

void TVrDigitGroup::Refresh()
{
    const QString text = DigitGroupText(FValue, FDigits, FDecimals, FLeadingZero);
    // An unchanged text repaints nothing; a changed one repaints only the cells that differ.
    if (text == FText)
        return;
    const QString before = FText;
    FText = text;
    RepaintChangedCells(before, text);
}

void TVrDigitGroup::RepaintChangedCells(const QString& before, const QString& after)
{
    const QVector<TDigitCell> a = DigitCells(before);
    const QVector<TDigitCell> b = DigitCells(after);
    const TDigitGroupLayout layout = DigitGroupLayout(size(), FDigits);
    QRegion area;
    // Cells missing from a shorter text count as blank.
    for (int i = 0; i < FDigits; ++i) {
        const TDigitCell none;
        const TDigitCell& x = i < a.size() ? a[i] : none;
        const TDigitCell& y = i < b.size() ? b[i] : none;
        if (x == y)
            continue;
        // Only the segments and the point switched on or off change (lit
        // to unlit colour, or to nothing): the box around them, with a
        // margin for the smoothed edges (one box a cell keeps the pieces
        // the screen is sent few).
        const unsigned switched = x.segments ^ y.segments;
        QRect cell;
        for (int s = 0; s < SegmentCount; ++s)
            if (switched & (1u << s))
                cell |= layout.Segment(i, TSegment(s)).boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
        if (x.point != y.point)
            cell |= layout.Point(i).toAlignedRect().adjusted(-2, -2, 2, 2);
        area += cell;
    }
    // Every cell compared equal, so there is no part to place and the whole widget is repainted.
    if (area.isEmpty())
        area = rect(); // nothing to place: repaint all
    RequestRepaint(area);
}

bool TVrDigitGroup::BuildPictures()
{
    TPictures& pictures = FPictures;
    // The cache key. The unlit colour matters only while unlit segments are drawn. A hit returns
    // the earlier verdict, including a failed build.
    if (pictures.built && pictures.size == size() && pictures.digits == FDigits && pictures.litColor == FLitColor
        && pictures.onlyLit == FOnlyLitSegments && (FOnlyLitSegments || pictures.unlitColor == FUnlitColor)
        && pictures.backdrop == Backdrop())
        return pictures.usable;
    pictures = TPictures{};
    pictures.backdrop = Backdrop();
    pictures.size = size();
    pictures.digits = FDigits;
    pictures.litColor = FLitColor;
    pictures.unlitColor = FUnlitColor;
    pictures.onlyLit = FOnlyLitSegments;
    // Marked built before any early return, so an empty size or a failed check below is remembered
    // as unusable until the key changes.
    pictures.built = true;
    if (size().isEmpty())
        return false;

    // Each outline is filled alone, where a whole paint fills it (in an
    // image of the group's size), as Paint() fills it: smoothed, no pen.
    const TDigitGroupLayout layout = DigitGroupLayout(size(), FDigits);
    QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setPen(Qt::NoPen);
    const auto draw = [&](const QPainterPath& path, const QRect& box, const QColor& color) {
        // Each shape starts from a cleared box, filled without smoothing in Source mode, so that
        // pixels left by the previous shape do not mix into this picture.
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(box, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(box);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, color);
        return scratch.copy(box);
    };
    pictures.shapes.resize(FDigits * ShapesPerCell);
    for (int cell = 0; cell < FDigits; ++cell) {
        for (int shape = 0; shape < ShapesPerCell; ++shape) {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            QRectF bounds;
            if (shape < SegmentCount) {
                const QPolygonF outline = layout.Segment(cell, TSegment(shape));
                path.addPolygon(outline);
                path.closeSubpath();
                bounds = outline.boundingRect();
            } else {
                bounds = layout.Point(cell);
                path.addEllipse(bounds);
            }
            TPicture& picture = pictures.shapes[cell * ShapesPerCell + shape];
            // A 3 px margin keeps the smoothed edge inside the picture, and clipping to the widget
            // can leave a box empty, so no picture is made.
            picture.box = bounds.toAlignedRect().adjusted(-3, -3, 3, 3) & rect();
            if (picture.box.isEmpty())
                continue;
            picture.lit = draw(path, picture.box, VrColor(FLitColor));
            if (!FOnlyLitSegments)
                picture.unlit = draw(path, picture.box, VrColor(FUnlitColor));
        }
    }
    painter.end();

    // The pictures stand in for one fill of all outlines only where no
    // pixel is touched by two of them.
    for (int i = 0; i < pictures.shapes.size(); ++i) {
        for (int j = i + 1; j < pictures.shapes.size(); ++j) {
            const TPicture& p = pictures.shapes[i];
            const TPicture& q = pictures.shapes[j];
            const QRect common = p.box & q.box;
            // Compares the lit pictures pixel by pixel where their boxes meet. Any pixel covered
            // by both makes the build unusable, and paintEvent then falls back to the base class
            // paint.
            if (common.isEmpty() || p.lit.isNull() || q.lit.isNull())
                continue;
            for (int y = common.top(); y <= common.bottom(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(p.lit.constScanLine(y - p.box.top()));
                const auto* b = reinterpret_cast<const QRgb*>(q.lit.constScanLine(y - q.box.top()));
                for (int x = common.left(); x <= common.right(); ++x)
                    if (qAlpha(a[x - p.box.left()]) != 0 && qAlpha(b[x - q.box.left()]) != 0)
                        return false;
            }
        }
    }

    pictures.cellBoxes.resize(FDigits);
    for (int cell = 0; cell < FDigits; ++cell) {
        QRect box;
        for (int shape = 0; shape < ShapesPerCell; ++shape)
            box |= pictures.shapes[cell * ShapesPerCell + shape].box;
        // A cell is composed alone: no other cell may reach into its box.
        if (pictures.cells.intersects(box))
            return false;
        pictures.cellBoxes[cell] = box;
        pictures.cells += box;
    }
    pictures.usable = true;
    return true;
}

void TVrDigitGroup::paintEvent(QPaintEvent* event)
{
    // The picture path is used only for a transparent widget with a backdrop whose pictures could
    // be built; otherwise the off-screen image path draws it.
    if (!Transparent() || !Backdrop().isValid() || !BuildPictures()) {
        TVrGraphicImageControl::paintEvent(event);
        return;
    }
    if (FPictures.cellsText != FText || FPictures.digitCells.isEmpty()) {
        FPictures.digitCells = DigitCells(FText);
        FPictures.cellsText = FText;
    }
    // What a whole paint gives: the backdrop, and over it each segment's
    // picture, lit or unlit (where no picture is drawn, the backdrop shows);
    // each cell as composed for the digit it shows.
    QPainter screen(this);
    const QColor& backdrop = FPictures.backdrop;
    const int cells = std::min(int(FPictures.digitCells.size()), FPictures.digits);
    for (const QRect& area : event->region() & rect()) {
        // Outside every cell box no shape is drawn, so only the backdrop shows there.
        for (const QRect& r : QRegion(area) - FPictures.cells)
            screen.fillRect(r, backdrop);
        for (int cell = 0; cell < FPictures.digits; ++cell) {
            const QRect& box = FPictures.cellBoxes[cell];
            const QRect part = box & area;
            if (part.isEmpty())
                continue;
            // Cells beyond the text's length are shown blank.
            const QImage& image = Composed(cell, cell < cells ? FPictures.digitCells[cell] : TDigitCell{});
            // In bands low enough that the copy stays on this thread (a tall
            // one is handed to Qt's worker threads, which costs more than it
            // saves here).
            for (int y = part.top(); y <= part.bottom(); y += CopyBand) {
                const QRect band(part.left(), y, part.width(), std::min(CopyBand, part.bottom() + 1 - y));
                screen.drawImage(band.topLeft(), image, band.translated(-box.topLeft()));
            }
        }
    }
}

const QImage& TVrDigitGroup::Composed(int cell, const TDigitCell& digit)
{
    TPictures& pictures = FPictures;
    // A use counter that serves as the clock of a least-recently-used cache of composed cell
    // images.
    ++pictures.uses;
    TComposed* slot = nullptr;
    for (TComposed& c : pictures.composed) {
        if (c.cell == cell && c.digit == digit) {
            c.used = pictures.uses;
            return c.image;
        }
        // While looking for a match, remembers the least recently used entry as the one to
        // overwrite.
        if (!slot || c.used < slot->used)
            slot = &c;
    }
    // The cache grows up to MaxComposed entries; once full, the least recently used image is
    // rebuilt in place. The returned reference should be used before the next call.
    if (pictures.composed.size() < MaxComposed) {
        pictures.composed.append(TComposed{});
        slot = &pictures.composed.last();
    }
    const QRect& box = pictures.cellBoxes[cell];
    slot->cell = cell;
    slot->digit = digit;
    slot->used = pictures.uses;
    slot->image = QImage(box.size(), QImage::Format_RGB32);
    // Filled with the backdrop and then drawn over, so pixels left without a picture (unlit shapes
    // when only lit segments are shown) show the backdrop.
    slot->image.fill(pictures.backdrop);
    QPainter p(&slot->image);
    for (int shape = 0; shape < ShapesPerCell; ++shape) {
        const TPicture& picture = pictures.shapes[cell * ShapesPerCell + shape];
        const bool lit = shape < SegmentCount ? (digit.segments & (1u << shape)) != 0 : digit.point;
        const QImage& image = lit ? picture.lit : picture.unlit;
        if (!image.isNull())
            p.drawImage(picture.box.topLeft() - box.topLeft(), image);
    }
    return slot->image;
}

void TVrDigitGroup::resizeEvent(QResizeEvent* event)
{
    // Forces BuildShapes to rebuild the paths at the new size.
    FShapes.valid = false;
    TVrGraphicImageControl::resizeEvent(event);
}

void TVrDigitGroup::BuildShapes()
{
    // Rebuilt only when the size, the digit count or the text changes. Colours are not part of the
    // key, because the paths do not depend on them.
    if (FShapes.valid && FShapes.size == size() && FShapes.digits == FDigits && FShapes.text == FText)
        return;
    const TDigitGroupLayout layout = DigitGroupLayout(size(), FDigits);
    const QVector<TDigitCell> cells = DigitCells(FText);
    FShapes.lit.clear();
    FShapes.unlit.clear();
    FShapes.boxes.clear();
    // Only as many cells as the text has, up to FDigits, get paths.
    for (int i = 0; i < cells.size() && i < FDigits; ++i) {
        QPainterPath lit;
        QPainterPath unlit;
        lit.setFillRule(Qt::WindingFill);
        unlit.setFillRule(Qt::WindingFill);
        QRectF box = layout.Point(i);
        for (int s = 0; s < SegmentCount; ++s) {
            const QPolygonF outline = layout.Segment(i, TSegment(s));
            // Each segment goes into the lit or the unlit path of its cell, so each cell is filled
            // with at most two fills.
            QPainterPath& path = (cells[i].segments & (1u << s)) ? lit : unlit;
            path.addPolygon(outline);
            path.closeSubpath();
            box |= outline.boundingRect();
        }
        (cells[i].point ? lit : unlit).addEllipse(layout.Point(i));
        FShapes.lit.append(lit);
        FShapes.unlit.append(unlit);
        // The cell's box grows by 2 px to cover the smoothed edges; Paint() uses it to skip cells
        // outside the paint area.
        FShapes.boxes.append(box.toAlignedRect().adjusted(-2, -2, 2, 2));
    }
    FShapes.size = size();
    FShapes.digits = FDigits;
    FShapes.text = FText;
    FShapes.valid = true;
}

void TVrDigitGroup::SetValue(double value)
{
    if (SameDouble(value, FValue))
        return;
    FValue = value;
    // Refresh repaints only when the shown text changes, but the accessibility notice is sent for
    // every new value.
    Refresh();
    VrAccessibleValueChanged(this);
}

QString TVrDigitGroup::AccessibleValue() const
{
    // 016.52 on the digits is "16.52 mm" to a screen reader.
    const QString number = DigitGroupText(FValue, FDigits, FDecimals, false).trimmed();
    return FUnit.isEmpty() ? number : number + QLatin1Char(' ') + FUnit;
}

void TVrDigitGroup::SetDigits(int digits)
{
    digits = std::clamp(digits, 1, MaxDigits);
    if (digits == FDigits)
        return;
    FDigits = digits;
    // The cells change width even where the text would read the same.
    FText = DigitGroupText(FValue, FDigits, FDecimals, FLeadingZero);
    // Because the layout of every cell moves, the whole widget is repainted instead of only the
    // changed cells.
    RequestRepaint();
}

void TVrDigitGroup::SetDecimals(int decimals)
{
    // Only the lower bound is enforced here; DigitGroupText limits the number shown to digits - 1.
    decimals = std::max(decimals, 0);
    if (decimals == FDecimals)
        return;
    FDecimals = decimals;
    Refresh();
}

void TVrDigitGroup::SetLeadingZero(bool on)
{
    if (on == FLeadingZero)
        return;
    FLeadingZero = on;
    Refresh();
}

void TVrDigitGroup::SetLitColor(TColor color)
{
    if (color == FLitColor)
        return;
    FLitColor = color;
    RequestRepaint();
}

void TVrDigitGroup::SetUnlitColor(TColor color)
{
    if (color == FUnlitColor)
        return;
    FUnlitColor = color;
    // While only lit segments are drawn, the unlit colour is not used, so no repaint is needed.
    if (!FOnlyLitSegments)
        RequestRepaint();
}

void TVrDigitGroup::SetOnlyLitSegments(bool on)
{
    if (on == FOnlyLitSegments)
        return;
    FOnlyLitSegments = on;
    RequestRepaint();
}

void TVrDigitGroup::Paint()
{
    QPainter& p = *DestCanvas();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    BuildShapes();
    const QRect area = PaintArea();
    const int cells = int(FShapes.boxes.size());
    // Unlit shapes are filled first so that lit ones are drawn over them where smoothed edges
    // meet.
    if (!FOnlyLitSegments) {
        for (int i = 0; i < cells; ++i)
            if (FShapes.boxes[i].intersects(area))
                p.fillPath(FShapes.unlit[i], VrColor(FUnlitColor));
    }
    for (int i = 0; i < cells; ++i)
        if (FShapes.boxes[i].intersects(area))
            p.fillPath(FShapes.lit[i], VrColor(FLitColor));
}
