#include "vrLineMeter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace LineMeter {

namespace {

// Brings a coordinate computed in 64 bits back into the pixel range.
int Narrow(qint64 v)
{
    return int(std::clamp<qint64>(v, -kCoordLimit, kCoordLimit));
}

bool IsVertical(const TLineMeterLayout& layout)
{
    return layout.Direction == voVertical;
}

// The side sign: -1 for voAfter, +1 for voBefore.
int Side(const TLineMeterLayout& layout)
{
    return layout.Position == voAfter ? -1 : 1;
}

// The axis position of the markers (cx on a vertical meter, cy on a
// horizontal one) and the coordinate along the scale of a marker at p.
struct TMarkerPoint {
    int axis;
    int along;
};

TMarkerPoint MarkerPoint(const TLineMeterLayout& layout, const TMeterRect& r, int p)
{
    const qint64 hm = layout.HeightMin;
    if (IsVertical(layout)) {
        const qint64 cx = layout.Position == voAfter ? qint64(r.meterLeft) + hm : qint64(r.meterLeft);
        const qint64 y = qint64(r.meterTop) + r.meterHeight + layout.Offset - p;
        return {Narrow(cx), Narrow(y)};
    }
    const qint64 cy = layout.Position == voAfter ? qint64(r.meterTop) + hm : qint64(r.meterTop);
    return {Narrow(cy), p};
}

} // namespace

int CalcPosition(int high, int low, bool linear, double Max, double Min, double v)
{
    if (Max == Min)
        return 0;
    if (v > Max)
        return high;
    if (v < Min)
        return low;
    const double span = double(high) - double(low);
    double p;
    if (linear) {
        p = low + span * (v - Min) / (Max - Min);
    } else {
        const auto L = [](double x) { return x == 0 ? 5e-200 : std::log10(x); };
        p = low + span * (L(v) - L(Min)) / (L(Max) - L(Min));
    }
    if (std::isnan(p))
        return low;
    p = std::nearbyint(p); // the default rounding mode: to nearest, ties to even
    return int(std::clamp(p, -double(kCoordLimit), double(kCoordLimit)));
}

TMeterRect CalcMeterRect(const TLineMeterLayout& layout)
{
    const qint64 W = layout.Width;
    const qint64 H = layout.Height;
    const qint64 offset = layout.Offset;
    const qint64 hm = layout.HeightMin;
    TMeterRect r;
    if (IsVertical(layout)) {
        r.meterTop = Narrow(offset);
        r.meterHeight = Narrow(H - 2 * offset);
        r.meterWidth = Narrow(hm);
        r.meterLeft = Narrow(layout.Position == voAfter ? W / 2 - hm : W / 2);
    } else {
        r.meterLeft = Narrow(offset);
        r.meterWidth = Narrow(W - 2 * offset);
        r.meterHeight = Narrow(hm);
        r.meterTop = Narrow(layout.Position == voAfter ? H / 2 - hm : H / 2);
    }
    return r;
}

int ValueToPosition(const TLineMeterLayout& layout, const TMeterRect& r, double v)
{
    int low;
    int high;
    if (IsVertical(layout)) {
        low = r.meterTop;
        high = Narrow(qint64(r.meterTop) + r.meterHeight);
    } else {
        low = r.meterLeft;
        high = Narrow(qint64(r.meterLeft) + r.meterWidth);
    }
    return CalcPosition(high, low, layout.Linear, layout.Max, layout.Min, v);
}

int ScreenPos(const TLineMeterLayout& layout, const TMeterRect& r, double v)
{
    const int p = ValueToPosition(layout, r, v);
    if (IsVertical(layout))
        return Narrow(qint64(r.meterTop) + r.meterHeight + layout.Offset - p);
    return p;
}

int Axis(const TLineMeterLayout& layout)
{
    return IsVertical(layout) ? layout.Width / 2 : layout.Height / 2;
}

int TickCount(double Max, double Min, double step)
{
    const double q = (Max - Min) / step;
    if (!std::isfinite(q))
        return 0;
    const double n = std::trunc(q) - 1;
    if (n < 1 || n > kMaxTicks)
        return 0;
    return int(n);
}

