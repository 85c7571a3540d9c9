// SPDX-License-Identifier: GPL-3.0-or-later
// The seven-segment digit group: a row of Digits equal cells, each a
// seven-segment digit with a decimal point at its lower right, showing Value
// with Decimals digits after the point.
//
// The value is written with exactly Decimals decimals, padded on the left to
// Digits digits (with zeros when LeadingZero, with blanks otherwise); the
// decimal separator lights the point of the digit before it. So with the
// display's settings (5 digits, 2 decimals, leading zeros) 0 reads 000.00 and
// 12.346 reads 012.35.
//
// Lit segments are drawn in LitColor. Unlit segments are drawn in UnlitColor,
// unless OnlyLitSegments, in which case they are not drawn at all. A
// Transparent group (the default) paints nothing else, so the panel it sits
// on shows between and behind the segments; otherwise the base fills it with
// Color first.
//
// Painting: a group laid over a backdrop (SetBackdrop) keeps a picture of
// every segment and point of every cell, drawn once for its size, digit
// count, colours and backdrop exactly as a whole paint draws it, and of
// each cell as it shows a digit (the backdrop with the cell's pictures over
// it; the last 32 used). A new value repaints, in each cell that changed,
// the box of the segments and points switched on or off, copied from the
// cell's picture. The pictures are used only when no pixel is touched by
// two segments and no cell reaches into another (the segments lie well
// apart at ordinary sizes); otherwise, and without a backdrop, the group
// fills its outlines as a whole paint does.
//
// QLCDNumber was not used: its segment shapes and decimal-point placement are
// its own and cannot be located from outside, it has no colour of its own for
// unlit segments, and its number formatting is not the fixed-decimals one
// needed here. This control keeps its geometry in DigitGroupLayout so that the
// position of every segment is known and testable.
#pragma once

#include "vrbase.h"

#include <QColor>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

// The segments of one digit, in the usual lettering: a top, b upper right,
// c lower right, d bottom, e lower left, f upper left, g middle.
enum TSegment { sgA, sgB, sgC, sgD, sgE, sgF, sgG, SegmentCount };

// One digit cell of a text from DigitGroupText: the segments to light (bit n
// for TSegment n) and whether its decimal point is lit.
struct TDigitCell {
    unsigned segments = 0;
    bool point = false;
    bool operator==(const TDigitCell&) const = default;
};

class TVrDigitGroup : public TVrGraphicImageControl {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(int Digits READ Digits WRITE SetDigits)
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(bool LeadingZero READ LeadingZero WRITE SetLeadingZero)
    Q_PROPERTY(TColor LitColor READ LitColor WRITE SetLitColor)
    Q_PROPERTY(TColor UnlitColor READ UnlitColor WRITE SetUnlitColor)
    Q_PROPERTY(bool OnlyLitSegments READ OnlyLitSegments WRITE SetOnlyLitSegments)
    Q_PROPERTY(QString Text READ Text)
    Q_PROPERTY(QString Unit READ Unit WRITE SetUnit)
    Q_PROPERTY(QString AccessibleValue READ AccessibleValue)
public:
    static constexpr int MaxDigits = 15;

    // 5 digits, 2 decimals, leading zeros, lit blue RGB (0, 0, 255), unlit
    // RGB (133, 152, 124) and only lit segments drawn, transparent (Color,
    // used when not, RGB (133, 152, 124)), value 0.
    explicit TVrDigitGroup(QWidget* parent = nullptr);

    double Value() const { return FValue; }
    // Stores the value when it differs; repaints only when the digits shown
    // change (12.346 after 12.349 shows the same 012.35 and is not redrawn).
    void SetValue(double value);
    int Digits() const { return FDigits; }
    // Kept within 1..MaxDigits.
    void SetDigits(int digits);
    int Decimals() const { return FDecimals; }
    // Negative counts are taken as 0; at least one digit always stays before
    // the point (see DigitGroupText).
    void SetDecimals(int decimals);
    bool LeadingZero() const { return FLeadingZero; }
    void SetLeadingZero(bool on);
    TColor LitColor() const { return FLitColor; }
    void SetLitColor(TColor color);
    TColor UnlitColor() const { return FUnlitColor; }
    // Repaints only when unlit segments are drawn.
    void SetUnlitColor(TColor color);
    bool OnlyLitSegments() const { return FOnlyLitSegments; }
    void SetOnlyLitSegments(bool on);

    // What the digits show now, as DigitGroupText gives it.
    QString Text() const { return FText; }
    // The unit a screen reader says after the number without its leading zeros and the unit ("mm"); none by default.
    QString Unit() const { return FUnit; }
    void SetUnit(const QString& unit) { FUnit = unit; }
    // The value as a screen reader says it.
    QString AccessibleValue() const;

protected:
    void Paint() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Recomputes the text; repaints the segments whose state changed.
    void Refresh();
    // Builds the outlines and cell boxes for the present size, digits and
    // text when they are out of date.
    void BuildShapes();
    // Repaints the segments and points that differ between the two texts.
    void RepaintChangedCells(const QString& before, const QString& after);
    // Builds the pictures of the segments when they are out of date; false
    // when they cannot stand in for a whole paint.
    bool BuildPictures();

