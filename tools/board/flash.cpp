// SPDX-License-Identifier: GPL-3.0-or-later
#include "flash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace {

const char* const FormatTag = "tarmisk-board flash";
constexpr int FormatVersion = 1;
// Load reads at most one byte past this limit, so a longer file is caught without reading the
// whole of it.
constexpr qint64 MaxFileSize = 64 * 1024;

// JSON numbers arrive as doubles, so a value passes only if it is whole and lies within lo..hi.
// For example, 3.5 fails the floor test and 70000 fails against hi 65535. On failure error names
// the key and out is left untouched.
bool ReadInt(const QJsonObject& o, const char* key, int lo, int hi, int& out, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) {
        error = QStringLiteral("%1 is missing or not a number").arg(QLatin1String(key));
        return false;
    }
    const double d = v.toDouble();
    // The range test comes before the cast, so int(d) never truncates or overflows: 1e10 is
    // rejected by d > hi before it is converted.
    if (d != std::floor(d) || d < lo || d > hi) {
        error = QStringLiteral("%1 is out of range").arg(QLatin1String(key));
        return false;
    }
    out = int(d);
    return true;
}

} // namespace

QString TFlashFile::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/flash.json");
}

QByteArray TFlashFile::Serialize(const TParameterDump& params)
{
    QJsonObject o;
    o.insert(QStringLiteral("format"), QLatin1String(FormatTag));
    o.insert(QStringLiteral("version"), FormatVersion);
    // Each word goes under the name at the same index in ParameterNames, and Parse reads them back
    // by the same names.
    for (std::size_t i = 0; i < ParameterCount; ++i)
        o.insert(QLatin1String(ParameterNames[i]), params.values[i]);
    o.insert(QStringLiteral("Mode"), int(params.mode));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool TFlashFile::Parse(const QByteArray& data, TParameterDump& params, QString& error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("not a flash file (%1)").arg(pe.errorString());
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != QLatin1String(FormatTag)) {
        error = QStringLiteral("not a flash file");
        return false;
    }
    // toInt(-1) turns a missing or non-integral version into -1, which never equals FormatVersion.
    if (o.value(QStringLiteral("version")).toInt(-1) != FormatVersion) {
        error = QStringLiteral("unknown flash file version");
        return false;
    }
    // The words are parsed into a local copy and the caller's params are assigned only at the end,
    // so a failure partway leaves params unchanged.
    TParameterDump p;
    for (std::size_t i = 0; i < ParameterCount; ++i) {
        int v = 0;
        // Only the PwmDown word takes -32768..32767; every other word takes 0..65535.
        const bool isSigned = i == PwmDownIndex;
        if (!ReadInt(o, ParameterNames[i], isSigned ? -32768 : 0, isSigned ? 32767 : 65535, v, error))
            return false;
        p.values[i] = v;
    }
    int mode = 0;
    if (!ReadInt(o, "Mode", 0, 255, mode, error))
        return false;
    p.mode = std::uint8_t(mode);
    params = p;
    return true;
}

TFlashLoad TFlashFile::Load()
{
    TFlashLoad r;
    QFile f(path_);
    // No file yet is not an error: the status is fsMissing and error stays empty.
    if (!f.exists()) {
        r.status = fsMissing;
        return r;
    }
    // A file that exists but cannot be opened counts as corrupt and carries the system's reason.
    if (!f.open(QIODevice::ReadOnly)) {
        r.status = fsCorrupt;
        r.error = f.errorString();
        return r;
    }
    // A file of exactly MaxFileSize bytes passes; one of 65537 bytes reads as 65537 and is
    // rejected.
    const QByteArray data = f.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize) {
        r.status = fsCorrupt;
        r.error = QStringLiteral("file too large");
        return r;
    }
    r.status = Parse(data, r.params, r.error) ? fsOk : fsCorrupt;
    return r;
}

bool TFlashFile::Save(const TParameterDump& params, QString& error)
{
    const QString dir = QFileInfo(path_).absolutePath();
    // mkpath also succeeds when the directory already exists, so every save may call it.
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces path_ only on commit, so any failure below
    // leaves the previous contents in place.
    QSaveFile f(path_);
    // Unbuffered: a write the disk cuts short fails before the commit.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = f.errorString();
        return false;
    }
    const QByteArray data = Serialize(params);
    if (f.write(data) != data.size()) {
        error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}