TVrRect RegionRect(const TLineMeterLayout& layout, const TMeterRect& r, double fromValue, double toValue)
{
    TVrRect rect;
    if (IsVertical(layout)) {
        rect.Left = r.meterLeft;
        rect.Right = Narrow(qint64(r.meterLeft) + r.meterWidth);
        rect.Top = ScreenPos(layout, r, fromValue);
        rect.Bottom = ScreenPos(layout, r, toValue);
    } else {
        rect.Left = ScreenPos(layout, r, fromValue);
        rect.Right = ScreenPos(layout, r, toValue);
        rect.Top = r.meterTop;
        rect.Bottom = Narrow(qint64(r.meterTop) + r.meterHeight);
    }
    if (rect.Left > rect.Right)
        std::swap(rect.Left, rect.Right);
    if (rect.Top > rect.Bottom)
        std::swap(rect.Top, rect.Bottom);
    return rect;
}

TVrRect LabelRect(const TLineMeterLayout& layout, TLabelKind kind, int p, QSize text)
{
    const qint64 W = layout.Width;
    const qint64 H = layout.Height;
    const qint64 offset = layout.Offset;
    const qint64 HM = layout.HeightMax;
    const qint64 TW = text.width();
    const qint64 TH = text.height();
    TVrRect r{0, 0, layout.Width, layout.Height};
    if (IsVertical(layout)) {
        qint64 top = 0;
        switch (kind) {
        case TLabelKind::Min:
            top = (H - offset) + TH / 2 - TH;
            break;
        case TLabelKind::Max:
            top = offset - TH / 2;
            break;
        case TLabelKind::Step:
            top = (H - p) - TH / 2;
            break;
        }
        r.Top = Narrow(top);
        r.Bottom = Narrow(top + TH);
        r.Left = Narrow(layout.Position == voAfter ? W / 2 - HM - TW : W / 2 + HM);
    } else {
        qint64 left = 0;
        switch (kind) {
        case TLabelKind::Min:
            left = offset - TW / 2;
            break;
        case TLabelKind::Max:
            left = W - offset - TW / 2;
            break;
        case TLabelKind::Step:
            left = p - TW / 2;
            break;
        }
        r.Left = Narrow(left);
        if (layout.Position == voAfter) {
            r.Bottom = Narrow(H / 2 - HM);
            r.Top = Narrow(H / 2 - HM - TH);
        } else {
            r.Top = Narrow(H / 2 + HM);
            r.Bottom = Narrow(H / 2 + HM + TH);
        }
    }
    return r;
}

TVrRect CaptionRect(const TLineMeterLayout& layout, QSize text)
{
    TVrRect r{0, 0, layout.Width, layout.Height};
    r.Left = layout.Width / 2 - text.width() / 2;
    r.Top = 0;
    r.Bottom = text.height();
    return r;
}

std::vector<QLine> ScaleLines(const TLineMeterLayout& layout, const TMeterRect& rect,
                              double step, double smallStep)
{
    const int nS = TickCount(layout.Max, layout.Min, smallStep);
    const int nB = TickCount(layout.Max, layout.Min, step);
    std::vector<QLine> lines;
    lines.reserve(std::size_t(3) + std::size_t(nS) + std::size_t(nB));

    const qint64 c = Axis(layout);
    const qint64 s = Side(layout);
    const qint64 offset = layout.Offset;
    const int HM = Narrow(c + s * layout.HeightMax);
    const int hm = Narrow(c + s * layout.HeightMin);
    const int C = Narrow(c);
    const bool vertical = IsVertical(layout);
    // A line from the axis to the tick end `end`, at `at` along the scale.
    const auto tick = [&](int at, int end) {
        lines.push_back(vertical ? QLine(C, at, end, at) : QLine(at, C, at, end));
    };
    const int first = Narrow(vertical ? qint64(layout.Height) - offset : offset);
    const int last = Narrow(vertical ? offset : qint64(layout.Width) - offset);

    lines.push_back(vertical ? QLine(C, last, C, first) : QLine(first, C, last, C));
    tick(first, HM);
    for (int i = 1; i <= nS; ++i)
        tick(ScreenPos(layout, rect, i * smallStep + layout.Min), hm);
    for (int i = 1; i <= nB; ++i)
        tick(ScreenPos(layout, rect, i * step + layout.Min), HM);
    tick(last, HM);
    return lines;
}

QLine LineMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p)
{
    const TMarkerPoint m = MarkerPoint(layout, rect, p);
    const int a = Narrow(qint64(m.axis) - layout.HeightMin);
    const int b = Narrow(qint64(m.axis) + layout.HeightMin);
    if (IsVertical(layout))
        return QLine(a, m.along, b, m.along);
    return QLine(m.along, a, m.along, b);
}

