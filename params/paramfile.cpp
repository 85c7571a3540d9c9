// SPDX-License-Identifier: GPL-3.0-or-later
#include "paramfile.h"

#include "setpanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStringList>

#include <cmath>

namespace {

const QString FormatKey = QStringLiteral("format");
const QString VersionKey = QStringLiteral("version");
const QString SavedKey = QStringLiteral("saved");
const QString NoteKey = QStringLiteral("note");
const QString ParametersKey = QStringLiteral("parameters");
const QString ModeKey = QStringLiteral("Mode");

// The modes by the names the panel shows.
const QStringList& ModeNames()
{
    return TSetPanel::ModeItems();
}

QString StoreName(std::size_t field)
{
    return QString::fromLatin1(ParamFields()[field].storeName);
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A JSON string literal, quotes included.
QByteArray JsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString TypeName(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("true or false");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("a group of entries");
    default: return QStringLiteral("nothing readable");
    }
}

QString WrongType(const QString& key, const QJsonValue& v, const QString& expected)
{
    return QStringLiteral("the entry %1 is %2 where %3 is expected").arg(Quoted(key), TypeName(v), expected);
}

// A field text the panel can hold: no control characters (a line break, a
// tab), which neither typing nor a paste puts into a field.
bool IsFieldText(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString CannotLoad(const QString& fileName, const QString& why)
{
    return QStringLiteral("Cannot load the parameter file %1: %2.").arg(Quoted(fileName), why);
}

QString CannotSave(const QString& fileName, const QString& why)
{
    return QStringLiteral("Cannot save the parameter file %1: %2.").arg(Quoted(fileName), why);
}

int LineOf(const QByteArray& text, int offset)
{
    return int(text.left(offset).count('\n')) + 1;
}

// Whether only blanks follow `offset`: the file stops where the reader
// still expected more.
bool EndsAt(const QByteArray& text, int offset)
{
    return text.mid(offset).trimmed().isEmpty();
}

// Reads the checked document into `set`; the error without the file's name.
QString ReadDocument(const QJsonObject& root, TParameterSet& set)
{
    // What kind of file, and which version, before anything else: another
    // version may have other entries.
    const QJsonValue format = root.value(FormatKey);
    if (format.toString() != ParamFile::FormatName)
        return QStringLiteral("it is not a Tarmisk parameter file (no %1 entry reading %2)")
            .arg(Quoted(FormatKey), Quoted(ParamFile::FormatName));
    if (!root.contains(VersionKey))
        return QStringLiteral("the entry %1 is missing").arg(Quoted(VersionKey));
    const QJsonValue version = root.value(VersionKey);
    if (!version.isDouble())
        return WrongType(VersionKey, version, QStringLiteral("a whole number"));
    const double v = version.toDouble();
    if (v != std::floor(v))
        return QStringLiteral("the entry %1 is %2, not a whole number").arg(Quoted(VersionKey)).arg(v);
    if (v != ParamFile::Version)
        return QStringLiteral("the entry %1 is %2, a version this console cannot read (it reads version %3)")
            .arg(Quoted(VersionKey))
            .arg(v)
            .arg(ParamFile::Version);

    const QStringList known = {FormatKey, VersionKey, SavedKey, NoteKey, ParametersKey};
    for (const QString& key : root.keys())
        if (!known.contains(key))
            return QStringLiteral("the entry %1 is unknown").arg(Quoted(key));

    TParameterSet out;
    if (!root.contains(SavedKey))
        return QStringLiteral("the entry %1 is missing").arg(Quoted(SavedKey));
    const QJsonValue saved = root.value(SavedKey);
    if (!saved.isString())
        return WrongType(SavedKey, saved, QStringLiteral("a date and time in quotes"));
    out.saved = QDateTime::fromString(saved.toString(), Qt::ISODate);
    if (!out.saved.isValid())
        return QStringLiteral("the entry %1 reads %2, which is not a date and time (such as 2024-05-02T14:03:11+02:00)")
            .arg(Quoted(SavedKey), Quoted(saved.toString()));

    // The note may be left out.
    const QJsonValue note = root.value(NoteKey);
    if (!note.isUndefined() && !note.isString())
        return WrongType(NoteKey, note, QStringLiteral("a text in quotes"));
    out.note = note.toString();

    if (!root.contains(ParametersKey))
        return QStringLiteral("the entry %1 is missing").arg(Quoted(ParametersKey));
    const QJsonValue paramsValue = root.value(ParametersKey);
    if (!paramsValue.isObject())
        return WrongType(ParametersKey, paramsValue, QStringLiteral("a group of entries in braces"));
    const QJsonObject params = paramsValue.toObject();

    QStringList names;
    for (std::size_t i = 0; i < pfCount; ++i)
        names << StoreName(i);
    names << ModeKey;
    for (const QString& key : params.keys())
        if (!names.contains(key))
            return QStringLiteral("the entry %1 is unknown").arg(Quoted(key));

    for (std::size_t i = 0; i < pfCount; ++i) {
        const QString name = StoreName(i);
        if (!params.contains(name))
            return QStringLiteral("the entry %1 is missing").arg(Quoted(name));
        const QJsonValue value = params.value(name);
        if (!value.isString())
            return WrongType(name, value, QStringLiteral("a text in quotes"));
        if (!IsFieldText(value.toString()))
            return QStringLiteral("the entry %1 holds a control character (a line break or a tab)").arg(Quoted(name));
        out.texts[i] = value.toString();
    }

    if (!params.contains(ModeKey))
        return QStringLiteral("the entry %1 is missing").arg(Quoted(ModeKey));
    const QJsonValue mode = params.value(ModeKey);
    if (mode.isString()) {
        out.mode = int(ModeNames().indexOf(mode.toString()));
        if (out.mode < 0)
            return QStringLiteral("the entry %1 reads %2, which is not %3").arg(Quoted(ModeKey), Quoted(mode.toString()),
                                                                            ModeNames().join(QStringLiteral(", ")));
    } else if (!mode.isNull()) {
        return WrongType(ModeKey, mode, QStringLiteral("a mode in quotes or null"));
    }

    set = std::move(out);
    return {};
}

} // namespace

QByteArray ParameterFileText(const TParameterSet& set, const QDateTime& saved)
{
    // Written by hand rather than through QJsonObject, which would sort the
    // keys: the entries keep the panel's order.
    const QDateTime withOffset = saved.toOffsetFromUtc(saved.offsetFromUtc());
    QByteArray out;
    const auto line = [&out](int indent, const QString& key, const QByteArray& value, bool last) {
        out += QByteArray(indent * 4, ' ') + JsonString(key) + ": " + value + (last ? "\n" : ",\n");
    };
    out += "{\n";
    line(1, FormatKey, JsonString(ParamFile::FormatName), false);
    line(1, VersionKey, QByteArray::number(ParamFile::Version), false);
    line(1, SavedKey, JsonString(withOffset.toString(Qt::ISODate)), false);
    line(1, NoteKey, JsonString(set.note), false);
    out += "    " + JsonString(ParametersKey) + ": {\n";
    for (std::size_t i = 0; i < pfCount; ++i)
        line(2, StoreName(i), JsonString(set.texts[i]), false);
    const bool hasMode = set.mode >= 0 && set.mode < ModeNames().size();
    line(2, ModeKey, hasMode ? JsonString(ModeNames()[set.mode]) : QByteArray("null"), true);
    out += "    }\n}\n";
    return out;
}

QString ParseParameterFile(const QByteArray& text, const QString& fileName, TParameterSet& set)
{
    const auto refuse = [&fileName](const QString& why) { return CannotLoad(fileName, why); };
    if (text.size() > ParamFile::MaxFileBytes)
        return refuse(QStringLiteral("the file is larger than %1 KiB, too large for a parameter file")
                          .arg(ParamFile::MaxFileBytes / 1024));
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("the file is empty"));
    if (text.trimmed().front() != '{')
        return refuse(QStringLiteral("it is not a Tarmisk parameter file"));

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = LineOf(text, error.offset);
        if (EndsAt(text, error.offset))
            return refuse(QStringLiteral("the file is cut short: it stops in the middle of an entry at line %1").arg(line));
        return refuse(QStringLiteral("the file is damaged at line %1 (%2)").arg(line).arg(error.errorString()));
    }
    if (!doc.isObject())
        return refuse(QStringLiteral("it is not a Tarmisk parameter file"));
    const QString why = ReadDocument(doc.object(), set);
    return why.isEmpty() ? QString() : refuse(why);
}

