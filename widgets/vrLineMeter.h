// The line meter: a bar-meter control with a straight scale (vertical or
// horizontal) from a minimum to a maximum value, an axis line, major and
// minor ticks, numeric labels, up to three coloured bands (regions) along
// the scale and four markers (indicators): the current value, a set point,
// and the lowest and highest value seen so far. The console uses one as its
// ammeter (see ConfigureAmperMeter).
//
// The geometry lives in namespace LineMeter as plain functions of a
// TLineMeterLayout, so it can be checked without a widget; TvrLineMeter
// feeds them its own settings and paints what they give.
#pragma once

#include "vrTypemeter.h"
#include "vrbase.h"

#include <QImage>
#include <QLine>
#include <QLocale>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// A rectangle as the paint steps compute it: Right and Bottom are the first
// column and row outside it.
struct TVrRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    friend bool operator==(const TVrRect&, const TVrRect&) = default;
};

// Everything the geometry depends on: the control's size and the scale's
// settings.
struct TLineMeterLayout {
    int Width = 90;
    int Height = 230;
    TVrDirection Direction = voVertical;
    TVrPosition Position = voAfter;
    int Offset = 20;
    int HeightMax = 14;   // HM: length of major ticks
    int HeightMin = 8;    // hm: length of minor ticks, thickness of the bar
    double Max = 0;
    double Min = 0;
    bool Linear = true;
};

// The meter rectangle: the coloured bar.
struct TMeterRect {
    int meterTop = 0;
    int meterLeft = 0;
    int meterHeight = 0;
    int meterWidth = 0;
    friend bool operator==(const TMeterRect&, const TMeterRect&) = default;
};

// Where a marker bitmap is copied: a corner and a signed size. A negative
// Width mirrors the picture left to right, a negative Height top to bottom;
// the picture covers Width (Height) pixels from the corner in that direction.
struct TBitmapPlacement {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TBitmapPlacement&, const TBitmapPlacement&) = default;
};

namespace LineMeter {

// The text flags of every text the meter draws (single line, bottom-aligned,
// left-aligned, "&" shown as itself, clipped to the rectangle).
inline constexpr int kDrawStyle = 0x828;

// A family of ticks or labels with more members than this is not drawn (a
// step of 0, NaN, or one so small that the ticks would merge into a block).
inline constexpr int kMaxTicks = 100000;

// Positions and coordinates are kept within +-kCoordLimit pixels, far
// outside any screen, so that the arithmetic on them cannot overflow.
inline constexpr int kCoordLimit = 1000000;

// Maps v to a pixel position between low (at Min) and high (at Max); values
// beyond the range give high or low, Max = Min gives 0. The logarithmic
// mapping takes log10(0) as 5e-200. Rounds half to even. A NaN gives low.
int CalcPosition(int high, int low, bool linear, double Max, double Min, double v);

TMeterRect CalcMeterRect(const TLineMeterLayout& layout);

// CalcPosition over the bar: counts from the bottom (vertical) or is the x
// coordinate (horizontal).
int ValueToPosition(const TLineMeterLayout& layout, const TMeterRect& rect, double v);

// The screen coordinate of a value: y(v) on a vertical meter, x(v) on a
// horizontal one.
int ScreenPos(const TLineMeterLayout& layout, const TMeterRect& rect, double v);

// The axis: x = W div 2 (vertical) or y = H div 2 (horizontal).
int Axis(const TLineMeterLayout& layout);

// The number of intermediate ticks (or labels) of a step:
// trunc((Max - Min) / step) - 1, or 0 when that is below 1 or the family is
// skipped (see kMaxTicks).
int TickCount(double Max, double Min, double step);

// The rectangle a region fills (corners put in order).
TVrRect RegionRect(const TLineMeterLayout& layout, const TMeterRect& rect, double fromValue, double toValue);

enum class TLabelKind { Min, Max, Step };

// The rectangle a label is drawn into, for a text of the given size. p is
// the label's ValueToPosition (used by step labels only).
TVrRect LabelRect(const TLineMeterLayout& layout, TLabelKind kind, int p, QSize text);

// The rectangle of the caption, centred at the top.
TVrRect CaptionRect(const TLineMeterLayout& layout, QSize text);

// The axis and tick lines in drawing order: axis, tick at Min, minor ticks,
// major ticks, tick at Max.
std::vector<QLine> ScaleLines(const TLineMeterLayout& layout, const TMeterRect& rect,
                              double step, double smallStep);

// The markers, for a marker at position p (its ValueToPosition).
QLine LineMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p);
QPolygon TriangleMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p);
TBitmapPlacement BitmapMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p, QSize bitmap);