QPolygon TriangleMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p)
{
    const TMarkerPoint m = MarkerPoint(layout, rect, p);
    // apex on the tick side of the bar, base hm beyond the axis on the other
    const qint64 s = Side(layout);
    const int apex = Narrow(m.axis + s * layout.HeightMin);
    const int base = Narrow(m.axis - s * layout.HeightMin);
    const int t = m.along;
    QPolygon triangle(3);
    if (IsVertical(layout)) {
        triangle.setPoint(0, apex, t);
        triangle.setPoint(1, base, t - 5);
        triangle.setPoint(2, base, t + 5);
    } else {
        triangle.setPoint(0, t, apex);
        triangle.setPoint(1, t - 5, base);
        triangle.setPoint(2, t + 5, base);
    }
    return triangle;
}

TBitmapPlacement BitmapMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p, QSize bitmap)
{
    const TMarkerPoint m = MarkerPoint(layout, rect, p);
    const qint64 hm = layout.HeightMin;
    const int bw = bitmap.width();
    const int bh = bitmap.height();
    const bool after = layout.Position == voAfter;
    if (IsVertical(layout)) {
        const int y = Narrow(qint64(m.along) - bh / 2);
        if (after)
            return {Narrow(m.axis + hm), y, -bw, bh};
        return {Narrow(m.axis - hm), y, bw, bh};
    }
    const int x = Narrow(qint64(m.along) - bw / 2);
    if (after)
        return {x, Narrow(m.axis + hm), bw, -bh};
    return {x, Narrow(m.axis - hm), bw, bh};
}

