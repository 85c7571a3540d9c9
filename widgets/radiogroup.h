// SPDX-License-Identifier: GPL-3.0-or-later
// A captioned group of radio buttons laid out in columns, with the selected
// item as an index: -1 when nothing is selected. Tab enters the group at the
// selected item; the arrow keys move the selection.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex NOTIFY ItemIndexChanged)
    Q_PROPERTY(int columns READ Columns WRITE SetColumns)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    void SetItems(const QStringList& items);
    QStringList Items() const;
    int Count() const { return int(buttons_.size()); }
    QRadioButton* Button(int index) const { return buttons_.value(index); }

    int Columns() const { return columns_; }
    void SetColumns(int columns);

    int ItemIndex() const;
    // Below -1 selects nothing, beyond the last item selects the last one.
    void SetItemIndex(int index);

signals:
    void ItemIndexChanged(int index);

private:
    void Arrange();
    // Only the selected item (the first while none is) takes Tab.
    void UpdateTabStop();

    QList<QRadioButton*> buttons_;
    QButtonGroup* group_;
    QGridLayout* grid_;
    int columns_ = 1;
};