// v in fixed-point notation: decimals digits after the separator, at most 8
// significant digits (scientific notation when the integer part has more),
// rounded half away from zero, the locale's decimal separator, no thousands
// separators.
QString FormatNumber(double v, int decimals, const QLocale& locale);

// FormatNumber put into the pattern formatText, whose "%s" stands for it
// ("%%" is a percent sign; "%-8s", "%8s", "%.3s" and "%0:s" are understood).
// A pattern that does not take exactly one string argument gives the number
// alone.
QString FormatLabel(double v, int decimals, const QString& formatText, const QLocale& locale = QLocale());

// The built-in marker bitmap "TIWRIGHT": 6 x 9, olive with a blue arrowhead
// pointing right.
QImage DefaultIndicatorBitmap();

// A copy of a bitmap in which the pixels of its transparent colour (the
// colour of its bottom-left pixel) are fully transparent.
QImage TransparentCopy(const QImage& bitmap);

// Copies a whole picture (as made by TransparentCopy) to a placement,
// mirrored for a negative width or height.
void DrawBitmap(QPainter& painter, const TBitmapPlacement& placement, const QImage& picture);

} // namespace LineMeter

// The scale: range, steps, tick lengths, label format.
class TvrLineMeterScale : public TVrPersistent {
    Q_OBJECT
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(QString FormatText READ FormatText WRITE SetFormatText)
    Q_PROPERTY(vrTypemeter::TVrScaleType ScaleType READ ScaleType WRITE SetScaleType)
    Q_PROPERTY(double Max READ Max WRITE SetMax)
    Q_PROPERTY(double Min READ Min WRITE SetMin)
    Q_PROPERTY(vrTypemeter::TVrPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Offset READ Offset WRITE SetOffset)
    Q_PROPERTY(double Step READ Step WRITE SetStep)
    Q_PROPERTY(double SmallStep READ SmallStep WRITE SetSmallStep)
    Q_PROPERTY(int HeightMax READ HeightMax WRITE SetHeightMax)
    Q_PROPERTY(int HeightMin READ HeightMin WRITE SetHeightMin)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    explicit TvrLineMeterScale(QObject* parent = nullptr);

    // Every setter stores a value only when it differs, then reports the change.
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int Decimals() const { return Fdecimals; }
    void SetDecimals(int v);
    QString FormatText() const { return FFormatText; }
    void SetFormatText(const QString& v);
    // voLogarithmic is refused while Max or Min is below 0.
    TVrScaleType ScaleType() const { return FScaleType; }
    void SetScaleType(TVrScaleType v);
    // A value below 0 is refused while the scale is logarithmic.
    double Max() const { return FMax; }
    void SetMax(double v);
    double Min() const { return FMin; }
    void SetMin(double v);
    TVrPosition Position() const { return FPosition; }
    void SetPosition(TVrPosition v);
    int Offset() const { return Foffset; }
    void SetOffset(int v);
    double Step() const { return FStep; }
    void SetStep(double v);
    double SmallStep() const { return FSmallStep; }
    void SetSmallStep(double v);
    int HeightMax() const { return FHeightMax; }
    void SetHeightMax(int v);
    int HeightMin() const { return FHeightMin; }
    void SetHeightMin(int v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);

private:
    friend class TvrLineMeter;
    template <class T>
    void Store(T& field, const T& value);

    TColor FColor = clNavy;
    TVrScaleType FScaleType = voLinear;
    double FStep = 20.0;
    QString FFormatText = QStringLiteral("%s");
    double FMax = 0;
    double FMin = 0;
    int Foffset = 20;
    double FSmallStep = 10.0;
    int FHeightMax = 14;
    int FHeightMin = 8;
    bool FVisible = true;
    TVrPosition FPosition = voAfter;
    int Fdecimals = 0;
};