namespace {

// A finite non-zero number as decimal digits: |v| = 0.digits * 10^exp,
// digits without leading or trailing zeros (empty for zero).
struct TDecimal {
    bool negative = false;
    std::string digits;
    int exp = 0;
};

void TrimZeros(TDecimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

TDecimal ToDecimal(double v)
{
    // 15 significant digits: what a double holds reliably, so that 0.15 or
    // 2.675 round as written.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    TDecimal d;
    const char* s = buf;
    if (*s == '-') {
        d.negative = true;
        ++s;
    }
    for (; *s && *s != 'e'; ++s) {
        if (*s >= '0' && *s <= '9')
            d.digits.push_back(*s);
    }
    const int e10 = (*s == 'e') ? std::atoi(s + 1) : 0;
    d.exp = e10 + 1;
    TrimZeros(d);
    if (d.digits.empty())
        d.exp = 0;
    return d;
}

// Rounds to n significant digits, half away from zero.
void RoundTo(TDecimal& d, int n)
{
    if (n < 0 || d.digits.empty()) {
        d.digits.clear();
        return;
    }
    if (std::size_t(n) >= d.digits.size())
        return;
    const bool up = d.digits[std::size_t(n)] >= '5';
    d.digits.resize(std::size_t(n));
    if (up) {
        int i = n - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9') {
            d.digits[std::size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[std::size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    TrimZeros(d);
}

constexpr int kPrecision = 8;

} // namespace

QString FormatNumber(double v, int decimals, const QLocale& locale)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    decimals = std::clamp(decimals, 0, 18);
    const QString separator = locale.decimalPoint();

    TDecimal d = ToDecimal(v);
    RoundTo(d, std::min(kPrecision, d.exp + decimals));

    QString out;
    if (d.digits.empty()) {
        out = QStringLiteral("0");
        if (decimals > 0)
            out += separator + QString(decimals, QLatin1Char('0'));
        return out;
    }
    if (d.negative)
        out += QLatin1Char('-');
    if (d.exp > kPrecision) {
        // more integer digits than the precision: scientific notation
        out += QLatin1Char(d.digits[0]);
        if (d.digits.size() > 1)
            out += separator + QString::fromLatin1(d.digits.data() + 1, qsizetype(d.digits.size() - 1));
        out += QLatin1Char('E') + QString::number(d.exp - 1);
        return out;
    }
    const auto digitAt = [&](int i) {
        return (i >= 0 && std::size_t(i) < d.digits.size()) ? QLatin1Char(d.digits[std::size_t(i)]) : QLatin1Char('0');
    };
    if (d.exp <= 0) {
        out += QLatin1Char('0');
    } else {
        for (int i = 0; i < d.exp; ++i)
            out += digitAt(i);
    }
    if (decimals > 0) {
        out += separator;
        for (int k = 0; k < decimals; ++k)
            out += digitAt(d.exp + k);
    }
    return out;
}

namespace {

// Puts text into a pattern taking one string argument. False when the
// pattern does not take exactly that.
bool ApplyPattern(const QString& pattern, const QString& text, QString& out)
{
    constexpr int kMaxWidth = 1000;
    out.clear();
    int uses = 0;
    int nextArgument = 0;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = pattern[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        if (++i >= n)
            return false;
        if (pattern[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // %[index:][-][width][.precision]s
        const auto number = [&](int& value) {
            bool any = false;
            value = 0;
            while (i < n && pattern[i].isDigit() && pattern[i].unicode() < 128) {
                value = std::min(value * 10 + (pattern[i].unicode() - '0'), kMaxWidth + 1);
                any = true;
                ++i;
            }
            return any;
        };
        int argument = nextArgument;
        int value = 0;
        const qsizetype start = i;
        if (number(value) && i < n && pattern[i] == QLatin1Char(':'))
            argument = value, ++i;
        else
            i = start;
        bool left = false;
        if (i < n && pattern[i] == QLatin1Char('-'))
            left = true, ++i;
        int width = 0;
        number(width);
        int precision = -1;
        if (i < n && pattern[i] == QLatin1Char('.')) {
            ++i;
            if (!number(precision))
                return false;
        }
        if (i >= n || pattern[i].toLower() != QLatin1Char('s') || argument != 0 || width > kMaxWidth)
            return false;
        nextArgument = argument + 1;
        ++uses;
        QString piece = precision >= 0 ? text.left(precision) : text;
        if (piece.size() < width) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return uses > 0;
}

} // namespace

QString FormatLabel(double v, int decimals, const QString& formatText, const QLocale& locale)
{
    const QString number = FormatNumber(v, decimals, locale);
    QString out;
    if (!ApplyPattern(formatText, number, out))
        return number;
    return out;
}

QImage DefaultIndicatorBitmap()
{
    static const QImage bitmap = [] {
        // "TIWRIGHT": O olive background, B blue arrowhead, top row first.
        static const char* const rows[9] = {
            "OOOOOO", "OBOOOO", "OBBOOO", "OBBBOO", "OBBBBO",
            "OBBBOO", "OBBOOO", "OBOOOO", "OOOOOO",
        };
        QImage image(6, 9, QImage::Format_RGB32);
        const QRgb olive = VrColor(clOlive).rgb();
        const QRgb blue = VrColor(clBlue).rgb();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 6; ++x)
                image.setPixel(x, y, rows[y][x] == 'B' ? blue : olive);
        return image;
    }();
    return bitmap;
}

QImage TransparentCopy(const QImage& bitmap)
{
    if (bitmap.isNull())
        return QImage();
    QImage copy = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = copy.pixel(0, copy.height() - 1);
    for (int y = 0; y < copy.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void DrawBitmap(QPainter& painter, const TBitmapPlacement& placement, const QImage& picture)
{
    if (picture.isNull() || placement.Width == 0 || placement.Height == 0)
        return;
    const bool mirrorX = placement.Width < 0;
    const bool mirrorY = placement.Height < 0;
    const QRect target(mirrorX ? placement.X + placement.Width : placement.X,
                       mirrorY ? placement.Y + placement.Height : placement.Y,
                       std::abs(placement.Width), std::abs(placement.Height));
    if (mirrorX || mirrorY)
        painter.drawImage(target, picture.mirrored(mirrorX, mirrorY));
    else
        painter.drawImage(target, picture);
}

} // namespace LineMeter

// ---------------------------------------------------------------------------
// Scale, regions, indicators

TvrLineMeterScale::TvrLineMeterScale(QObject* parent)
    : TVrPersistent(parent)
{
}

template <class T>
void TvrLineMeterScale::Store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Changed();
}

void TvrLineMeterScale::SetColor(TColor v) { Store(FColor, v); }
void TvrLineMeterScale::SetDecimals(int v) { Store(Fdecimals, v); }
void TvrLineMeterScale::SetFormatText(const QString& v) { Store(FFormatText, v); }
void TvrLineMeterScale::SetPosition(TVrPosition v) { Store(FPosition, v); }
void TvrLineMeterScale::SetOffset(int v) { Store(Foffset, v); }
void TvrLineMeterScale::SetStep(double v) { Store(FStep, v); }
void TvrLineMeterScale::SetSmallStep(double v) { Store(FSmallStep, v); }
void TvrLineMeterScale::SetHeightMax(int v) { Store(FHeightMax, v); }
void TvrLineMeterScale::SetHeightMin(int v) { Store(FHeightMin, v); }
void TvrLineMeterScale::SetVisible(bool v) { Store(FVisible, v); }

void TvrLineMeterScale::SetScaleType(TVrScaleType v)
{
    if (v == voLogarithmic && (FMax < 0 || FMin < 0))
        return;
    Store(FScaleType, v);
}

void TvrLineMeterScale::SetMax(double v)
{
    if (v < 0 && FScaleType == voLogarithmic)
        return;
    Store(FMax, v);
}

void TvrLineMeterScale::SetMin(double v)
{
    if (v < 0 && FScaleType == voLogarithmic)
        return;
    Store(FMin, v);
}

TvrRegion::TvrRegion(QObject* parent)
    : TVrPersistent(parent)
{
}

template <class T>
void TvrRegion::Store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Changed();
}

void TvrRegion::SetColor(TColor v) { Store(FColor, v); }
void TvrRegion::SetFromValue(double v) { Store(FFromValue, v); }
void TvrRegion::SetToValue(double v) { Store(FToValue, v); }
void TvrRegion::SetVisible(bool v) { Store(FVisible, v); }

TVrLiniarIndicator::TVrLiniarIndicator(QObject* parent)
    : TVrPersistent(parent)
{
    LoadDefaultBitmap();
}

template <class T>
void TVrLiniarIndicator::Store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Changed();
}

void TVrLiniarIndicator::SetValue(double v) { Store(FValue, v); }
void TVrLiniarIndicator::SetShape(TvrIndicatorShape v) { Store(FShape, v); }
void TVrLiniarIndicator::SetColor(TColor v) { Store(FColor, v); }
void TVrLiniarIndicator::SetVisible(bool v) { Store(FVisible, v); }

void TVrLiniarIndicator::SetBitmap(const QImage& bitmap)
{
    FBitmap = bitmap;
    BitmapChanged();
}

void TVrLiniarIndicator::LoadDefaultBitmap()
{
    if (FBitmap.isNull())
        FBitmap = LineMeter::DefaultIndicatorBitmap();
    FDrawnBitmap = LineMeter::TransparentCopy(FBitmap);
}

void TVrLiniarIndicator::BitmapChanged()
{
    LoadDefaultBitmap();
    Changed();
}

// ---------------------------------------------------------------------------
// The meter

TvrLineMeter::TvrLineMeter(QWidget* owner)
    : TVrGraphicImageControl(owner)
{
    // 1. The control itself: opaque, 90 x 230 at the owner's origin, silver,
    //    Arial 10 points (13 pixels at 96 dpi) in blue.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setGeometry(0, 0, 90, 230);
    SetColor(clSilver);
    SetTransparent(false);
    FShowRegions = true;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    SetFontColor(clBlue);
    FShowCaption = false;

    // 2. The scale, with its own initial values.
    FScale = std::make_unique<TvrLineMeterScale>();
    Connect(*FScale);

    // 3. A fresh instance gets a sample range.
    if (IsFreshInstance()) {
        FScale->SetMax(150);
        FScale->SetMin(50);
        FScale->SetOffset(20);
        FScale->SetStep(20);
        FScale->SetSmallStep(10);
        FScale->SetHeightMax(14);
        FScale->SetHeightMin(8);
    }

    // 4.
    FScale->FScaleType = voLinear;

    // 5. The bands.
    FRegion1 = std::make_unique<TvrRegion>();
    FRegion2 = std::make_unique<TvrRegion>();
    FRegion3 = std::make_unique<TvrRegion>();
    Connect(*FRegion1);
    Connect(*FRegion2);
    Connect(*FRegion3);
    FRegion1->FColor = clYellow;
    FRegion2->FColor = clGreen;
    FRegion3->FColor = clRed;

    // 6. The markers.
    FSetPoint = std::make_unique<TVrLiniarIndicator>();
    FPeakMin = std::make_unique<TVrLiniarIndicator>();
    FPeakMax = std::make_unique<TVrLiniarIndicator>();
    FValue = std::make_unique<TVrLiniarIndicator>();
    Connect(*FSetPoint);
    Connect(*FPeakMin);
    Connect(*FPeakMax);
    Connect(*FValue);

    // 7. A fresh instance gets sample bands and markers, set directly.
    if (IsFreshInstance()) {
        const double t = (FScale->FMax - FScale->FMin) / 3;
        FRegion1->FFromValue = FScale->FMin;
        FRegion1->FToValue = FScale->FMin + t;
        FRegion2->FFromValue = FRegion1->FToValue;
        FRegion2->FToValue = FRegion2->FFromValue + t;
        FRegion3->FFromValue = FRegion2->FToValue;
        FRegion3->FToValue = FScale->FMax;
        FDirection = voVertical;
        FSetPoint->FValue = t;
        FSetPoint->FVisible = false;
        FValue->FValue = 100;
        FValue->FVisible = true;
        FValue->FShape = voLine;
        FValue->FColor = clAqua;
        FPeakMin->FValue = 70;
        FPeakMin->FVisible = true;
        FPeakMin->FColor = clRed;
        FPeakMin->FShape = voTriangle;
        FPeakMax->FValue = 140;
        FPeakMax->FVisible = true;
        FPeakMax->FShape = voTriangle;
        FPeakMax->FColor = clYellow;
    }
    // 8. OnOutofRange starts unconnected.
}

TvrLineMeter::~TvrLineMeter()
{
    FScale.reset();
    FRegion1.reset();
    FRegion2.reset();
    FRegion3.reset();
    FSetPoint.reset();
    FPeakMin.reset();
    FPeakMax.reset();
    FValue.reset();
}

bool TvrLineMeter::IsFreshInstance() const
{
    // Without an owner the meter is a fresh instance; with one it is being
    // built by a window, which configures it afterwards.
    return parentWidget() == nullptr;
}

void TvrLineMeter::Connect(TvrLineMeterScale& scale)
{
    scale.SetOnChange([this](TVrPersistent* sender) { ScaleChanged(sender); });
}

void TvrLineMeter::Connect(TvrRegion& region)
{
    region.SetOnChange([this](TVrPersistent* sender) { RegionChanged(sender); });
}

void TvrLineMeter::Connect(TVrLiniarIndicator& indicator)
{
    indicator.SetOnChange([this](TVrPersistent* sender) { IndicatorChanged(sender); });
}

void TvrLineMeter::ScaleChanged(TVrPersistent*)
{
    RequestRepaint();
}

void TvrLineMeter::RegionChanged(TVrPersistent*)
{
    RequestRepaint();
}

void TvrLineMeter::IndicatorChanged(TVrPersistent*)
{
    if (!Loading()) {
        const double v = FValue->FValue;
        if (v > FPeakMax->FValue)
            FPeakMax->FValue = v;
        if (v < FPeakMin->FValue)
            FPeakMin->FValue = v;
        if (v > FScale->FMax || v < FScale->FMin) {
            const QPointer<TvrLineMeter> self(this);
            emit OnOutofRange(this);
            if (!self)
                return;
        }
    }
    RequestRepaint();
}

void TvrLineMeter::SetDirection(TVrDirection v)
{
    if (v == FDirection)
        return;
    if (!Loading()) {
        const QSize old = size();
        resize(old.height(), old.width());
    }
    FDirection = v;
    RequestRepaint();
}

void TvrLineMeter::SetShowRegions(bool v)
{
    if (v == FShowRegions)
        return;
    FShowRegions = v;
    RequestRepaint();
}

void TvrLineMeter::SetShowCaption(bool v)
{
    if (v == FShowCaption)
        return;
    FShowCaption = v;
    RequestRepaint();
}

void TvrLineMeter::SetScale(std::unique_ptr<TvrLineMeterScale> scale)
{
    if (!scale || scale.get() == FScale.get())
        return;
    FScale = std::move(scale);
    Connect(*FScale);
}

void TvrLineMeter::ReplaceRegion(std::unique_ptr<TvrRegion>& field, std::unique_ptr<TvrRegion> region)
{
    if (!region || region.get() == field.get())
        return;
    field = std::move(region);
    Connect(*field);
}

void TvrLineMeter::SetRegion1(std::unique_ptr<TvrRegion> region) { ReplaceRegion(FRegion1, std::move(region)); }
void TvrLineMeter::SetRegion2(std::unique_ptr<TvrRegion> region) { ReplaceRegion(FRegion2, std::move(region)); }
void TvrLineMeter::SetRegion3(std::unique_ptr<TvrRegion> region) { ReplaceRegion(FRegion3, std::move(region)); }

void TvrLineMeter::ReplaceIndicator(std::unique_ptr<TVrLiniarIndicator>& field,
                                    std::unique_ptr<TVrLiniarIndicator> indicator)
{
    if (!indicator || indicator.get() == field.get())
        return;
    field = std::move(indicator);
    Connect(*field);
    RequestRepaint();
}

void TvrLineMeter::SetSetPoint(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FSetPoint, std::move(i)); }
void TvrLineMeter::SetPeakMin(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FPeakMin, std::move(i)); }
void TvrLineMeter::SetPeakMax(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FPeakMax, std::move(i)); }
void TvrLineMeter::SetValue(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FValue, std::move(i)); }

