// SPDX-License-Identifier: GPL-3.0-or-later
#include "logmodel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace {

// A wide text starts at the next even pool offset, so that its UTF-16 code
// units are aligned.
constexpr std::uint32_t AlignWide(std::uint32_t offset)
{
    // Rounds an offset up to the next even number, e.g. 5 becomes 6 and 6 stays 6.
    return (offset + 1u) & ~1u;
}

// Pool offsets are kept as 32-bit ends, so the pool may not grow past the largest uint32 value;
// Append throws before crossing it.
constexpr std::uint64_t MaxPool = std::numeric_limits<std::uint32_t>::max();

} // namespace

QString TLogCellText::ToString() const
{
    // A narrow text is read as Latin-1 and a wide one as UTF-16; a text with neither pointer set,
    // as an empty cell gives, becomes an empty QString.
    if (latin1)
        return QString::fromLatin1(latin1, size);
    if (utf16)
        return QString::fromUtf16(utf16, size);
    return {};
}

// ---------------------------------------------------------------------------

TLogData::TLogData(int cols, int rows)
    : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)), widths_(std::size_t(cols_), LogDefaultColWidth), rowFirst_{0}
{
}

TLogData TLogData::Fresh()
{
    static const int widths[] = {160, 156, 160, 159, 160, 158};
    static const char* const headers[] = {"Date", "Time", "Distance", "Direction", "Amperage", "Temperature"};
    // The headers are given in row-major order, so the builder never sorts; row 1 stays empty and
    // takes no memory.
    TLogBuilder b(6, 2);
    for (int c = 0; c < 6; ++c) {
        b.SetColWidth(c, widths[c]);
        b.SetCell(0, c, QString::fromLatin1(headers[c]));
    }
    return b.Finish();
}

TLogCellText TLogData::TextAt(std::uint32_t index) const
{
    // A text starts where the previous cell's text ends, and a wide text skips the alignment byte:
    // with the previous end at 5 and this end at 12, a wide text starts at 6 and holds (12 - 6) /
    // 2 = 3 code units.
    const std::uint32_t prevEnd = index ? cellEnd_[index - 1] : 0;
    const std::uint32_t end = cellEnd_[index];
    TLogCellText t;
    if (cellCol_[index] & WideFlag) {
        const std::uint32_t start = AlignWide(prevEnd);
        t.utf16 = reinterpret_cast<const char16_t*>(pool_.data() + start);
        t.size = qsizetype(end - start) / 2;
    } else {
        t.latin1 = pool_.data() + prevEnd;
        t.size = qsizetype(end - prevEnd);
    }
    return t;
}

std::ptrdiff_t TLogData::Find(int row, int col) const
{
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_ || rowIds_.empty())
        return -1;
    const auto r = std::uint32_t(row);
    std::size_t slot;
    // rowIds_ is strictly ascending from 0 or more, so rowIds_[r] == r means slots 0..r hold rows
    // 0..r and slot r is row r; otherwise a binary search is needed, e.g. with rowIds_ {0, 1, 4}
    // row 4 is found at slot 2.
    if (r < rowIds_.size() && rowIds_[r] == r) {
        slot = r; // every row up to this one holds cells: the usual case
    } else {
        const auto it = std::lower_bound(rowIds_.begin(), rowIds_.end(), r);
        if (it == rowIds_.end() || *it != r)
            return -1;
        slot = std::size_t(it - rowIds_.begin());
    }
    const std::uint32_t first = rowFirst_[slot];
    const std::uint32_t last = rowFirst_[slot + 1];
    const auto c = std::uint16_t(col);
    // Columns within a row are ascending, so a short row is scanned and the scan stops at the
    // first larger column; a longer row is searched by binary search with WideFlag masked off.
    if (last - first <= 16) {
        for (std::uint32_t i = first; i < last; ++i) {
            const std::uint16_t ci = cellCol_[i] & ColMask;
            if (ci == c)
                return std::ptrdiff_t(i);
            if (ci > c)
                break;
        }
        return -1;
    }
    const auto begin = cellCol_.begin() + first;
    const auto end = cellCol_.begin() + last;
    const auto it = std::lower_bound(begin, end, c, [](std::uint16_t a, std::uint16_t b) { return (a & ColMask) < b; });
    if (it == end || (*it & ColMask) != c)
        return -1;
    return std::ptrdiff_t(it - cellCol_.begin());
}

