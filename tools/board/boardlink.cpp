// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardlink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The default-name search tries board, board-2 and so on up to board-999; once every name is
// occupied, Create reports that no link name is free.
constexpr int MaxBoards = 999;

QString ReadLink(const QString& path)
{
    char buf[4096];
    // readlink does not NUL-terminate, so the returned count n sizes the QByteArray; one byte of
    // the buffer is held back. A failed read yields an empty string.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf - 1);
    if (n < 0)
        return {};
    return QFile::decodeName(QByteArray(buf, n));
}

bool IsSymlink(const QString& path)
{
    struct stat st {};
    // lstat examines the link itself rather than what it points at.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const QString& path)
{
    struct stat st {};
    // Because lstat does not follow the link, a dangling link still counts as existing, so a dead
    // board's name is seen as occupied.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString TBoardLink::DefaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tarmisk-boards");
}

bool TBoardLink::IsLive(const QString& path)
{
    if (!IsSymlink(path))
        return false;
    const QString target = ReadLink(path);
    struct stat st {};
    // stat follows the link, so it fails once the pseudo-terminal is gone. Only a /dev/pts/ target
    // that still resolves to a character device counts as live.
    return target.startsWith(QStringLiteral("/dev/pts/")) &&
           ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool TBoardLink::CreateAt(const QString& path, const QString& device, bool takeOver, QString& error)
{
    const QByteArray p = QFile::encodeName(path);
    const QByteArray d = QFile::encodeName(device);
    // At most two tries: the first symlink call, then one more after a dead link has been
    // unlinked.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::symlink(d.constData(), p.constData()) == 0) {
            path_ = path;
            device_ = device;
            return true;
        }
        if (errno != EEXIST) {
            error = QStringLiteral("cannot create the link %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (!IsSymlink(path)) {
            error = QStringLiteral("%1 exists and is not a link").arg(path);
            return false;
        }
        if (IsLive(path)) {
            error = QStringLiteral("%1 belongs to a running board").arg(path);
            return false;
        }
        if (!takeOver)
            break;
        // A dead link of a board that did not get to clean up: replace it.
        if (::unlink(p.constData()) != 0 && errno != ENOENT) {
            error = QStringLiteral("cannot replace the dead link %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    // The error is still empty here when takeOver was false, or when the second try hit another
    // dead link and its unlink used up the loop.
    if (error.isEmpty())
        error = QStringLiteral("cannot create the link %1").arg(path);
    return false;
}

bool TBoardLink::Create(const QString& path, const QString& device, QString& error)
{
    // Any link this object already holds is dropped first, so it never owns two.
    Remove();
    if (!path.isEmpty()) {
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir)) {
            error = QStringLiteral("cannot create the directory %1").arg(dir);
            return false;
        }
        return CreateAt(path, device, true, error);
    }
    const QString dir = DefaultDirectory();
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot create the directory %1").arg(dir);
        return false;
    }
    for (int n = 1; n <= MaxBoards; ++n) {
        const QString candidate = dir + (n == 1 ? QStringLiteral("/board") : QStringLiteral("/board-%1").arg(n));
        // A plain file or a live link keeps its name. A dead link falls through, and CreateAt
        // replaces it: with board live and board-2 dead, board-2 is reused.
        if (Exists(candidate) && (!IsSymlink(candidate) || IsLive(candidate)))
            continue;
        if (CreateAt(candidate, device, true, error))
            return true;
        // Taken meanwhile by another board starting at the same moment: try
        // the next name. Any other failure would fail for every name.
        if (!Exists(candidate))
            return false;
        // The next name starts without the previous name's reason.
        error.clear();
    }
    if (error.isEmpty())
        error = QStringLiteral("no free link name in %1").arg(dir);
    return false;
}

void TBoardLink::Remove()
{
    if (path_.isEmpty())
        return;
    // The link is left in place when another board has since pointed it at a different device.
    if (IsSymlink(path_) && ReadLink(path_) == device_)
        ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
    device_.clear();
}
