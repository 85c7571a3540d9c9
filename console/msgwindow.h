// SPDX-License-Identifier: GPL-3.0-or-later
// The transient message window: a small window with one label, shown by
// the main window for a couple of seconds at a time.
#pragma once

#include <QWidget>

class QLabel;

class TMsgWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMsgWindow(QWidget* parent = nullptr);
    QLabel* Msg() const { return msg_; }

private:
    QLabel* msg_;
};

// The About window. Below the firm's address it shows the console's
// version and build date, with a Copy button that puts them on the clipboard.
class TFirm : public QWidget {
    Q_OBJECT
public:
    explicit TFirm(QWidget* parent = nullptr);
};

// "Tarmisk <version> (built <yyyy-mm-dd>)", from the build.
QString VersionText();

// Centres a window on the screen it is on, or the primary one.
void CentreOnDesktop(QWidget* window);
