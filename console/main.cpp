// The Tarmisk operator console.
#include "mainform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarmisk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarmisk"));
    QApplication::setOrganizationName(QStringLiteral("Tarmisk"));
    QApplication::setQuitOnLastWindowClosed(false);

    TMainForm MainForm;
    MainForm.show();
    return app.exec();
}
