// SPDX-License-Identifier: GPL-3.0-or-later
// TRegistry on INI files: each root is one file in the user's configuration
// folder (registry.h says where), in QSettings' INI format.
//
// Reading goes through QSettings, which takes no lock to read and keeps the
// parsed file within the process, reading it again when its size or time
// stamp changes. Writing does not go through QSettings on the file itself:
// its writes take a lock file that, left empty by a killed writer, delays
// every later write by half a minute. Instead the file's values, with the
// writes applied, are written by a QSettings of their own into a pending file
// beside the hive (".HKEY_CURRENT_USER.ini.pending-<pid>-<n>"), which is
// synced and renamed over the hive: one atomic replace per write or batch.
#include "registry_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using RegistryDetail::ThrowInvalidType;
using RegistryDetail::TWrite;

namespace {

QString HiveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tarmisk");
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What is at the hive's place.
enum THiveState { hsMissing, hsFile, hsNotAFile, hsTooLarge };

THiveState HiveState(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return errno == ENOENT ? hsMissing : hsNotAFile;
    if (!S_ISREG(st.st_mode))
        return hsNotAFile;
    return st.st_size > TRegistry::MaxHiveBytes ? hsTooLarge : hsFile;
}

// Why the hive cannot be read, for the operator.
QString UnreadableText(const QString& file, THiveState state)
{
    if (state == hsTooLarge)
        return QStringLiteral("Could not read %1: it is larger than %2 bytes").arg(file).arg(TRegistry::MaxHiveBytes);
    return QStringLiteral("Could not read %1: it is not a file").arg(file);
}

// The parsed hive; an empty one when there is no file. A damaged file is
// read as far as it goes (the next write replaces it with a clean one). A
// second look takes the parsed file as it is, so the status seen afterwards
// is the read's own.
std::unique_ptr<QSettings> OpenHive(const QString& file)
{
    auto s = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (s->status() == QSettings::FormatError)
        s = std::make_unique<QSettings>(file, QSettings::IniFormat);
    return s;
}

// Names match without regard to letter case, as in the registry: the stored
// spelling of `name` among `names`, or `name` itself when there is none.
QString Spelling(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return name;
}

// Enters the group of the backslash-separated `path`, level by level in its
// stored spelling. True when the key holds anything (an INI file has no
// empty keys: a key exists once a value is stored in or below it).
bool EnterKey(QSettings& s, const QString& path)
{
    if (path.isEmpty())
        return true;
    bool exists = true;
    for (const QString& part : path.split(QLatin1Char('\\'))) {
        const QStringList groups = s.childGroups();
        const QString spelt = Spelling(groups, part);
        exists = exists && groups.contains(spelt);
        s.beginGroup(spelt);
    }
    return exists;
}

// The value of `name` in the key `path`, as the store holds it: what an open
// batch holds for it first, then the file.
QVariant Value(TRegRoot root, const QString& path, const QString& name)
{
    if (const auto held = RegistryDetail::Held(root, path, name))
        return *held;
    const QString file = TRegistry::HiveFileName(root);
    const THiveState state = HiveState(file);
    if (state == hsMissing)
        return {};
    if (state != hsFile)
        throw ERegistryException(UnreadableText(file, state));
    const auto s = OpenHive(file);
    if (s->status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Could not read %1").arg(file));
    EnterKey(*s, path);
    return s->value(Spelling(s->childKeys(), name));
}

bool IsInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// ---- Writing ----------------------------------------------------------------

const QString PendingMark = QStringLiteral(".pending-");

// The pending files of one hive: ".<hive name>.pending-<pid>-<n>" and what
// QSettings makes of that name while it writes (a lock file, its own
// temporary file).
QString PendingPrefix(const QString& file)
{
    const QFileInfo info(file);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + PendingMark;
}

QString NewPendingFile(const QString& file)
{
    static std::atomic<int> serial{0};
    return PendingPrefix(file) + QString::number(::getpid()) + QLatin1Char('-') + QString::number(++serial);
}

void RemovePending(const QString& pending)
{
    const QFileInfo info(pending);
    const QStringList leftovers = QDir(info.absolutePath())
                                      .entryList({info.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers)
        QFile::remove(info.absolutePath() + QLatin1Char('/') + name);
}

// Makes the folder and those above it; the system's reason when it cannot.
QString MakeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return {};
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder) {
        if (const QString reason = MakeFolder(parent); !reason.isEmpty())
            return reason;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return SystemReason(errno);
    return {};
}

// Why a file could not be written in `folder`: the system's reason, found
// by writing a little there (the settings writer itself does not tell).
QString WriteFailureReason(const QString& probe)
{
    const QByteArray name = QFile::encodeName(probe);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return SystemReason(errno);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    QString reason;
    static const char block[4096] = {};
    if (::write(fd, block, sizeof block) != ssize_t(sizeof block) || ::fsync(fd) != 0)
        reason = SystemReason(errno);
    std::signal(SIGXFSZ, oldHandler);
    ::close(fd);
    ::unlink(name.constData());
    return reason.isEmpty() ? QStringLiteral("the settings could not be written") : reason;
}

// fsync of a file or folder; the system's reason when it fails.
QString SyncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemReason(errno);
    const int r = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return r == 0 || folder ? QString() : SystemReason(error);
}

struct TStamp {
    qint64 size = -1;
    QDateTime modified;
};

TStamp StampOf(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() ? TStamp{info.size(), info.lastModified()} : TStamp{};
}

// QSettings reads a file again only when its size or time stamp changed: a
// replace that kept both (same size, within the same millisecond) would
// leave this process reading the old values. Move the new file's stamp on.
void MarkReplaced(const QString& file, const TStamp& before)
{
    const TStamp after = StampOf(file);
    if (after.size != before.size || after.modified != before.modified)
        return;
    QFile f(file);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(before.modified.addMSecs(1), QFileDevice::FileModificationTime);
}

// The full QSettings key of `name` in the key `path`, as the file spells the
// groups and the name already.
QString SpeltKey(QSettings& s, const QString& path, const QString& name)
{
    EnterKey(s, path);
    const QString key = s.group().isEmpty() ? Spelling(s.childKeys(), name)
                                            : s.group() + QLatin1Char('/') + Spelling(s.childKeys(), name);
    while (!s.group().isEmpty())
        s.endGroup();
    return key;
}

} // namespace