// A colour band along the scale.
class TvrRegion : public TVrPersistent {
    Q_OBJECT
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(double FromValue READ FromValue WRITE SetFromValue)
    Q_PROPERTY(double ToValue READ ToValue WRITE SetToValue)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    explicit TvrRegion(QObject* parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    double FromValue() const { return FFromValue; }
    void SetFromValue(double v);
    double ToValue() const { return FToValue; }
    void SetToValue(double v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);

private:
    friend class TvrLineMeter;
    template <class T>
    void Store(T& field, const T& value);

    TColor FColor = clBlack;
    double FFromValue = 0;
    double FToValue = 0;
    bool FVisible = true;
};

// A marker on the scale.
class TVrLiniarIndicator : public TVrPersistent {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(QImage Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(vrTypemeter::TvrIndicatorShape Shape READ Shape WRITE SetShape)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    explicit TVrLiniarIndicator(QObject* parent = nullptr);

    // A value equal to the present one reports nothing.
    double Value() const { return FValue; }
    void SetValue(double v);
    // The picture of a voBitmap marker. Setting it copies the picture; an
    // empty one brings back the built-in arrow. Every setting reports a change.
    const QImage& Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage& bitmap);
    TvrIndicatorShape Shape() const { return FShape; }
    void SetShape(TvrIndicatorShape v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);

    // The bitmap as it is drawn: its transparent colour made transparent.
    const QImage& DrawnBitmap() const { return FDrawnBitmap; }

private:
    friend class TvrLineMeter;
    template <class T>
    void Store(T& field, const T& value);
    void LoadDefaultBitmap();
    void BitmapChanged();

    double FValue = 0;
    QImage FBitmap;
    TvrIndicatorShape FShape = voBitmap;
    TColor FColor = clBlue;
    bool FVisible = true;
    QImage FDrawnBitmap;
};

class TvrLineMeter : public TVrGraphicImageControl {
    Q_OBJECT
    Q_PROPERTY(vrTypemeter::TVrDirection Direction READ Direction WRITE SetDirection)
    Q_PROPERTY(bool ShowRegions READ ShowRegions WRITE SetShowRegions)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(TvrLineMeterScale* Scale READ Scale)
    Q_PROPERTY(TvrRegion* Region1 READ Region1)
    Q_PROPERTY(TvrRegion* Region2 READ Region2)
    Q_PROPERTY(TvrRegion* Region3 READ Region3)
    Q_PROPERTY(TVrLiniarIndicator* SetPoint READ SetPoint)
    Q_PROPERTY(TVrLiniarIndicator* PeakMin READ PeakMin)
    Q_PROPERTY(TVrLiniarIndicator* PeakMax READ PeakMax)
    Q_PROPERTY(TVrLiniarIndicator* Value READ Value)
public:
    // A meter without an owner is a fresh instance and starts with a sample
    // scale (50 to 150), bands and markers. A meter given an owner (a window
    // that builds it in code) starts blank, with Max = Min = 0, and is
    // configured by that window, best between SetLoading(true) and
    // SetLoading(false).
    explicit TvrLineMeter(QWidget* owner = nullptr);
    ~TvrLineMeter() override;

    // Changing the direction swaps width and height, except while loading.
    TVrDirection Direction() const { return FDirection; }
    void SetDirection(TVrDirection v);
    bool ShowRegions() const { return FShowRegions; }
    void SetShowRegions(bool v);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool v);

