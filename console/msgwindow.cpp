// SPDX-License-Identifier: GPL-3.0-or-later
#include "msgwindow.h"

#include "glyphs.h"
#include "syscolors.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#ifndef TARMISK_VERSION
// A build that defines neither macro shows unknown in both places of the version text.
#define TARMISK_VERSION "unknown"
#endif
#ifndef TARMISK_BUILD_DATE
#define TARMISK_BUILD_DATE "unknown"
#endif

// The About label and its Copy button both call this, so the clipboard gets exactly the text
// shown.
QString VersionText()
{
    return QStringLiteral("Tarmisk %1 (built %2)").arg(QStringLiteral(TARMISK_VERSION), QStringLiteral(TARMISK_BUILD_DATE));
}

// Falls back to the primary screen, and does nothing when there is none. Example: an available
// area at 0,0 sized 1920x1040 has its centre at 959,519, so a 485x98 frame is moved to 717,471.
void CentreOnDesktop(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// A top-level window with a title bar only, for the transient messages: CustomizeWindowHint with
// just WindowTitleHint leaves out the title bar's buttons.
TMsgWindow::TMsgWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MsgWindow"));
    setWindowTitle(QStringLiteral("Message "));
    setWindowIcon(ProgramIcon());
    resize(485, 98);
    // Shown without taking the keyboard away from the operator's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The placeholder text is replaced by each message. The minimum width of 453 keeps a 16-pixel
    // margin on both sides of the 485-pixel window.
    msg_ = new QLabel(QStringLiteral("Msg"), this);
    msg_->setObjectName(QStringLiteral("Msg"));
    msg_->setFont(PixelFont(QStringLiteral("Tahoma"), 21));
    SetTextColor(msg_, clWindowText());
    msg_->move(16, 40);
    msg_->setMinimumWidth(485 - 32);
    // Centred after resize, so the centring uses the final 485x98 size.
    CentreOnDesktop(this);
}

namespace {

// adjustSize fits each label to its text and font, so only the top-left position is given.
QLabel* AboutLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int px, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(PixelFont(QStringLiteral("Tahoma"), px));
    SetTextColor(label, color);
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

// Fixed at 537x338. The raised panel at 8,7, sized 521x322, leaves 8 pixels on the right and 9
// below.
TFirm::TFirm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Firm"));
    setWindowTitle(QStringLiteral("  About"));
    setWindowIcon(ProgramIcon());
    setFixedSize(537, 338);
    setFont(PixelFont(QStringLiteral("Tahoma"), 16));
    // Esc closes it, as it closes any dialog.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // close() hides the window unless WA_DeleteOnClose is set, which this constructor does not do,
    // so the next About click shows this same window.
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(8, 7, 521, 322);

    AboutLabel(panel, QStringLiteral("Heading"), QStringLiteral("Development of electronic devices"), 16, 23, 32, VrColor(clNavy));
    AboutLabel(panel, QStringLiteral("CompanyName"), QStringLiteral("Tarmisk Devices"), 62, 76, 47, VrColor(clMaroon));
    AboutLabel(panel, QStringLiteral("Street"), QStringLiteral("1 Workshop Lane"), 62, 139, 27, clWindowText());
    AboutLabel(panel, QStringLiteral("City"), QStringLiteral("Example City"), 62, 173, 27, clWindowText());
    AboutLabel(panel, QStringLiteral("Country"), QStringLiteral("Exampleland"), 62, 204, 27, clWindowText());
    AboutLabel(panel, QStringLiteral("Email"), QStringLiteral("support@tarmisk.example"), 62, 243, 16, VrColor(clBlue));
    AboutLabel(panel, QStringLiteral("Web"), QStringLiteral("www.tarmisk.example"), 62, 268, 16, VrColor(clBlue));
    AboutLabel(panel, QStringLiteral("Phone"), QStringLiteral("+00 000 000 000"), 249, 268, 16, VrColor(clBlue));

    // The version, below the address, and its Copy button.
    QLabel* version = AboutLabel(panel, QStringLiteral("Version"), VersionText(), 62, 295, 13, clWindowText());
    // Selectable, so the version can also be copied by hand.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version->setAccessibleName(QStringLiteral("Version"));
    auto* copy = new QPushButton(QStringLiteral("Copy"), panel);
    copy->setObjectName(QStringLiteral("CopyVersion"));
    copy->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
    copy->setGeometry(437, 290, 70, 24);
    copy->setAccessibleName(QStringLiteral("Copy version"));
    copy->setToolTip(QStringLiteral("Copies the version to the clipboard"));
    connect(copy, &QPushButton::clicked, this, [] { QGuiApplication::clipboard()->setText(VersionText()); });
    // Centred after setFixedSize, so the final size is the one centred.
    CentreOnDesktop(this);
}