void RegistryDetail::ApplyWrites(TRegRoot root, const QList<TWrite>& writes)
{
    const QString file = TRegistry::HiveFileName(root);
    const QString folder = QFileInfo(file).absolutePath();
    const auto fail = [&](const QString& reason) {
        throw ERegistryException(QStringLiteral("Could not write '%1' to %2: %3").arg(writes.front().name, file, reason));
    };
    const THiveState state = HiveState(file);
    if (state == hsNotAFile)
        fail(QStringLiteral("it is not a file"));
    if (state == hsTooLarge)
        fail(QStringLiteral("it is larger than %1 bytes").arg(TRegistry::MaxHiveBytes));
    if (const QString reason = MakeFolder(folder); !reason.isEmpty())
        fail(reason);

    const std::unique_ptr<QSettings> current = state == hsFile ? OpenHive(file) : nullptr;
    if (current && current->status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Could not read %1").arg(file));
    const TStamp before = StampOf(file);

    const QString pending = NewPendingFile(file);
    {
        QSettings next(pending, QSettings::IniFormat);
        if (current) {
            for (const QString& key : current->allKeys())
                next.setValue(key, current->value(key));
        }
        for (const TWrite& w : writes) {
            // The file's own spelling of the key wins, as the registry's does.
            const QString key = current ? SpeltKey(*current, w.path, w.name)
                                        : QString(w.path).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                              + (w.path.isEmpty() ? QString() : QStringLiteral("/")) + w.name;
            if (w.value.isValid())
                next.setValue(key, w.value);
            else
                next.remove(key);
        }
        next.sync();
        if (next.status() != QSettings::NoError) {
            RemovePending(pending);
            fail(WriteFailureReason(pending + QStringLiteral(".probe")));
        }
    }
    if (!QFile::exists(pending)) {
        // Nothing at all to keep: the file becomes empty.
        QFile empty(pending);
        if (!empty.open(QIODevice::WriteOnly)) {
            RemovePending(pending);
            fail(empty.errorString());
        }
    }
    if (const QString reason = SyncPath(pending, false); !reason.isEmpty()) {
        RemovePending(pending);
        fail(reason);
    }
    if (::rename(QFile::encodeName(pending).constData(), QFile::encodeName(file).constData()) != 0) {
        const int error = errno;
        RemovePending(pending);
        fail(SystemReason(error));
    }
    RemovePending(pending); // the lock QSettings may have left beside it
    SyncPath(folder, true);
    MarkReplaced(file, before);
}

QString TRegistry::HiveFileName(TRegRoot root)
{
    return HiveFolder()
        + (root == TRegRoot::LocalMachine ? QStringLiteral("/HKEY_LOCAL_MACHINE.ini")
                                          : QStringLiteral("/HKEY_CURRENT_USER.ini"));
}

QString TRegistry::TidyHive(TRegRoot root)
{
    const QString file = HiveFileName(root);
    const QFileInfo info(file);
    // Pending files of writers that are gone; a live one (another console)
    // keeps its own.
    const QString prefix = QStringLiteral(".") + info.fileName() + PendingMark;
    QDir folder(info.absolutePath());
    for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const pid_t pid = pid_t(name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong());
        if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH) || pid == ::getpid())
            folder.remove(name);
    }
    // The lock of the settings writers of earlier versions: nothing of ours
    // takes it any more.
    folder.remove(info.fileName() + QStringLiteral(".lock"));
    if (HiveState(file) != hsTooLarge)
        return {};
    const QString aside = file + QStringLiteral(".toolarge-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) != 0)
        throw ERegistryException(QStringLiteral("Could not move %1 aside: %2").arg(file, SystemReason(errno)));
    return aside;
}

