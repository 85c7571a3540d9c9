// SPDX-License-Identifier: GPL-3.0-or-later
#include "comsetupdialog.h"

#include "comport.h"
#include "prompt.h"

#include <QComboBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

// Lists the live links in the board folder under the user's runtime location, sorted by name; a
// link counts only if it is a symbolic link whose target still exists, so a dead board's link left
// in the folder is skipped rather than offered as a port.
QStringList SimulatedBoardLinks()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QStringList links;
    // With no runtime location there is no folder to look in, so no simulated board is offered.
    if (runtime.isEmpty())
        return links;
    const QDir dir(runtime + QStringLiteral("/tarmisk-boards"));
    for (const QFileInfo& info : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // A link whose pseudo-terminal has gone belongs to a board that died.
        if (info.isSymLink() && QFileInfo::exists(info.symLinkTarget()))
            links << info.absoluteFilePath();
    }
    return links;
}

// Each port's label is its device path, with the system's description added in parentheses when
// there is one, e.g. "/dev/ttyUSB0  (USB serial)"; the name stays the bare path, since that is
// what the port is opened by.
QList<TPortChoice> AvailablePorts()
{
    QList<TPortChoice> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString label = info.systemLocation();
        if (!info.description().isEmpty())
            label += QStringLiteral("  (%1)").arg(info.description());
        ports.append({info.systemLocation(), label});
    }
    // Sorting compares the device paths, not the labels, so a description never changes the order.
    std::sort(ports.begin(), ports.end(), [](const TPortChoice& a, const TPortChoice& b) { return a.name < b.name; });
    // The boards are added after the sort, so they always follow every system port, in the name
    // order SimulatedBoardLinks gives them.
    for (const QString& link : SimulatedBoardLinks())
        ports.append({link, link + QStringLiteral("  (simulated board)")});
    return ports;
}

namespace {

// A stored index outside the list (e.g. -1 or 20) is ignored, and the box keeps the first choice
// it selects when the items are added.
QComboBox* MakeList(const QStringList& choices, int current, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems(choices);
    if (current >= 0 && current < choices.size())
        box->setCurrentIndex(current);
    return box;
}

} // namespace

TComSetupDialog::TComSetupDialog(const TComPortSettings& current, QWidget* parent)
    : QDialog(parent)
    , current_(current)
{
    setWindowTitle(QStringLiteral("Setup"));
    setObjectName(QStringLiteral("Setup"));

    // The port list is refreshed every time the dialog opens; a device path
    // that the system does not list (a by-id link, a pseudo-terminal) can be
    // typed in.
    port_ = new QComboBox(this);
    port_->setEditable(true);
    // Typed paths are not added as items, so Chosen() finds them only through the edit text.
    port_->setInsertPolicy(QComboBox::NoInsert);
    port_->setMinimumContentsLength(36);
    // The row whose device path equals the stored port; when none matches, the stored path is put
    // in the edit text instead, so an unlisted device still shows and is kept on OK.
    int found = -1;
    for (const TPortChoice& p : AvailablePorts()) {
        port_->addItem(p.label, p.name);
        if (p.name == current.port)
            found = port_->count() - 1;
    }
    if (found >= 0)
        port_->setCurrentIndex(found);
    else
        port_->setEditText(current.port);

    // Each list's row number is the settings value itself; Chosen() casts the current row straight
    // back, so the text lists must stay in enum order.
    baud_ = MakeList(BaudRateTexts(), current.baudRate, this);
    dataBits_ = MakeList(DataBitsTexts(), current.dataBits, this);
    stopBits_ = MakeList(StopBitsTexts(), current.stopBits, this);
    parity_ = MakeList(ParityTexts(), current.parity, this);
    flow_ = MakeList(FlowControlTexts(), current.FlowChoice(), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port"), port_);
    form->addRow(QStringLiteral("Baud rate"), baud_);
    form->addRow(QStringLiteral("Data bits"), dataBits_);
    form->addRow(QStringLiteral("Stop bits"), stopBits_);
    form->addRow(QStringLiteral("Parity"), parity_);
    form->addRow(QStringLiteral("Flow control"), flow_);
    // A screen reader names each list by its label, not by the value shown.
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
        if (label && field)
            field->setAccessibleName(label->text());
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TComPortSettings TComSetupDialog::Chosen() const
{
    // Starting from the current settings keeps any field the dialog does not show unchanged.
    TComPortSettings s = current_;
    const QString typed = port_->currentText().trimmed();
    // The shown text is looked up as a label: picking "/dev/ttyS0  (desc)" yields the item's name
    // "/dev/ttyS0", while a typed " /dev/pts/3 " matches no label and yields the trimmed
    // "/dev/pts/3".
    const int item = port_->findText(port_->currentText());
    s.port = item >= 0 ? port_->itemData(item).toString() : typed;
    s.baudRate = TBaudRate(baud_->currentIndex());
    s.dataBits = TDataBits(dataBits_->currentIndex());
    s.stopBits = TStopBits(stopBits_->currentIndex());
    s.parity = TParity(parity_->currentIndex());
    s.SetFlowChoice(TFlowControlChoice(flow_->currentIndex()));
    return s;
}

bool ShowSetupDialog(TComPort& port, QWidget* parent)
{
    TComSetupDialog dialog(port.Settings(), parent);
    // Anything but Accepted (Cancel, closing the window) returns before the port is touched.
    if (Prompt().Exec(dialog) != QDialog::Accepted)
        return false;
    port.SetSettings(dialog.Chosen());
    return true;
}