TLineMeterLayout TvrLineMeter::Layout() const
{
    TLineMeterLayout l;
    l.Width = width();
    l.Height = height();
    l.Direction = FDirection;
    l.Position = FScale->FPosition;
    l.Offset = FScale->Foffset;
    l.HeightMax = FScale->FHeightMax;
    l.HeightMin = FScale->FHeightMin;
    l.Max = FScale->FMax;
    l.Min = FScale->FMin;
    l.Linear = FScale->FScaleType == voLinear;
    return l;
}

void TvrLineMeter::CalcMeterRect()
{
    const TMeterRect r = LineMeter::CalcMeterRect(Layout());
    meterTop = r.meterTop;
    meterLeft = r.meterLeft;
    meterHeight = r.meterHeight;
    meterWidth = r.meterWidth;
}

TMeterRect TvrLineMeter::MeterRect() const
{
    return {meterTop, meterLeft, meterHeight, meterWidth};
}

int TvrLineMeter::ValueToPosition(double v) const
{
    return LineMeter::ValueToPosition(Layout(), MeterRect(), v);
}

QString TvrLineMeter::FormatLabel(double v) const
{
    return LineMeter::FormatLabel(v, FScale->Fdecimals, FScale->FFormatText, QLocale());
}

// ---------------------------------------------------------------------------
// Painting