    // The picture of every segment (0..6) and point (7) of every cell, in
    // premultiplied ARGB, placed at `box` in the group: what a whole paint
    // draws there over transparency, lit and (when unlit segments are
    // drawn) unlit. Built for a size, digit count, colours and backdrop.
    static constexpr int ShapesPerCell = SegmentCount + 1;
    static constexpr int MaxComposed = 32;
    static constexpr int CopyBand = 48; // rows copied at once
    struct TPicture {
        QRect box;
        QImage lit;
        QImage unlit;
    };
    // A cell as it shows one digit: the backdrop with the cell's pictures
    // laid over it, opaque, over the cell's box; the last MaxComposed used
    // are kept.
    struct TComposed {
        int cell = 0;
        TDigitCell digit;
        QImage image;
        quint64 used = 0;
    };
    struct TPictures {
        QSize size;
        int digits = 0;
        TColor litColor = 0;
        TColor unlitColor = 0;
        bool onlyLit = true;
        QColor backdrop;
        bool built = false;
        bool usable = false; // no pixel is touched by two pictures
        QVector<TPicture> shapes; // cell * ShapesPerCell + shape
        QVector<QRect> cellBoxes; // the union of each cell's boxes
        QRegion cells; // all cell boxes
        QVector<TComposed> composed;
        quint64 uses = 0;
        QVector<TDigitCell> digitCells; // of FText
        QString cellsText;
    } FPictures;
    // The composed picture of `cell` showing `digit`.
    const QImage& Composed(int cell, const TDigitCell& digit);

    // The outlines of the lit and unlit segments of each cell, built once
    // for a size, digit count and text and reused by every paint until one
    // changes. The cells lie well apart, so filling them one by one gives
    // the pixels one fill of them all would, and a paint of one cell fills
    // that cell alone.
    struct TShapes {
        QSize size;
        int digits = 0;
        QString text;
        QVector<QPainterPath> lit;   // per cell
        QVector<QPainterPath> unlit; // per cell
        QVector<QRect> boxes;        // per cell: every pixel it may touch
        bool valid = false;
    } FShapes;

    double FValue = 0.0;
    int FDigits = 5;
    int FDecimals = 2;
    bool FLeadingZero = true;
    TColor FLitColor;
    TColor FUnlitColor;
    bool FOnlyLitSegments = true;
    QString FText;
    QString FUnit;
};

// The text the group shows for `value`: exactly `digits` digit characters
// (digits kept within 1..MaxDigits), with a '.' after the digit whose point
// is lit when `decimals` > 0. `decimals` is kept within 0..digits-1 so that
// one digit always stays before the point.
//
// Rounding: as every read-out rounds (VrNumber::RoundDecimal in
// vrnumberformat.h), the value is taken at the 15 significant decimal digits
// a double holds faithfully, and that decimal is rounded half away from zero
// to `decimals` places. So 12.346 gives 012.35 and 65.535 (the largest distance
// the board can send, 65535 micrometres) gives 065.54, as the same double
// reads 65.535 in the current read-out. (Rounding the binary value exactly,
// 65.534999999999996589..., would show 065.53 for a board value of 65.535.)
//
// Padding: with `leadingZero`, zeros on the left (12.346 -> 012.35); without
// it, blanks, keeping the digit just before the point (0 -> "  0.00").
//
// A negative value that is not 0 after rounding takes one digit place for a
// minus sign in front of its first digit ("-1.50", "-01.50" with zeros).
//
// A value that does not fit in the digits after rounding (123456, 999.995,
// or a negative value with too many digits for the places left beside the
// sign), and NaN or infinity, give a row of dashes, point kept: "---.--".
// The group never shows a truncated or clamped number the board did not send.
QString DigitGroupText(double value, int digits, int decimals, bool leadingZero);

// The segment bits of one character: '0'..'9', '-' (g only), ' ' (none);
// anything else lights nothing.
unsigned DigitSegments(QChar c);

// The cells of a text: one per character other than '.', a '.' lighting the
// point of the cell before it (a '.' with no cell before it opens a blank
// cell with its point lit).
QVector<TDigitCell> DigitCells(const QString& text);

// Where the digits lie in a group of `size` with `digits` cells. The width is
// cut into equal cells; inside each the digit is an upright rectangle
// leaning slightly to the right (italic), its point in the cell's lower
// right. Segments are hexagons that meet in mitred corners with a small gap.
struct TDigitGroupLayout {
    int digits = 0;
    double cellWidth = 0;
    double left = 0;      // digit box left, from the cell's left edge
    double top = 0;       // digit box top
    double width = 0;     // digit box width (before the lean)
    double height = 0;    // digit box height
    double thickness = 0; // segment thickness
    double gap = 0;       // gap between neighbouring segments
    double slant = 0;     // x shift per pixel of height above the box bottom
    double pointSize = 0; // diameter of the decimal point

    // The outline of `segment` of cell `cell` (0 = leftmost).
    QPolygonF Segment(int cell, TSegment segment) const;
    // A point well inside the segment (its centre), for locating it.
    QPointF SegmentCentre(int cell, TSegment segment) const;
    // The bounding box of the round decimal point of cell `cell`.
    QRectF Point(int cell) const;

private:
    QPointF Lean(double x, double y) const;
};

TDigitGroupLayout DigitGroupLayout(QSize size, int digits);