TLogCellText TLogData::CellText(int row, int col) const
{
    const std::ptrdiff_t i = Find(row, col);
    return i < 0 ? TLogCellText{} : TextAt(std::uint32_t(i));
}

QString TLogData::Cell(int row, int col) const
{
    return CellText(row, col).ToString();
}

qsizetype TLogData::LongestCell(int* row, int* col) const
{
    qsizetype best = 0;
    // The comparison is strict, so of equally long cells the first in row order is reported; with
    // no cells 0 is returned and row and col are not written.
    ForEachCell([&](int r, int c, const TLogCellText& t) {
        if (t.size > best) {
            best = t.size;
            if (row)
                *row = r;
            if (col)
                *col = c;
        }
    });
    return best;
}

bool TLogData::operator==(const TLogData& other) const
{
    // With equal cell counts, finding every cell of this grid in the other with the same code
    // units proves both hold the same cells; a narrow text and a wide text with the same
    // characters compare equal.
    if (cols_ != other.cols_ || rows_ != other.rows_ || widths_ != other.widths_ || CellCount() != other.CellCount())
        return false;
    bool same = true;
    ForEachCell([&](int r, int c, const TLogCellText& t) {
        if (!same)
            return;
        const TLogCellText o = other.CellText(r, c);
        if (o.size != t.size) {
            same = false;
            return;
        }
        for (qsizetype i = 0; i < t.size && same; ++i)
            same = t.At(i) == o.At(i);
    });
    return same;
}

// ---------------------------------------------------------------------------

TLogBuilder::TLogBuilder(int cols, int rows, qint64 expectedBytes)
    : data_(cols, rows)
{
    // TLogData starts rowFirst_ as {0}; the builder clears it because Append pushes each row's
    // first index and Finish pushes the closing end.
    data_.rowFirst_.clear();
    if (expectedBytes > 0) {
        // Only address space: the vectors are filled by appending, so a page
        // becomes resident when text lands on it. Every cell line of a log
        // file takes at least 14 bytes ("c,r,x" and CR LF in UTF-16).
        const auto bytes = std::uint64_t(expectedBytes);
        data_.pool_.reserve(std::size_t(std::min(bytes, MaxPool)));
        // For example, 1,400,000 expected bytes reserve 100,001 cells.
        const std::size_t cells = std::size_t(bytes / 14 + 1);
        data_.cellCol_.reserve(cells);
        data_.cellEnd_.reserve(cells);
        // Every row that holds cells has at least one, so the row hint is capped by the cell hint.
        const std::size_t rowsHint = std::min<std::size_t>(std::size_t(std::max(rows, 0)), cells);
        data_.rowIds_.reserve(rowsHint);
        data_.rowFirst_.reserve(rowsHint + 1);
    }
}

void TLogBuilder::SetColWidth(int col, int width)
{
    if (col >= 0 && col < data_.cols_)
        data_.widths_[std::size_t(col)] = width;
}

void TLogBuilder::SetCell(int row, int col, const QString& text)
{
    bool narrow = true;
    // The text is narrow only if every UTF-16 code unit is below 0x100.
    for (QChar ch : text)
        narrow = narrow && ch.unicode() < 0x100;
    SetCell(row, col, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())), narrow);
}

