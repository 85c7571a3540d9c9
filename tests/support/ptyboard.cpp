// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptyboard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

// Opens a pseudo-terminal pair and throws when that fails. The slave is put in raw mode so the
// console's bytes reach the master unchanged, without echo, line editing or CR/LF translation. The
// master is made non-blocking so that Drain's read loop ends on an empty pty instead of hanging.
TPtyBoard::TPtyBoard()
{
    char name[256] = {};
    // openpty writes the slave's path into `name`; that path is what Path() returns.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
    // Each time the master becomes readable, Drain runs, so bytes collect whenever the event loop
    // turns.
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TPtyBoard::Drain);
}

TPtyBoard::~TPtyBoard()
{
    Hangup();
}

// Reads until read returns 0 or fails; EINTR is retried, and EAGAIN ends the loop because the
// master is non-blocking. BytesReceived is emitted at most once per call, and only when something
// arrived. After Hangup it does nothing.
void TPtyBoard::Drain()
{
    if (master_ < 0)
        return;
    char buf[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            received_.append(buf, n);
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (any)
        emit BytesReceived();
}

// Loops until every byte is written, retrying on EINTR and on EAGAIN (a full pty buffer), so it
// spins until the console reads. Any other error throws. After Hangup nothing is written.
void TPtyBoard::Send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("write to pty master failed");
    }
}

QByteArray TPtyBoard::Take()
{
    // Draining first also returns bytes the notifier has not reported yet; the swap leaves
    // received_ empty.
    Drain();
    QByteArray out;
    out.swap(received_);
    return out;
}

bool TPtyBoard::WaitFor(const QByteArray& bytes, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Searches all of received_, so bytes that arrived before the call also count; if they are
    // already there it returns true without waiting.
    while (!received_.contains(bytes)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Drain();
        QThread::msleep(1);
    }
    return true;
}

void TPtyBoard::Hangup()
{
    // The notifier goes before the descriptor it watches is closed. Setting both to -1 makes a
    // second call, such as the destructor's after an explicit Hangup, close nothing.
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}
