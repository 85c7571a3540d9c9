// SPDX-License-Identifier: GPL-3.0-or-later
// The line meter: a bar-meter control with a straight scale (vertical or
// horizontal) from a minimum to a maximum value, an axis line, major and
// minor ticks, numeric labels, up to three coloured bands (regions) along
// the scale and four markers (indicators): the current value, a set point,
// and the lowest and highest value seen so far.
//
// This file holds the widget, which owns its scale, bands and markers and
// paints. Those settings objects are in vrlinemetersettings.h, the geometry
// it paints by in vrlinemetergeometry.h, and its label text comes from
// vrnumberformat.h.
#pragma once

#include "vrTypemeter.h"
#include "vrbase.h"
#include "vrlinemetergeometry.h"
#include "vrlinemetersettings.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <memory>

class QPainter;

namespace LineMeter {

// Copies a whole picture (as made by TransparentCopy) to a placement,
// mirrored for a negative width or height.
void DrawBitmap(QPainter& painter, const TBitmapPlacement& placement, const QImage& picture);

} // namespace LineMeter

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
    Q_PROPERTY(QString Unit READ Unit WRITE SetUnit)
    Q_PROPERTY(QString AccessibleValue READ AccessibleValue)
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

    // The unit a screen reader says after the value ("A"); none by default.
    QString Unit() const { return FUnit; }
    void SetUnit(const QString& unit) { FUnit = unit; }
    // The value marker's value as a screen reader says it, with the unit.
    QString AccessibleValue() const;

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

    // Where the markers are drawn for the present settings (with a margin).
    QRegion MarkerArea() const;

    // What the markers show: for each marker, whether it is drawn and, when
    // it is, where and how. A change that leaves this as it was last painted
    // (a new value with the value marker hidden and the peaks where they
    // were) repaints nothing.
    struct TMarkerLook {
        bool visible = false;
        int position = 0;
        TvrIndicatorShape shape = vrTypemeter::voLine;
        TColor color = 0;
        qint64 bitmap = 0; // the drawn picture's cache key
        bool operator==(const TMarkerLook&) const = default;
    };
    using TMarkerLooks = std::array<TMarkerLook, 4>;
    TMarkerLooks MarkerLooks() const;
    // The font of the labels: the widget's font drawn without smoothing, in
    // whole pixels; kept while the widget's font stays the same.
    const QFont& TextFont();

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
    QString FUnit;
    TVrDirection FDirection = voVertical;
    bool FShowRegions = true;
    bool FShowCaption = false;
    TVrRect TheRect;
    int DrawStyle = 0;
    int meterTop = 0;
    int meterLeft = 0;
    int meterHeight = 0;
    int meterWidth = 0;
    // The markers' area and look at the last paint.
    QRegion FMarkerArea;
    TMarkerLooks FPaintedLooks;
    bool FPaintedLooksValid = false;
    QFont FTextFontOf;
    QFont FTextFont;
    bool FTextFontValid = false;
    // Valid only during Paint: the layout of this paint.
    TLineMeterLayout FPaintLayout;
};