QString SaveParameterFile(const QString& path, const TParameterSet& set)
{
    const QString fileName = QDir::toNativeSeparators(path);
    // Nothing is written that a load would refuse.
    for (std::size_t i = 0; i < pfCount; ++i)
        if (!IsFieldText(set.texts[i]))
            return CannotSave(fileName, QStringLiteral("%1 holds a control character (a line break or a tab)")
                                            .arg(Quoted(TrimmedLabel(TParamField(i)))));
    const QByteArray text = ParameterFileText(set, QDateTime::currentDateTime());

    // Never over a folder or a device, nor over a file the operator has
    // write-protected: QSaveFile would replace it with a file of its own.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return CannotSave(fileName, QStringLiteral("it is not a plain file"));
    if (info.exists() && !info.isWritable())
        return CannotSave(fileName, QStringLiteral("the file is write-protected"));

    QSaveFile file(path);
    // Unbuffered: a write the disk cuts short shows at once. (Buffered, a
    // flush that writes only some of the text at a file-size limit passes
    // as done, and the commit would put a torn file in place.)
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return CannotSave(fileName, file.errorString());
    for (qint64 done = 0; done < text.size();) {
        const qint64 n = file.write(text.constData() + done, text.size() - done);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting(); // the temporary file goes, the old file stays
            return CannotSave(fileName, why);
        }
        done += n;
    }
    // The old file is replaced only by a complete new one.
    if (!file.commit())
        return CannotSave(fileName, file.errorString());
    return {};
}

QString LoadParameterFile(const QString& path, TParameterSet& set)
{
    const QString fileName = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotLoad(fileName, file.errorString());
    // Never more than the cap plus one byte, whatever the file claims to be.
    const QByteArray text = file.read(ParamFile::MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return CannotLoad(fileName, file.errorString());
    return ParseParameterFile(text, fileName, set);
}
