// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

// The group is exclusive, so at most one button is checked; idToggled fires for the button
// unchecked and for the one checked, and only the checked one reacts, so each change of selection
// signals once.
TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent)
    , group_(new QButtonGroup(this))
    , grid_(new QGridLayout(this))
{
    group_->setExclusive(true);
    grid_->setContentsMargins(8, 4, 8, 4);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            UpdateTabStop();
            emit ItemIndexChanged(ItemIndex());
        }
    });
}

void TRadioGroup::SetItems(const QStringList& items)
{
    // An equal list keeps the buttons and their selection.
    if (items == Items())
        return;
    // The selection index is kept across new items: with index 2 of three and a new list of two,
    // SetItemIndex clamps and selects index 1.
    const int keep = ItemIndex();
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        buttons_.append(b);
    }
    Arrange();
    SetItemIndex(keep);
    UpdateTabStop();
}

QStringList TRadioGroup::Items() const
{
    QStringList out;
    for (const QRadioButton* b : buttons_)
        out << b->text();
    return out;
}

void TRadioGroup::SetColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == columns_)
        return;
    columns_ = columns;
    Arrange();
}

void TRadioGroup::Arrange()
{
    for (QRadioButton* b : buttons_)
        grid_->removeWidget(b);
    // Buttons fill column by column: 5 items in 2 columns give 3 rows, items 0 to 2 in the first
    // column and 3 and 4 in the second.
    const int rows = (Count() + columns_ - 1) / std::max(1, columns_);
    for (int i = 0; i < Count(); ++i)
        grid_->addWidget(buttons_[i], rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    for (int c = 0; c < columns_; ++c)
        grid_->setColumnStretch(c, 1);
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // With 3 items, -5 gives -1 and 10 gives 2; with no items every index gives -1.
    index = std::clamp(index, -1, Count() - 1);
    if (index == ItemIndex())
        return;
    if (index < 0) {
        // An exclusive group will not uncheck its checked button, so exclusivity is lifted for the
        // clearing; -1 is signalled here because the idToggled handler reacts only to a checked
        // button.
        group_->setExclusive(false);
        for (QRadioButton* b : buttons_)
            b->setChecked(false);
        group_->setExclusive(true);
        UpdateTabStop();
        emit ItemIndexChanged(-1);
        return;
    }
    buttons_[index]->setChecked(true);
}

void TRadioGroup::UpdateTabStop()
{
    // As on every desktop, Tab enters the group at its selected item (at the
    // first while none is selected) and the arrow keys move the selection
    // (QAbstractButton does that among the buttons of one exclusive group).
    const int stop = std::max(0, ItemIndex());
    // Only this button takes Tab; the others still take a click.
    for (int i = 0; i < Count(); ++i)
        buttons_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}
