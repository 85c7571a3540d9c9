// SPDX-License-Identifier: GPL-3.0-or-later
#include "logprint.h"

#include "logfile.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPagedPaintDevice>

#include <algorithm>
#include <cmath>

namespace {

constexpr double CellPadding = 4; // each side
constexpr double MinColWidth = 24;

QFont PrintFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

} // namespace

QList<TLogPrintPage> LogPrintPages(const std::vector<double>& colWidths, int rowCount, double rowHeight, QSizeF page)
{
    // Column bands: as many columns as fit across, at least one.
    QList<std::pair<int, int>> bands;
    const int cols = int(colWidths.size());
    for (int c = 0; c < cols;) {
        double used = colWidths[std::size_t(c)];
        int end = c + 1;
        while (end < cols && used + colWidths[std::size_t(end)] <= page.width()) {
            used += colWidths[std::size_t(end)];
            ++end;
        }
        bands.append({c, end});
        c = end;
    }
    // Rows per page below the header row, leaving the last row for the page number.
    const int perPage = std::max(1, int(std::floor(page.height() / rowHeight)) - 2);
    QList<TLogPrintPage> pages;
    const int dataRows = std::max(rowCount - 1, 0);
    for (int first = 1; first == 1 || first < rowCount; first += perPage) {
        const int end = dataRows == 0 ? 1 : std::min(first + perPage, rowCount);
        for (const auto& band : bands)
            pages.append({first, end, band.first, band.second});
        if (dataRows == 0)
            break;
    }
    return pages;
}

std::vector<double> LogPrintColumnWidths(const TLogData& data, const QFont& font, double maxWidth)
{
    const QFontMetricsF fm(font);
    std::vector<double> widest(std::size_t(data.ColCount()), 0.0);
    data.ForEachCell([&](int, int col, const TLogCellText& t) {
        double w;
        if (t.latin1 && t.size <= 64) {
            // The usual short texts: no need for a QString.
            w = 0;
            for (qsizetype i = 0; i < t.size; ++i)
                w += fm.horizontalAdvance(QChar(char16_t(static_cast<unsigned char>(t.latin1[i]))));
        } else {
            w = fm.horizontalAdvance(t.ToString());
        }
        widest[std::size_t(col)] = std::max(widest[std::size_t(col)], w);
    });
    for (double& w : widest)
        w = std::min(std::max(std::ceil(w) + 2 * CellPadding + 1, MinColWidth), maxWidth);
    return widest;
}

namespace {

// Why the printer could not write `out`: the system's reason, when a file
// of that name cannot be opened for writing.
QString OutputFailureReason(const QString& out)
{
    const bool existed = QFileInfo::exists(out);
    QFile f(out);
    if (!f.open(QIODevice::ReadWrite))
        return f.errorString();
    f.close();
    if (!existed)
        f.remove();
    return QStringLiteral("The printer could not write it");
}

} // namespace

void PrintLog(const TLogData& data, QPagedPaintDevice& printer, const QString& outputFileName,
              const TPrintProgress& progress)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString& out = outputFileName;
        throw TLogError(out.isEmpty() ? QStringLiteral("The printer could not be started")
                                      : LogCannotCreateText(out, OutputFailureReason(out)));
    }
    // Lay out in pixels at 96 dpi, like the screen.
    const int resolution = printer.logicalDpiY();
    const double scale = resolution / 96.0;
    painter.scale(scale, scale);
    const QRectF paint = printer.pageLayout().paintRectPixels(resolution);
    const QSizeF page(paint.width() / scale, paint.height() / scale);

    const QFont font = PrintFont();
    painter.setFont(font);
    const QFontMetricsF fm(font);
    const double rowHeight = std::ceil(fm.height()) + 4;
    // On a whole pixel, as the row heights and the column widths are: the
    // shortest numbers in the page's stream.
    const double baseline = std::round((rowHeight - fm.height()) / 2 + fm.ascent());
    const std::vector<double> widths = LogPrintColumnWidths(data, font, page.width());
    const QList<TLogPrintPage> pages = LogPrintPages(widths, data.RowCount(), rowHeight, page);
    // A column as wide as its widest text needs no eliding; only one capped
    // at the page's width may hold texts that overflow.
    std::vector<bool> capped(widths.size());
    for (std::size_t c = 0; c < widths.size(); ++c)
        capped[c] = widths[c] >= page.width();

    const QPen gridPen(QColor(128, 128, 128), 0);
    const QPen textPen(Qt::black);
    const QColor headerFace(224, 224, 224);
    const auto drawText = [&](int row, double y, const TLogPrintPage& p) {
        double x = 0;
        for (int c = p.firstCol; c < p.endCol; ++c) {
            const double w = widths[std::size_t(c)];
            const TLogCellText t = data.CellText(row, c);
            if (t.size) {
                QString text = t.ToString();
                const double room = w - 2 * CellPadding;
                if (capped[std::size_t(c)] && fm.horizontalAdvance(text) > room)
                    text = fm.elidedText(text, Qt::ElideRight, room);
                painter.drawText(QPointF(x + CellPadding, y + baseline), text);
            }
            x += w;
        }
    };

    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            throw TLogError(QStringLiteral("The printer failed at page %1").arg(i + 1));
        }
        const TLogPrintPage& p = pages[i];
        double right = 0;
        for (int c = p.firstCol; c < p.endCol; ++c)
            right += widths[std::size_t(c)];
        const double bottom = rowHeight * (1 + p.endRow - p.firstRow);

        // The header row's face, every text, then the grid as lines, each
        // with one pen for the whole page.
        painter.fillRect(QRectF(0, 0, right, rowHeight), headerFace);
        painter.setPen(textPen);
        drawText(0, 0, p);
        double y = rowHeight;
        for (int r = p.firstRow; r < p.endRow; ++r, y += rowHeight)
            drawText(r, y, p);
        // In whole device units: the shortest numbers in the page's stream.
        const auto d = [scale](double v) { return double(qRound(v * scale)); };
        QPainterPath grid;
        for (double ly = 0; ly <= bottom + rowHeight / 2; ly += rowHeight) {
            grid.moveTo(0, d(ly));
            grid.lineTo(d(right), d(ly));
        }
        double lx = 0;
        grid.moveTo(0, 0);
        grid.lineTo(0, d(bottom));
        for (int c = p.firstCol; c < p.endCol; ++c) {
            lx += widths[std::size_t(c)];
            grid.moveTo(d(lx), 0);
            grid.lineTo(d(lx), d(bottom));
        }
        painter.save();
        painter.resetTransform();
        painter.strokePath(grid, gridPen);
        painter.restore();
        painter.setPen(textPen);
        painter.drawText(QRectF(0, page.height() - rowHeight, page.width(), rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size()));
        if (progress && !progress(int(i + 1), int(pages.size()))) {
            painter.end();
            throw TLogCancelled();
        }
    }
    if (!painter.end())
        throw TLogError(QStringLiteral("The printer failed to finish the log"));
}