    // The sub-objects, owned by the meter. Replacing one destroys the one it
    // replaces and takes the new one over; a null object is ignored. Only
    // replacing a marker requests a repaint.
    TvrLineMeterScale* Scale() const { return FScale.get(); }
    void SetScale(std::unique_ptr<TvrLineMeterScale> scale);
    TvrRegion* Region1() const { return FRegion1.get(); }
    TvrRegion* Region2() const { return FRegion2.get(); }
    TvrRegion* Region3() const { return FRegion3.get(); }
    void SetRegion1(std::unique_ptr<TvrRegion> region);
    void SetRegion2(std::unique_ptr<TvrRegion> region);
    void SetRegion3(std::unique_ptr<TvrRegion> region);
    TVrLiniarIndicator* SetPoint() const { return FSetPoint.get(); }
    TVrLiniarIndicator* PeakMin() const { return FPeakMin.get(); }
    TVrLiniarIndicator* PeakMax() const { return FPeakMax.get(); }
    TVrLiniarIndicator* Value() const { return FValue.get(); }
    void SetSetPoint(std::unique_ptr<TVrLiniarIndicator> indicator);
    void SetPeakMin(std::unique_ptr<TVrLiniarIndicator> indicator);
    void SetPeakMax(std::unique_ptr<TVrLiniarIndicator> indicator);
    void SetValue(std::unique_ptr<TVrLiniarIndicator> indicator);

    // The geometry of the present settings. CalcMeterRect recomputes the
    // meter rectangle (every paint starts with it); ValueToPosition uses the
    // rectangle of the last CalcMeterRect.
    TLineMeterLayout Layout() const;
    void CalcMeterRect();
    TMeterRect MeterRect() const;
    int ValueToPosition(double v) const;
    // The label text of a value, in the user's locale (QLocale()).
    QString FormatLabel(double v) const;

    // The rectangle and flags of the last text drawn.
    TVrRect LastTextRect() const { return TheRect; }
    int LastDrawStyle() const { return DrawStyle; }

signals:
    // Raised on every marker change, outside loading, while the value lies
    // beyond the scale's range.
    void OnOutofRange(TvrLineMeter* sender);

protected:
    void Paint() override;

private:
    bool IsFreshInstance() const;
    void ScaleChanged(TVrPersistent* sender);
    void RegionChanged(TVrPersistent* sender);
    void IndicatorChanged(TVrPersistent* sender);
    void Connect(TvrLineMeterScale& scale);
    void Connect(TvrRegion& region);
    void Connect(TVrLiniarIndicator& indicator);
    void ReplaceRegion(std::unique_ptr<TvrRegion>& field, std::unique_ptr<TvrRegion> region);
    void ReplaceIndicator(std::unique_ptr<TVrLiniarIndicator>& field, std::unique_ptr<TVrLiniarIndicator> indicator);

    // The paint steps, in the order Paint runs them.
    void DrawCaption();
    void DrawRegions();
    void DrawRegion(const TvrRegion& region);
    void DrawMinLabel();
    void DrawMaxLabel();
    void DrawStepLabels();
    void DrawScale();
    void DrawIndicators();
    void DrawIndicator(const TVrLiniarIndicator& indicator);
    // The common start and end of the text steps.
    void BeginText();
    void DrawLabel(LineMeter::TLabelKind kind, double v, int p);
    void DrawTheText(const QString& text);

    std::unique_ptr<TvrLineMeterScale> FScale;
    std::unique_ptr<TvrRegion> FRegion1;
    std::unique_ptr<TvrRegion> FRegion2;
    std::unique_ptr<TvrRegion> FRegion3;
    std::unique_ptr<TVrLiniarIndicator> FSetPoint;
    std::unique_ptr<TVrLiniarIndicator> FPeakMin;
    std::unique_ptr<TVrLiniarIndicator> FPeakMax;
    std::unique_ptr<TVrLiniarIndicator> FValue;
    TVrDirection FDirection = voVertical;
    bool FShowRegions = true;
    bool FShowCaption = false;
    TVrRect TheRect;
    int DrawStyle = 0;
    int meterTop = 0;
    int meterLeft = 0;
    int meterHeight = 0;
    int meterWidth = 0;
    // Valid only during Paint: the layout of this paint.
    TLineMeterLayout FPaintLayout;
};

// Configures a meter as the console's ammeter: 97 x 273 at (280, 438),
// vertical, scale 0 to 10 A with a tick and a label at every ampere, bands
// green 0-5, yellow 2-5, red 5-10, peak markers as triangles at 70 (red) and
// 140 (yellow), set point and value markers hidden, value 100, Arial 13 px
// blue, hint "Ampere Meter". Runs as one loading step, so no peak is tracked
// and one repaint follows.
void ConfigureAmperMeter(TvrLineMeter& meter);
