// SPDX-License-Identifier: GPL-3.0-or-later
#include "setpanel.h"

#include "advspinedit.h"
#include "radiogroup.h"

#include <QRadioButton>

QRect SetPanelLayout::FieldRect(TParamField field)
{
    const int column = field < 7 ? 0 : 1;
    const int row = int(field) % 7;
    return {column == 0 ? LeftX : RightX, FirstFieldY + row * RowPitch, FieldWidth, FieldHeight};
}

QRect SetPanelLayout::ModeRect()
{
    const int top = FirstFieldY + 6 * RowPitch + FieldHeight + ModeTopGap;
    return {LeftX, top, RightX + FieldWidth - LeftX, ModeHeight};
}

const QStringList& TSetPanel::ModeItems()
{
    static const QStringList items = {QStringLiteral("Single"), QStringLiteral("Repeat"),
                                      QStringLiteral("Oscillation")};
    return items;
}

TSetPanel::TSetPanel(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(SetPanelLayout::Face));
    setPalette(p);

    for (std::size_t i = 0; i < pfCount; ++i) {
        const TParamFieldInfo& info = ParamFields()[i];
        auto* f = new TAdvSpinEdit(this);
        f->setObjectName(QString::fromLatin1(info.objectName));
        f->SetLabelCaption(QString::fromLatin1(info.label));
        f->setToolTip(QString::fromLatin1(info.hint));
        f->setStatusTip(QString::fromLatin1(info.hint));
        f->SetTextColor(QColor(info.color));
        f->SetBounds(SetPanelLayout::FieldRect(TParamField(i)));
        fields_[i] = f;
    }
    fields_[pfPwmDown]->SetMinusToggle(true);

    mode_ = new TRadioGroup(this);
    mode_->setObjectName(QStringLiteral("Mode"));
    mode_->setTitle(QStringLiteral("Mode selection"));
    mode_->setToolTip(QStringLiteral("Select between VCM motor working modes"));
    mode_->setStatusTip(QStringLiteral("Select between VCM motor working modes"));
    mode_->SetColumns(3);
    mode_->SetItems(ModeItems());
    mode_->setGeometry(SetPanelLayout::ModeRect());

    const QList<QWidget*> order = TabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    resize(SetPanelLayout::PanelSize);
}

QList<QWidget*> TSetPanel::TabOrder() const
{
    QList<QWidget*> order;
    for (TParamField f : {pfHighLimit, pfLowLimit, pfTup, pfTidle, pfTstady, pfTupStd, pfTdown, pfTdownStd, pfPidP,
                          pfPidI, pfPidD, pfPwmUp, pfPwmDown, pfCurrLimit})
        order << fields_[f];
    for (int i = 0; i < mode_->Count(); ++i)
        order << mode_->Button(i);
    return order;
}