void TLogBuilder::SetCell(int row, int col, std::u16string_view text, bool narrow)
{
    if (row < 0 || col < 0 || row >= data_.rows_ || col >= data_.cols_)
        return;
    const auto r = std::uint32_t(row);
    const auto c = std::uint16_t(col);
    if (unordered_) {
        Append(r, c, text, narrow);
        return;
    }
    // A cell before the last one given switches to unordered mode for good: from then on every
    // cell is appended with its row in cellRow_, empty texts too, so that an empty text can still
    // override an earlier one in Finish.
    if (any_ && (r < lastRow_ || (r == lastRow_ && c < lastCol_))) {
        GoUnordered();
        Append(r, c, text, narrow);
        return;
    }
    // The same cell given twice in a row: its previous text is dropped, so the new text replaces
    // it, and an empty text leaves the cell empty.
    if (any_ && r == lastRow_ && c == lastCol_)
        DropLast();
    if (!text.empty())
        Append(r, c, text, narrow);
}

void TLogBuilder::Append(std::uint32_t row, std::uint16_t col, std::u16string_view text, bool narrow)
{
    auto& d = data_;
    const std::uint32_t prevEnd = d.cellEnd_.empty() ? 0 : d.cellEnd_.back();
    const std::uint64_t start = narrow ? prevEnd : AlignWide(prevEnd);
    const std::uint64_t end = start + std::uint64_t(text.size()) * (narrow ? 1 : 2);
    // Both limits are checked before anything grows, so a throw leaves the builder as it was.
    if (end > MaxPool)
        throw std::length_error("The log's cell texts take more than 4 GiB");
    if (d.cellEnd_.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The log holds too many cells");

    // In ordered mode a new row takes a slot, and rowFirst_ records the index its first cell gets.
    if (!unordered_ && (d.rowIds_.empty() || d.rowIds_.back() != row)) {
        d.rowIds_.push_back(row);
        d.rowFirst_.push_back(std::uint32_t(d.cellEnd_.size()));
    }
    const std::size_t at = d.pool_.size();
    d.pool_.resize(std::size_t(end));
    char* dst = d.pool_.data() + at;
    if (narrow) {
        const char16_t* src = text.data();
        for (std::size_t i = 0, n = text.size(); i < n; ++i)
            dst[i] = char(src[i]);
    } else {
        // With the previous end at 5, a wide text starts at 6, the pool is resized to 6 + 2n bytes
        // and byte 5 is zeroed.
        if (start > prevEnd)
            *dst++ = 0; // the alignment byte
        std::memcpy(dst, text.data(), text.size() * 2);
    }
    d.cellCol_.push_back(std::uint16_t(col | (narrow ? 0 : TLogData::WideFlag)));
    d.cellEnd_.push_back(std::uint32_t(end));
    if (unordered_)
        cellRow_.push_back(row);
    any_ = true;
    lastRow_ = row;
    lastCol_ = col;
}

void TLogBuilder::DropLast()
{
    auto& d = data_;
    d.cellEnd_.pop_back();
    d.cellCol_.pop_back();
    // Truncating the pool to the previous cell's end also removes any alignment byte of the
    // dropped text.
    d.pool_.resize(d.cellEnd_.empty() ? 0 : d.cellEnd_.back());
    // When the dropped cell was the only one in its row, the row's slot goes too.
    if (!d.rowFirst_.empty() && d.rowFirst_.back() == d.cellEnd_.size()) {
        d.rowFirst_.pop_back();
        d.rowIds_.pop_back();
    }
    any_ = !d.cellEnd_.empty();
    // The last position is restored from the cell now last, so the ordering checks in SetCell go
    // on from there.
    if (any_) {
        lastRow_ = d.rowIds_.back();
        lastCol_ = d.cellCol_.back() & TLogData::ColMask;
    }
}

void TLogBuilder::GoUnordered()
{
    auto& d = data_;
    cellRow_.resize(d.cellEnd_.size());
    for (std::size_t slot = 0; slot < d.rowIds_.size(); ++slot) {
        // While building, rowFirst_ has no closing entry, so the last slot's cells run to the
        // current cell count.
        const std::uint32_t end = slot + 1 < d.rowFirst_.size() ? d.rowFirst_[slot + 1] : std::uint32_t(d.cellEnd_.size());
        std::fill(cellRow_.begin() + d.rowFirst_[slot], cellRow_.begin() + end, d.rowIds_[slot]);
    }
    d.rowIds_.clear();
    d.rowFirst_.clear();
    unordered_ = true;
}

TLogData TLogBuilder::Finish()
{
    if (!unordered_) {
        // The closing entry lets ForEachCell and Find read rowFirst_[slot + 1] for every slot.
        data_.rowFirst_.push_back(std::uint32_t(data_.cellEnd_.size()));
        any_ = false;
        return std::move(data_);
    }

    // Sort the cells into row-major order; of repeated cells the last given wins.
    const TLogData& src = data_;
    const std::size_t n = src.cellEnd_.size();
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // The sort is stable, so repeats of one cell keep the order they were given and the last given
    // comes last in its run; the loop below keeps only that one. Given (2,1,"a") and then
    // (2,1,""), the empty text wins and the cell stays empty.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (cellRow_[a] != cellRow_[b])
            return cellRow_[a] < cellRow_[b];
        return (src.cellCol_[a] & TLogData::ColMask) < (src.cellCol_[b] & TLogData::ColMask);
    });

    TLogBuilder out(src.cols_, src.rows_);
    out.data_.widths_ = src.widths_;
    std::u16string wide;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t i = order[k];
        if (k + 1 < n) {
            const std::uint32_t j = order[k + 1];
            if (cellRow_[j] == cellRow_[i] && (src.cellCol_[j] & TLogData::ColMask) == (src.cellCol_[i] & TLogData::ColMask))
                continue; // a later line sets this cell again
        }
        const TLogCellText t = src.TextAt(i);
        if (t.size == 0)
            continue;
        // The text is copied into a UTF-16 buffer because Append takes a u16string_view; its
        // narrowness is kept from the source.
        wide.resize(std::size_t(t.size));
        for (qsizetype x = 0; x < t.size; ++x)
            wide[std::size_t(x)] = t.At(x);
        out.Append(cellRow_[i], src.cellCol_[i] & TLogData::ColMask, wide, t.latin1 != nullptr);
    }
    // The builder is left with a small fresh grid, and the new grid comes from the ordered path of
    // out.Finish().
    data_ = TLogData(1, 1);
    cellRow_.clear();
    unordered_ = false;
    any_ = false;
    return out.Finish();
}

// ---------------------------------------------------------------------------

TLogModel::TLogModel(QObject* parent)
    : QAbstractTableModel(parent), data_(std::make_shared<TLogData>(TLogData::Fresh()))
{
}

TLogData TLogModel::Swap(TLogData data)
{
    auto next = std::make_shared<TLogData>(std::move(data));
    // The reset brackets the pointer exchange, so views see the new row and column counts only
    // with the new grid.
    beginResetModel();
    std::shared_ptr<TLogData> previous = std::exchange(data_, std::move(next));
    endResetModel();
    // If the model held the only reference, the old grid is moved out; otherwise snapshot holders
    // still read it and it is copied.
    if (previous.use_count() == 1)
        return std::move(*previous);
    return *previous;
}

int TLogModel::rowCount(const QModelIndex& parent) const
{
    // Grid row 0 is the header, so a grid of 1 row shows 0 model rows.
    return parent.isValid() ? 0 : std::max(data_->RowCount() - 1, 0);
}

int TLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : data_->ColCount();
}

QVariant TLogModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return data_->Cell(index.row() + 1, index.column());
}

QVariant TLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return data_->Cell(0, section);
    // Vertical header numbers count from 1.
    return section + 1;
}

Qt::ItemFlags TLogModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
