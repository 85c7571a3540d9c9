// SPDX-License-Identifier: GPL-3.0-or-later
// The settings objects of a line meter, each reporting its changes to the
// meter owning it (TVrPersistent): the scale (TvrLineMeterScale), a colour
// band along it (TvrRegion) and a marker on it (TVrLiniarIndicator), with
// the marker's built-in bitmap.
#pragma once

#include "vrTypemeter.h"
#include "vrbase.h"

#include <QImage>
#include <QString>

namespace LineMeter {

// The built-in marker bitmap "TIWRIGHT": 6 x 9, olive with a blue arrowhead
// pointing right.
QImage DefaultIndicatorBitmap();

// A copy of a bitmap in which the pixels of its transparent colour (the
// colour of its bottom-left pixel) are fully transparent.
QImage TransparentCopy(const QImage& bitmap);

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
