// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrlinemetersettings.h"

namespace LineMeter {

// The image is built once, on the first call, in a function-local static initialised by the
// lambda. Every later call returns that same image.
QImage DefaultIndicatorBitmap()
{
    static const QImage bitmap = [] {
        // "TIWRIGHT": O olive background, B blue arrowhead, top row first.
        static const char* const rows[9] = {
            "OOOOOO", "OBOOOO", "OBBOOO", "OBBBOO", "OBBBBO",
            "OBBBOO", "OBBOOO", "OBOOOO", "OOOOOO",
        };
        // Format_RGB32 carries no alpha. TransparentCopy adds the transparency later, keyed on the
        // bottom-left pixel, which is olive here because the last row is all 'O'.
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
    // A null bitmap has no bottom-left pixel to read, so it gives a null copy.
    if (bitmap.isNull())
        return QImage();
    // The copy is converted to ARGB32 first so that each scan line can be read as QRgb values and
    // a keyed pixel set to 0, fully transparent black.
    QImage copy = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Any pixel equal to the key, its alpha included, becomes 0. For the built-in arrow, all olive
    // pixels vanish and the blue head stays.
    const QRgb key = copy.pixel(0, copy.height() - 1);
    for (int y = 0; y < copy.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    // The copy is returned premultiplied. A pixel of 0 reads the same in both formats.
    return copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace LineMeter

TvrLineMeterScale::TvrLineMeterScale(QObject* parent)
    : TVrPersistent(parent)
{
}

// Changed() runs only on a real change, so writing the same value twice reports once.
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

// The refusal is silent: the old type stays and nothing is reported. With Min -5 and Max 100,
// asking for voLogarithmic does nothing until both bounds are 0 or above.
void TvrLineMeterScale::SetScaleType(TVrScaleType v)
{
    if (v == voLogarithmic && (FMax < 0 || FMin < 0))
        return;
    Store(FScaleType, v);
}

// Together with SetScaleType, this keeps both bounds non-negative while the scale is logarithmic.
// The order of calls matters. To switch to logarithmic, set the bounds first. To use a negative
// bound, make the scale linear first.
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
    // Bitmap is therefore never null after construction, and DrawnBitmap is ready before the first
    // paint. No change is reported here.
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

// Unlike the other setters, nothing is compared, so assigning the same picture still reports a
// change.
void TVrLiniarIndicator::SetBitmap(const QImage& bitmap)
{
    FBitmap = bitmap;
    BitmapChanged();
}

// An empty picture is replaced by the built-in arrow. DrawnBitmap is rebuilt on every call, so it
// always follows FBitmap.
void TVrLiniarIndicator::LoadDefaultBitmap()
{
    if (FBitmap.isNull())
        FBitmap = LineMeter::DefaultIndicatorBitmap();
    FDrawnBitmap = LineMeter::TransparentCopy(FBitmap);
}

// The drawn copy is rebuilt before Changed(), so anything reacting to the change already reads the
// new DrawnBitmap.
void TVrLiniarIndicator::BitmapChanged()
{
    LoadDefaultBitmap();
    Changed();
}