void TvrLineMeter::Paint()
{
    FPaintLayout = Layout();
    CalcMeterRect();
    DrawCaption();
    DrawRegions();
    DrawMinLabel();
    DrawMaxLabel();
    DrawStepLabels();
    DrawScale();
    DrawIndicators();
}

void TvrLineMeter::BeginText()
{
    QPainter& canvas = *DestCanvas();
    TheRect = {0, 0, width(), height()};
    canvas.setBrush(Qt::NoBrush);
    canvas.setBackgroundMode(Qt::TransparentMode);
    QFont f = font();
    // Whole-pixel glyph advances, so that a text measured TW pixels wide
    // ends TW pixels after its left edge.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    canvas.setFont(f);
    canvas.setPen(VrColor(FontColor()));
}

void TvrLineMeter::DrawTheText(const QString& text)
{
    DrawStyle = LineMeter::kDrawStyle;
    if (TheRect.Right <= TheRect.Left || TheRect.Bottom <= TheRect.Top)
        return; // clipped to nothing
    DestCanvas()->drawText(TheRect.ToQRect(), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
}

void TvrLineMeter::DrawLabel(LineMeter::TLabelKind kind, double v, int p)
{
    const QString text = FormatLabel(v);
    const QFontMetrics fm = DestCanvas()->fontMetrics();
    const QSize size(fm.horizontalAdvance(text), fm.height());
    TheRect = LineMeter::LabelRect(FPaintLayout, kind, p, size);
    DrawTheText(text);
}

void TvrLineMeter::DrawCaption()
{
    if (!FShowCaption)
        return;
    BeginText();
    const QString text = Caption();
    const QFontMetrics fm = DestCanvas()->fontMetrics();
    TheRect = LineMeter::CaptionRect(FPaintLayout, QSize(fm.horizontalAdvance(text), fm.height()));
    DrawTheText(text);
}

void TvrLineMeter::DrawRegions()
{
    if (!FShowRegions)
        return;
    for (const TvrRegion* region : {FRegion1.get(), FRegion2.get(), FRegion3.get()})
        if (region->FVisible)
            DrawRegion(*region);
}

void TvrLineMeter::DrawRegion(const TvrRegion& region)
{
    const TVrRect r = LineMeter::RegionRect(FPaintLayout, MeterRect(), region.FFromValue, region.FToValue);
    DestCanvas()->fillRect(r.ToQRect(), VrColor(region.FColor));
}

void TvrLineMeter::DrawMinLabel()
{
    if (!FScale->FVisible)
        return;
    BeginText();
    DrawLabel(LineMeter::TLabelKind::Min, FScale->FMin, 0);
}

void TvrLineMeter::DrawMaxLabel()
{
    if (!FScale->FVisible)
        return;
    BeginText();
    DrawLabel(LineMeter::TLabelKind::Max, FScale->FMax, 0);
}

void TvrLineMeter::DrawStepLabels()
{
    if (!FScale->FVisible)
        return;
    BeginText();
    const int n = LineMeter::TickCount(FScale->FMax, FScale->FMin, FScale->FStep);
    for (int i = 1; i <= n; ++i) {
        const double v = i * FScale->FStep + FScale->FMin;
        DrawLabel(LineMeter::TLabelKind::Step, v, ValueToPosition(v));
    }
}

void TvrLineMeter::DrawScale()
{
    if (!FScale->FVisible)
        return;
    QPainter& canvas = *DestCanvas();
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setPen(QPen(VrColor(FScale->FColor), 1));
    const std::vector<QLine> lines = LineMeter::ScaleLines(FPaintLayout, MeterRect(), FScale->FStep, FScale->FSmallStep);
    canvas.drawLines(lines.data(), int(lines.size()));
}

void TvrLineMeter::DrawIndicators()
{
    for (const TVrLiniarIndicator* indicator : {FSetPoint.get(), FPeakMin.get(), FPeakMax.get(), FValue.get()})
        if (indicator->FVisible)
            DrawIndicator(*indicator);
}

void TvrLineMeter::DrawIndicator(const TVrLiniarIndicator& indicator)
{
    QPainter& canvas = *DestCanvas();
    const TMeterRect rect = MeterRect();
    const int p = ValueToPosition(indicator.FValue);
    switch (indicator.FShape) {
    case voLine:
        canvas.setPen(QPen(VrColor(indicator.FColor), 1));
        canvas.drawLine(LineMeter::LineMarker(FPaintLayout, rect, p));
        break;
    case voTriangle:
    {
        // The fill, then the outline as three lines, so that each corner
        // pixel is painted.
        const QPolygon triangle = LineMeter::TriangleMarker(FPaintLayout, rect, p);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(VrColor(indicator.FColor));
        canvas.drawPolygon(triangle);
        canvas.setPen(QPen(VrColor(FScale->FColor), 1));
        const QLine outline[3] = {QLine(triangle[0], triangle[1]), QLine(triangle[1], triangle[2]),
                                  QLine(triangle[2], triangle[0])};
        canvas.drawLines(outline, 3);
        break;
    }
    case voBitmap:
        LineMeter::DrawBitmap(canvas, LineMeter::BitmapMarker(FPaintLayout, rect, p, indicator.FBitmap.size()),
                              indicator.FDrawnBitmap);
        break;
    }
}

// ---------------------------------------------------------------------------

void ConfigureAmperMeter(TvrLineMeter& meter)
{
    const bool wasLoading = meter.Loading();
    meter.SetLoading(true);

    meter.setObjectName(QStringLiteral("AmperMeter"));
    meter.SetCaption(QStringLiteral("AmperMeter"));
    meter.setGeometry(280, 438, 97, 273);
    meter.setToolTip(QStringLiteral("Ampere Meter"));
    meter.setStatusTip(QStringLiteral("Ampere Meter"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    meter.setFont(font);
    meter.SetFontColor(clBlue);
    meter.SetDirection(voVertical);
    meter.SetShowRegions(true);
    meter.SetShowCaption(false);

    TvrLineMeterScale& scale = *meter.Scale();
    scale.SetScaleType(voLinear);
    scale.SetMin(0);
    scale.SetMax(10);
    scale.SetStep(1);
    scale.SetSmallStep(1);
    scale.SetOffset(10);
    scale.SetHeightMax(30);
    scale.SetHeightMin(15);
    scale.SetFormatText(QStringLiteral("%s"));
    scale.SetColor(clNavy);
    scale.SetDecimals(0);
    scale.SetPosition(voAfter);
    scale.SetVisible(true);

    const auto region = [](TvrRegion& r, TColor color, double from, double to) {
        r.SetColor(color);
        r.SetFromValue(from);
        r.SetToValue(to);
        r.SetVisible(true);
    };
    region(*meter.Region1(), clGreen, 0, 5);
    region(*meter.Region2(), clYellow, 2, 5);
    region(*meter.Region3(), clRed, 5, 10);

    meter.SetPoint()->SetVisible(false);
    const auto peak = [](TVrLiniarIndicator& i, TColor color, double value) {
        i.SetShape(voTriangle);
        i.SetColor(color);
        i.SetValue(value);
        i.SetVisible(true);
    };
    peak(*meter.PeakMin(), clRed, 70);
    peak(*meter.PeakMax(), clYellow, 140);
    TVrLiniarIndicator& value = *meter.Value();
    value.SetShape(voLine);
    value.SetColor(clAqua);
    value.SetValue(100);
    value.SetVisible(false);

    meter.SetLoading(wasLoading);
}
