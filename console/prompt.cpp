// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompt.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// The one slot for the prompt in force. As a function-local static it is built on first use with
// the default TPrompt. SetPrompt empties it and refills it in the same call, so Prompt() always
// finds an object there.
std::unique_ptr<TPrompt>& Installed()
{
    static std::unique_ptr<TPrompt> prompt = std::make_unique<TPrompt>();
    return prompt;
}

// The application's title. Not Qt's display name: set, Qt would append it
// to every window title.
QString Title()
{
    return QStringLiteral("Tarmisk");
}

// Shared by OpenFile and SaveFile. The loop reruns the same dialog, keeping its folder and typed
// name, when a chosen name fails pathMustExist or rejectReadOnly; the warning is parented to the
// dialog so it shows on top of it.
QString RunFileDialog(QWidget* parent, const TFileDialogSpec& spec, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, spec.title);
    dialog.setAcceptMode(mode);
    // promptOverwrite false adds DontConfirmOverwrite to whatever options the caller gave; true
    // leaves them as they are.
    dialog.setOptions(spec.options | (spec.promptOverwrite ? QFileDialog::Options{} : QFileDialog::DontConfirmOverwrite));
    dialog.setNameFilters(spec.filters);
    dialog.setDefaultSuffix(spec.defaultSuffix);
    dialog.setFileMode(spec.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!spec.selectedFile.isEmpty())
        dialog.selectFile(spec.selectedFile);
    for (;;) {
        // Cancelling, or accepting with nothing selected, gives the empty string that callers read
        // as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString name = dialog.selectedFiles().constFirst();
        const QFileInfo info(name);
        if (spec.pathMustExist && !info.absoluteDir().exists()) {
            QMessageBox::warning(&dialog, spec.title, QObject::tr("The folder of %1 does not exist.").arg(name));
            continue;
        }
        if (spec.rejectReadOnly && info.exists() && !info.isWritable()) {
            QMessageBox::warning(&dialog, spec.title, QObject::tr("%1 is read-only.").arg(name));
            continue;
        }
        return name;
    }
}

} // namespace

void TPrompt::Message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, Title(), text, QMessageBox::Ok, parent);
    box.exec();
}

void TPrompt::Error(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, Title(), ErrorBoxText(text), QMessageBox::Ok, parent);
    box.exec();
}

QString TPrompt::OpenFile(QWidget* parent, const TFileDialogSpec& spec)
{
    return RunFileDialog(parent, spec, QFileDialog::AcceptOpen);
}

QString TPrompt::SaveFile(QWidget* parent, const TFileDialogSpec& spec)
{
    return RunFileDialog(parent, spec, QFileDialog::AcceptSave);
}

bool TPrompt::Print(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Kept as a virtual call so a test prompt can answer for the operator instead of running the
// dialog's own event loop.
int TPrompt::Exec(QDialog& dialog)
{
    return dialog.exec();
}

TPrompt& Prompt()
{
    return *Installed();
}

std::unique_ptr<TPrompt> SetPrompt(std::unique_ptr<TPrompt> prompt)
{
    // The old prompt is moved out before the new one goes in, so the caller gets it back whole; a
    // null argument installs a fresh default.
    auto previous = std::move(Installed());
    Installed() = prompt ? std::move(prompt) : std::make_unique<TPrompt>();
    return previous;
}

QString ErrorBoxText(const QString& text)
{
    // Compares UTF-16 code units with '.' (0x2E): "Port busy" ends in 'y' (0x79) and gets a stop;
    // "Done." and "Done!" ('!' is 0x21) are returned as they are.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + QLatin1Char('.');
    return text;
}

void ShowProblems(QWidget* parent, const QStringList& problems)
{
    QStringList shown;
    // The text is normalised before the duplicate check, so "Port busy" and "Port busy." count as
    // one problem; the order of first appearance is kept.
    for (const QString& problem : problems) {
        const QString text = ErrorBoxText(problem);
        if (!shown.contains(text))
            shown << text;
    }
    if (!shown.isEmpty())
        Prompt().Error(parent, shown.join(QLatin1Char('\n')));
}

QString ExceptionText(const std::exception& e)
{
    // what() is read as UTF-8 so that non-ASCII text in exception messages reaches the box intact.
    return QString::fromUtf8(e.what());
}