QString TRegistry::KeepHiveCopy(TRegRoot root, const QString& tag)
{
    const QString file = HiveFileName(root);
    if (HiveState(file) == hsMissing)
        return {};
    const QString copy = file + QLatin1Char('.') + tag + QLatin1Char('-')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::remove(copy);
    QFile source(file);
    if (!source.copy(copy))
        throw ERegistryException(QStringLiteral("Could not copy %1 to %2: %3").arg(file, copy, source.errorString()));
    return copy;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    const QString file = HiveFileName(root_);
    switch (HiveState(file)) {
    case hsFile: {
        const auto s = OpenHive(file);
        if (s->status() != QSettings::NoError)
            return false;
        if (!canCreate && !EnterKey(*s, path))
            return false;
        break;
    }
    case hsMissing:
        // The key appears in the file with its first value; creating it
        // needs a folder to write the file in.
        if (!canCreate ? !path.isEmpty() : !MakeFolder(QFileInfo(file).absolutePath()).isEmpty())
            return false;
        break;
    default:
        return false;
    }
    Enter(path);
    return true;
}

bool TRegistry::KeyExists(const QString& key)
{
    const QString file = HiveFileName(root_);
    if (HiveState(file) != hsFile)
        return false;
    const auto s = OpenHive(file);
    return s->status() == QSettings::NoError && EnterKey(*s, Resolve(key));
}

bool TRegistry::ValueExists(const QString& name)
{
    return Value(root_, path_, name).isValid();
}

QString TRegistry::ReadString(const QString& name)
{
    const QVariant v = Value(root_, path_, name);
    if (!v.isValid())
        return {};
    // An INI file keeps no types: a number reads back as text. One written by
    // WriteInteger in this process is still a number in QSettings' copy, and
    // reads as the same text.
    if (v.typeId() != QMetaType::QString && !IsInteger(v))
        ThrowInvalidType(name);
    return v.toString();
}

int TRegistry::ReadInteger(const QString& name)
{
    const QVariant v = Value(root_, path_, name);
    bool ok = false;
    const int value = v.typeId() == QMetaType::QString ? v.toString().toInt(&ok) : IsInteger(v) ? v.toInt(&ok) : 0;
    if (!ok)
        ThrowInvalidType(name);
    return value;
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    RegistryDetail::Write({root_, path_, name, value});
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    RegistryDetail::Write({root_, path_, name, value});
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (!Value(root_, path_, name).isValid())
        return false;
    RegistryDetail::Write({root_, path_, name, QVariant()});
    return true;
}
