// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleinstance.h"

#include "logsheet.h"
#include "mainform.h"
#include "registry.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The first word of a request, so that anything else talking to the socket
// is turned away; and the one byte the running console answers with once it
// has taken a request.
constexpr quint32 kRequestMagic = 0x544d4b31; // "TMK1"
constexpr char kTaken = 'K';
// A request is a few file names; anything larger is not one.
constexpr qint64 kMaxRequestBytes = 1 << 20;
// A lock file this young may still be being written by its owner.
constexpr qint64 kLockSettleMs = 2000;

QByteArray RequestBytes(const QStringList& request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kRequestMagic << request;
    return bytes;
}

// Removes a lock file nobody holds, whatever it says of its owner: one whose
// owner's name or host cannot be checked (a changed host name, a file cut
// short), or whose process number has been given to another process since.
// The owner of a lock holds an flock() on it for its whole life, so a lock
// that can be flock()ed is left over. Only files old enough to have been
// written completely are considered.
bool RemoveUnheldLock(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return true;
    if (info.lastModified().msecsTo(QDateTime::currentDateTime()) < kLockSettleMs)
        return false;
    const QByteArray native = QFile::encodeName(fileName);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

// Opens `file` in the sheet once a load or an export that runs has ended.
void OpenWhenIdle(const QPointer<TLogSheet>& sheet, const QString& file)
{
    if (!sheet)
        return;
    if (sheet->Busy()) {
        QTimer::singleShot(200, sheet.data(), [sheet, file] { OpenWhenIdle(sheet, file); });
        return;
    }
    sheet->OpenFile(file);
}

} // namespace

TSingleInstance::TSingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent)
    , folder_(folder)
    , name_(name)
{
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::LockFileName() const
{
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
}

QString TSingleInstance::ServerName() const
{
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket");
}

TSingleInstance::TRole TSingleInstance::Claim(const QStringList& request, int timeoutMs)
{
    error_.clear();
    if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) {
        error_ = QStringLiteral("there is no runtime folder to keep the lock in");
        return Unavailable;
    }
    lock_ = std::make_unique<QLockFile>(LockFileName());
    lock_->setStaleLockTime(0); // held for the console's life, however long

    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (lock_->tryLock(0)) {
            Listen();
            return Primary;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            error_ = QStringLiteral("the lock %1 cannot be taken").arg(LockFileName());
            return Unavailable;
        }
        const THandOver handOver = HandOver(request, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (handOver == THandOver::Taken)
            return HandedOver;
        // Nobody listens, or the console went away while we talked to it: a
        // console that is still starting, one that is ending, or a lock left
        // over that its owner's record cannot tell.
        if (handOver == THandOver::NotListening && RemoveUnheldLock(LockFileName()))
            continue;
        if (deadline.hasExpired()) {
            qint64 pid = 0;
            QString host;
            QString app;
            if (lock_->getLockInfo(&pid, &host, &app))
                error_ = QStringLiteral("the console running as process %1 does not answer").arg(pid);
            else
                error_ = QStringLiteral("the lock %1 is held but nobody answers").arg(LockFileName());
            return NoAnswer;
        }
        QThread::msleep(50);
    }
}

TSingleInstance::THandOver TSingleInstance::HandOver(const QStringList& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(std::min(timeoutMs, 1000)))
        return THandOver::NotListening;
    const QDeadlineTimer deadline(timeoutMs);
    socket.write(RequestBytes(request));
    socket.flush();
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return THandOver::Lost;
        socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken ? THandOver::Taken : THandOver::Lost;
}

void TSingleInstance::Listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a console that died is in the way of ours.
    QLocalServer::removeServer(ServerName());
    if (!server_->listen(ServerName())) {
        error_ = QStringLiteral("later starts cannot reach this console: %1").arg(server_->errorString());
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            Serve(socket);
    });
}

void TSingleInstance::Serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto read = [this, socket] {
        QDataStream in(socket);
        in.setVersion(QDataStream::Qt_6_4);
        in.startTransaction();
        quint32 magic = 0;
        QStringList request;
        in >> magic;
        if (in.status() == QDataStream::Ok && magic != kRequestMagic) {
            socket->abort();
            return;
        }
        in >> request;
        if (!in.commitTransaction()) {
            if (socket->bytesAvailable() > kMaxRequestBytes || in.status() == QDataStream::ReadCorruptData)
                socket->abort();
            return;
        }
        emit Requested(request);
        socket->putChar(kTaken);
        socket->flush();
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0)
        read();
}

QString ConsoleInstanceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString ConsoleInstanceName()
{
    const QByteArray settings = QFile::encodeName(TRegistry::HiveFileName(TRegRoot::CurrentUser));
    return QStringLiteral("tarmisk-")
           + QString::fromLatin1(QCryptographicHash::hash(settings, QCryptographicHash::Sha1).toHex().left(16));
}

void OpenLogInConsole(TMainForm& form, const QString& file)
{
    form.PageControl->setCurrentWidget(form.Lg);
    // From the event loop: the load runs events of its own, and the caller
    // may be in the middle of a socket's signal.
    QPointer<TLogSheet> sheet(form.Log);
    QTimer::singleShot(0, sheet.data(), [sheet, file] { OpenWhenIdle(sheet, file); });
}

void BringConsoleToFront(TMainForm& form)
{
    if (form.isMinimized())
        form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
    form.show();
    form.raise();
    form.activateWindow();
}

void ServeLaterStarts(TSingleInstance& instance, TMainForm& form)
{
    QObject::connect(&instance, &TSingleInstance::Requested, &form, [&form](const QStringList& request) {
        BringConsoleToFront(form);
        if (!request.isEmpty())
            OpenLogInConsole(form, request.constFirst());
    });
}
