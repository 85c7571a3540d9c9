// SPDX-License-Identifier: GPL-3.0-or-later
// The log grid's content and the table model the grid view shows.
//
// A log can hold up to 1,048,576 rows, so cells are not QStrings: all cell
// texts of a grid live in one byte pool, one after the other in row order.
// A text whose characters all fit in Latin-1 takes one byte per character,
// any other text two (UTF-16). Per cell the grid keeps only its column
// (2 bytes, with the width flag) and the end of its text in the pool
// (4 bytes); per row that holds anything, its index and its first cell
// (8 bytes). Empty cells take nothing, so memory follows the content and not
// the declared row and column counts.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// The limits of a log grid: those of the common spreadsheets.
inline constexpr int LogMaxRows = 1048576;
inline constexpr int LogMaxCols = 16384;
// The column width a column has until a width line sets it.
inline constexpr int LogDefaultColWidth = 64;

// One cell text as it sits in the pool: either Latin-1 bytes or UTF-16.
struct TLogCellText {
    const char* latin1 = nullptr;  // set for a narrow text
    const char16_t* utf16 = nullptr; // set for a wide text
    qsizetype size = 0;            // in characters (UTF-16 code units)

    QString ToString() const;
    // The character at i as a UTF-16 code unit.
    char16_t At(qsizetype i) const { return latin1 ? char16_t(static_cast<unsigned char>(latin1[i])) : utf16[i]; }
};

class TLogData {
public:
    // An empty grid of the given size, every column LogDefaultColWidth wide.
    TLogData(int cols = 1, int rows = 1);

    // The grid of a fresh log sheet: 6 columns, the header row and one empty
    // row, the header texts and the column widths of the log tab.
    static TLogData Fresh();

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; } // the header row counts
    int ColWidth(int col) const { return widths_[std::size_t(col)]; }
    const std::vector<int>& ColWidths() const { return widths_; }

    // The text of a cell; empty for an empty cell or one outside the grid.
    QString Cell(int row, int col) const;
    TLogCellText CellText(int row, int col) const;

    // The number of non-empty cells.
    qsizetype CellCount() const { return qsizetype(cellEnd_.size()); }
    // The bytes the cell texts take in the pool.
    qsizetype PoolBytes() const { return qsizetype(pool_.size()); }
    // The longest cell text, in UTF-16 code units, and where it is.
    qsizetype LongestCell(int* row = nullptr, int* col = nullptr) const;

    // Calls f(row, col, const TLogCellText&) for every non-empty cell, row by
    // row and within a row column by column.
    template <class F>
    void ForEachCell(F&& f) const
    {
        for (std::size_t slot = 0; slot < rowIds_.size(); ++slot) {
            const int row = int(rowIds_[slot]);
            for (std::uint32_t i = rowFirst_[slot]; i < rowFirst_[slot + 1]; ++i)
                f(row, int(cellCol_[i] & ColMask), TextAt(i));
        }
    }

    bool operator==(const TLogData& other) const; // same size, widths and texts

private:
    friend class TLogBuilder;
    static constexpr std::uint16_t ColMask = 0x3FFF;
    static constexpr std::uint16_t WideFlag = 0x8000;

    TLogCellText TextAt(std::uint32_t index) const;
    std::ptrdiff_t Find(int row, int col) const; // cell index or -1

    int cols_ = 1;
    int rows_ = 1;
    std::vector<int> widths_;
    std::vector<std::uint32_t> rowIds_;   // rows that hold cells, ascending
    std::vector<std::uint32_t> rowFirst_; // first cell of each such row, plus the end
    std::vector<std::uint16_t> cellCol_;  // column | WideFlag
    std::vector<std::uint32_t> cellEnd_;  // end of the text in pool_; it starts where the previous ends
    std::vector<char> pool_;
};

// Fills a grid cell by cell. Cells given in row-major order (the order a log
// file has) cost nothing extra; any other order, and repeated cells, are
// sorted out in Finish(), a later cell winning over an earlier one.
class TLogBuilder {
public:
    // expectedBytes: a hint of the text volume to come (the file size), used
    // to reserve address space only; pages are touched as they fill.
    TLogBuilder(int cols, int rows, qint64 expectedBytes = 0);

    int ColCount() const { return data_.cols_; }
    int RowCount() const { return data_.rows_; }
    void SetColWidth(int col, int width);
    // Sets a cell inside the grid; an empty text empties the cell. A text
    // narrow == true must hold only characters below 0x100.
    void SetCell(int row, int col, std::u16string_view text, bool narrow);
    void SetCell(int row, int col, const QString& text);

    TLogData Finish();

private:
    void Append(std::uint32_t row, std::uint16_t col, std::u16string_view text, bool narrow);
    void DropLast();
    void GoUnordered();

    TLogData data_;
    bool any_ = false;
    std::uint32_t lastRow_ = 0;
    std::uint16_t lastCol_ = 0;
    bool unordered_ = false;
    std::vector<std::uint32_t> cellRow_; // only once unordered
};

// The table model of the grid view. Grid row 0 is the fixed header row: it is
// shown by the view's horizontal header, so model row r is grid row r + 1.
class TLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TLogModel(QObject* parent = nullptr);

    const TLogData& Data() const { return *data_; }
    // The grid as it is now, for work on another thread: it stays as it is
    // for as long as the snapshot is held, whatever the model shows next.
    std::shared_ptr<const TLogData> Snapshot() const { return data_; }
    // Replaces the whole grid in one reset and hands back the previous one
    // (a copy when a snapshot of it is still held).
    TLogData Swap(TLogData data);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::shared_ptr<TLogData> data_; // handed out as const only
};
