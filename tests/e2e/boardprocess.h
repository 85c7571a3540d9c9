// SPDX-License-Identifier: GPL-3.0-or-later
// The tarmisk-board program run by a test: started with its arguments,
// its listening line read, its device and link known; optionally our own raw
// end of its line, as a console would open it.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The board program: TARMISK_BOARD when set (CTest sets it), otherwise the
// one built beside the tests.
inline QString BoardProgram()
{
    const QString fromEnv = qEnvironmentVariable("TARMISK_BOARD");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../tools/board/tarmisk-board");
}

class TBoardProcess {
public:
    TBoardProcess() = default;
    TBoardProcess(const TBoardProcess&) = delete;
    TBoardProcess& operator=(const TBoardProcess&) = delete;

    ~TBoardProcess()
    {
        Close();
        Stop();
    }

    // Starts the program and waits for its listening line.
    bool Start(const QStringList& args, const QProcessEnvironment& env)
    {
        process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(BoardProgram(), args);
        if (!process->waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(5000);
        while (!process->canReadLine()) {
            if (deadline.hasExpired() || process->state() == QProcess::NotRunning)
                return false;
            process->waitForReadyRead(100);
        }
        firstLine = QString::fromLocal8Bit(process->readLine()).trimmed();
        static const QRegularExpression re(
            QStringLiteral("^tarmisk-board: listening on (/dev/pts/\\d+) \\(link (.+)\\)$"));
        const auto m = re.match(firstLine);
        if (!m.hasMatch())
            return false;
        device = m.captured(1);
        link = m.captured(2);
        return true;
    }

    // Asks the board to stop (SIGTERM) and waits for it; kills it when it
    // does not. True when it stopped by itself.
    bool Stop()
    {
        if (!process || process->state() == QProcess::NotRunning)
            return true;
        process->terminate();
        if (process->waitForFinished(3000))
            return true;
        process->kill();
        process->waitForFinished(3000);
        return false;
    }

    // Opens the board's line through its link, raw, as a console would, at
    // the given line rate.
    bool Open(speed_t speed = B9600)
    {
        fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return false;
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, speed);
        ::tcsetattr(fd, TCSANOW, &tio);
        return true;
    }

    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void Send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;
        }
    }

    // Reads what arrives until `count` bytes are in, `done` says the bytes
    // are complete, or the time is up. Each read is recorded with its arrival
    // time (ms since the call).
    template <class Done>
    QByteArray ReceiveUntil(Done&& done, int timeoutMs, std::vector<std::pair<qint64, QByteArray>>* chunks = nullptr)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        QDeadlineTimer deadline(timeoutMs);
        while (!done(got) && !deadline.hasExpired()) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime())));
            if (r <= 0)
                continue;
            if (p.revents & POLLIN) {
                char buf[512];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, n);
                    if (chunks)
                        chunks->emplace_back(clock.elapsed(), QByteArray(buf, n));
                    continue;
                }
            }
            if (p.revents & (POLLHUP | POLLERR))
                break;
        }
        return got;
    }

    QByteArray Receive(qsizetype count, int timeoutMs, std::vector<std::pair<qint64, QByteArray>>* chunks = nullptr)
    {
        return ReceiveUntil([count](const QByteArray& got) { return got.size() >= count; }, timeoutMs, chunks);
    }

    // Everything that arrives within the window.
    QByteArray Collect(int windowMs) { return Receive(1 << 20, windowMs); }

    // Sends a frame and returns the first `count` bytes of the answer, and
    // whatever else arrives shortly after.
    QByteArray Exchange(const QByteArray& send, qsizetype count, int timeoutMs = 2000)
    {
        Send(send);
        QByteArray got = Receive(count, timeoutMs);
        got += Collect(60);
        return got;
    }

    std::unique_ptr<QProcess> process;
    QString firstLine;
    QString device;
    QString link;
    int fd = -1;
};
