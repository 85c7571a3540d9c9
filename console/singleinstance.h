// SPDX-License-Identifier: GPL-3.0-or-later
// One console per user. The first console to start takes a lock file in the
// user's runtime folder and listens on a local socket beside it; a later
// start finds the lock taken, hands its request (the log files to open) to
// the running console over the socket, waits until that has taken it, and
// ends.
//
// The lock is held for the life of the console (no age makes it stale). A
// lock left by a console that died without removing it (killed, crashed,
// power cut) names a process that no longer runs, and the next start takes
// it over; the socket file left with it is replaced. Two consoles started
// together never both run: the lock file is created exclusively, and the
// one that loses waits for the winner to listen.
//
// The lock and the socket are named after the settings file the console
// uses (TConsoleInstanceName), so consoles that keep their settings apart
// (a test's own home) do not see each other.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class TMainForm;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum TRole {
        Primary,     // this is the one console; later starts are served
        HandedOver,  // another console runs and took the request
        NoAnswer,    // another console runs but did not take the request in time
        Unavailable, // the lock cannot be used at all (no runtime folder, no access)
    };

    // The lock is <folder>/<name>.lock, the socket <folder>/<name>.socket.
    TSingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Becomes the one console, or hands `request` to the one that runs,
    // waiting up to `timeoutMs` for it to take it.
    TRole Claim(const QStringList& request, int timeoutMs = 15000);

    QString LockFileName() const;
    QString ServerName() const;
    // What went wrong, for NoAnswer and Unavailable, and for a Primary that
    // could not listen.
    QString ErrorString() const { return error_; }

signals:
    // A later start's request, taken by this, the running console.
    void Requested(const QStringList& request);

private:
    enum class THandOver { Taken, NotListening, Lost };
    THandOver HandOver(const QStringList& request, int timeoutMs);
    void Listen();
    void Serve(QLocalSocket* socket);

    QString folder_;
    QString name_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The runtime folder the console's lock lives in (empty when there is none)
// and the lock's name for the settings file the console uses.
QString ConsoleInstanceFolder();
QString ConsoleInstanceName();

// What the running console does with a later start's request, and with the
// log file of its own command line: shows the Log tab and opens the file in
// it (once a load that runs has ended).
void OpenLogInConsole(TMainForm& form, const QString& file);
// Brings the console's window to the front, out of the task bar if it was
// minimised.
void BringConsoleToFront(TMainForm& form);
// Wires a running console to the later starts `instance` serves.
void ServeLaterStarts(TSingleInstance& instance, TMainForm& form);
