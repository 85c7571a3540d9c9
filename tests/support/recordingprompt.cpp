// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordingprompt.h"

#include <QDialog>

void TRecordingPrompt::Message(QWidget*, const QString& text)
{
    boxes.append({Box::Message, text});
}

void TRecordingPrompt::Error(QWidget*, const QString& text)
{
    // The text is stored as ErrorBoxText shapes it, so Texts() can be compared with what the box
    // would show.
    boxes.append({Box::Error, ErrorBoxText(text)});
}

// The spec is recorded even when no answer is left; answers are used one per dialog, and an
// exhausted list returns an empty string.
QString TRecordingPrompt::OpenFile(QWidget*, const TFileDialogSpec& spec)
{
    fileDialogs.append(spec);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString TRecordingPrompt::SaveFile(QWidget*, const TFileDialogSpec& spec)
{
    fileDialogs.append(spec);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

// onPrint sees the printer before the answer is returned.
bool TRecordingPrompt::Print(QWidget*, QPrinter& printer)
{
    if (onPrint)
        onPrint(printer);
    return printAnswer;
}

int TRecordingPrompt::Exec(QDialog& dialog)
{
    // With no onExec, every dialog counts as rejected.
    return onExec ? onExec(dialog) : int(QDialog::Rejected);
}

QStringList TRecordingPrompt::Texts() const
{
    QStringList out;
    for (const Box& b : boxes)
        out << b.text;
    return out;
}

TPromptGuard::TPromptGuard()
{
    // The guard keeps a raw pointer while SetPrompt takes ownership of the prompt.
    auto p = std::make_unique<TRecordingPrompt>();
    prompt_ = p.get();
    SetPrompt(std::move(p));
}

TPromptGuard::~TPromptGuard()
{
    // Installing no prompt ends the recording one's life.
    SetPrompt(nullptr);
}
