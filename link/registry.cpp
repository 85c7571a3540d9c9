/*
 * Stores typed string and integer values under backslash-separated key paths for two roots, with
 * one implementation per platform. On Windows each call opens a fresh QSettings in native format
 * on the registry path built from the root and key. Elsewhere each root is one INI file in the
 * generic config folder: every call loads the whole file into a THive of sections and entries, and
 * every change serializes it and replaces the file atomically. TRegistry holds only the root and
 * the current key path, which OpenKey sets and CloseKey clears. Relative keys resolve against that
 * path, and value calls act on it, or on the root when no key is open. Names and strings are
 * escaped as QSettings escapes them in INI files, and a test hook runs just before a save is
 * committed.
 */
#include "registry.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::function<void(const QString&)>& CommitHook()
{
    // A function-local static, so every TRegistry shares one hook; it starts empty, and SaveHive
    // skips it then.
    static std::function<void(const QString&)> hook;
    return hook;
}

// "\A\\B\" -> "A\B": separators collapsed, no leading or trailing one.
QString NormalizePath(const QString& key)
{
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

[[noreturn]] void ThrowInvalidType(const QString& name)
{
    // Reads throw this when a value is stored with another kind, and ReadInteger also throws it
    // when the value is missing.
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

#ifndef Q_OS_WIN

// ---- The file hive ----------------------------------------------------------
//
// Why our own INI reader and writer rather than QSettings' INI format:
//  - QSettings keeps an in-process cache and syncs it on its own schedule, and
//    its INI writer is not atomic in every case (it may fall back to writing
//    the file in place), while every change here must replace the file
//    atomically with its status checked;
//  - INI through QSettings loses the value types (an integer comes back as
//    text), and the registry's "Invalid data type" needs them;
//  - QSettings drops empty groups, and a freshly created key is empty.
// The format stays one that QSettings reads: the same escaping of names and
// strings, sections named like QSettings groups, "[General]" for the root.

struct TEntry {
    QString name; // unescaped
    QString raw;  // the escaped text after '=', kept as found for untouched values
};

struct TSection {
    QString path; // backslash-separated; empty for the root
    QList<TEntry> entries;

    // Names compare case-insensitively and the first hit wins. ParseHive and WriteRaw overwrite a
    // found entry instead of adding one, so a name occurs once per section.
    TEntry* Find(const QString& name)
    {
        for (TEntry& e : entries)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }
};

struct THive {
    // The root section (empty path) is always first, so ParseHive can point at it before any
    // header; Serialize leaves it out while it is empty.
    QList<TSection> sections{TSection{}};

    TSection* Find(const QString& path)
    {
        for (TSection& s : sections)
            if (s.path.compare(path, Qt::CaseInsensitive) == 0)
                return &s;
        return nullptr;
    }
    // New sections go at the end, so the file keeps the order in which sections were first seen or
    // made. QList may move its elements when one is appended, so a pointer to a section holds only
    // until the next append; ParseHive takes a new one at every header.
    TSection& FindOrAdd(const QString& path)
    {
        if (TSection* s = Find(path))
            return *s;
        sections.append(TSection{path, {}});
        return sections.back();
    }
    bool KeyExists(const QString& path) const
    {
        // The root always exists.
        if (path.isEmpty())
            return true;
        // A key exists when a section has its path or lies below it. For example, "A" exists when
        // only "A\B" has a section. The trailing backslash keeps "AB" from counting as below "A".
        const QString prefix = path + QLatin1Char('\\');
        for (const TSection& s : sections)
            if (s.path.compare(path, Qt::CaseInsensitive) == 0 || s.path.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    }
};

bool IsPlainNameChar(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
        || u == '.';
}

int HexValue(QChar c)
{
    // -1 marks a character that is not a hex digit.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString Hex(unsigned value, int width)
{
    // Upper case, zero-padded to `width`: (0x2F, 2) gives "2F".
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// Names as QSettings escapes its keys: letters, digits, '_', '-' and '.' as
// they are, everything else %XX (or %UXXXX above 0xFF). In a section name the
// backslash separates the levels of the path.
QString EscapeName(const QString& name, bool isPath)
{
    QString r;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // A backslash in a section path is kept as the level separator; elsewhere it is escaped
        // like any other character, e.g. "a b" becomes "a%20b".
        if (isPath && u == '\\')
            r += QLatin1Char('\\');
        else if (IsPlainNameChar(u))
            r += c;
        else if (u <= 0xFF)
            r += QLatin1Char('%') + Hex(u, 2);
        else
            r += QStringLiteral("%U") + Hex(u, 4);
    }
    // QSettings keeps "[General]" for the root: a key of that name is marked.
    if (isPath && r.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        r.prepend(QLatin1Char('%'));
    return r;
}

QString UnescapeName(const QString& raw, bool isPath)
{
    QString r;
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('%')) {
            // "%U" needs all four hex digits present (i + 5 < n). If they are not all hex, the
            // two-digit form is tried, and a '%' that starts neither form is kept as it is.
            if (i + 5 < n && raw[i + 1] == QLatin1Char('U')) {
                int v = 0;
                bool ok = true;
                for (int k = 2; k < 6 && ok; ++k) {
                    const int h = HexValue(raw[i + k]);
                    ok = h >= 0;
                    v = v * 16 + h;
                }
                if (ok) {
                    r += QChar(char16_t(v));
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < n) {
                const int h1 = HexValue(raw[i + 1]);
                const int h2 = HexValue(raw[i + 2]);
                if (h1 >= 0 && h2 >= 0) {
                    r += QChar(char16_t(h1 * 16 + h2));
                    i += 2;
                    continue;
                }
            }
            r += c;
        } else if (isPath && c == QLatin1Char('/')) {
            r += QLatin1Char('\\');
        } else {
            r += c;
        }
    }
    return r;
}

QString SectionPath(const QString& raw)
{
    // "[General]" in any case is the root. "%General", which EscapeName writes for a key actually
    // named general, gives that name back without the mark.
    if (raw.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return {};
    if (raw.startsWith(QLatin1Char('%')) && raw.mid(1).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return raw.mid(1);
    // Any other header is unescaped and normalized, so "[A/B]" becomes "A\B".
    return NormalizePath(UnescapeName(raw, true));
}

// A string value as QSettings writes it: a leading '@' doubled, control
// characters, '"' and '\' escaped, quotes around the whole when it holds
// ';', ',' or '=' or begins or ends with a blank.
QString EscapeString(const QString& value)
{
    QString s = value;
    // Doubling the leading '@' keeps a string such as "@DWord(1)" from being read back as a typed
    // value; Decode strips one '@' again.
    if (s.startsWith(QLatin1Char('@')))
        s.prepend(QLatin1Char('@'));
    QString r;
    bool quotes = false;
    bool escapeNextIfHex = false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // The quote test looks at the unescaped characters, and once set it stays set.
        if (u == ';' || u == ',' || u == '=')
            quotes = true;
        // After a "\0" or "\x" escape, a hex digit would be read as part of that escape, so it is
        // written as "\x" too. The flag stays set, so each digit of a run is escaped: a NUL
        // followed by "A" gives "\0\x41".
        if (escapeNextIfHex && HexValue(c) >= 0) {
            r += QStringLiteral("\\x") + QString::number(u, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (u) {
        case 0: r += QStringLiteral("\\0"); escapeNextIfHex = true; break;
        case '\a': r += QStringLiteral("\\a"); break;
        case '\b': r += QStringLiteral("\\b"); break;
        case '\f': r += QStringLiteral("\\f"); break;
        case '\n': r += QStringLiteral("\\n"); break;
        case '\r': r += QStringLiteral("\\r"); break;
        case '\t': r += QStringLiteral("\\t"); break;
        case '\v': r += QStringLiteral("\\v"); break;
        case '"': r += QStringLiteral("\\\""); break;
        case '\\': r += QStringLiteral("\\\\"); break;
        default:
            // Other control characters and DEL become "\x" with lower-case hex, e.g. 0x1B gives
            // "\x1b".
            if (u <= 0x1F || u == 0x7F) {
                r += QStringLiteral("\\x") + QString::number(u, 16);
                escapeNextIfHex = true;
            } else {
                r += c;
            }
        }
    }
    // The blank test is made on the escaped text.
    if (quotes || r.startsWith(QLatin1Char(' ')) || r.endsWith(QLatin1Char(' ')))
        r = QLatin1Char('"') + r + QLatin1Char('"');
    return r;
}

QString EscapeInteger(int value)
{
    // 42 gives "@DWord(42)" and -5 gives "@DWord(-5)".
    return QStringLiteral("@DWord(%1)").arg(value);
}

struct TDecoded {
    // Other stands for anything that is neither a plain string nor a readable DWord: lists, byte
    // arrays, variants, or a DWord that is not a number.
    enum Kind { String, Integer, Other } kind = String;
    QString text;
    int integer = 0;
};

TDecoded Decode(const QString& raw)
{
    QString out;
    bool inQuotes = false;
    bool unquotedComma = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QChar c = raw[i];
        // Quotes toggle the quoted state and are dropped wherever they appear.
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            // A lone backslash at the very end stops decoding.
            if (++i >= raw.size())
                break;
            c = raw[i];
            switch (c.unicode()) {
            case 'a': out += QLatin1Char('\a'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'v': out += QLatin1Char('\v'); break;
            case 'x': {
                unsigned v = 0;
                // Digits are taken while the value so far is at most 0xFFF, so the result always
                // fits one UTF-16 unit: "\x41" gives "A".
                while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0 && v <= 0xFFF)
                    v = v * 16 + unsigned(HexValue(raw[++i]));
                out += QChar(char16_t(v));
                break;
            }
            default:
                // Up to three octal digits, so "\101" gives "A". The "\0" that EscapeString writes
                // lands here, and because EscapeString escapes any hex digit after it, no
                // following digit gets swallowed.
                if (c >= QLatin1Char('0') && c <= QLatin1Char('7')) {
                    unsigned v = unsigned(c.unicode() - '0');
                    for (int k = 0; k < 2 && i + 1 < raw.size() && raw[i + 1] >= QLatin1Char('0')
                         && raw[i + 1] <= QLatin1Char('7');
                         ++k)
                        v = v * 8 + unsigned(raw[++i].unicode() - '0');
                    out += QChar(char16_t(v));
                } else {
                    out += c; // \" \\ \' \? and anything unknown
                }
            }
            continue;
        }
        // A comma outside quotes marks a list, even when it comes from a decoded escape.
        if (!inQuotes && c == QLatin1Char(','))
            unquotedComma = true;
        out += c;
    }

    TDecoded d;
    if (unquotedComma) { // QSettings reads this as a list of strings
        d.kind = TDecoded::Other;
        return d;
    }
    // "@@x" gives "@x", which undoes EscapeString.
    if (out.startsWith(QLatin1String("@@"))) {
        d.text = out.mid(1);
        return d;
    }
    if (out.startsWith(QLatin1Char('@')) && out.endsWith(QLatin1Char(')'))) {
        const qsizetype open = out.indexOf(QLatin1Char('('));
        const QString type = out.mid(1, open - 1);
        const QString inner = out.mid(open + 1, out.size() - open - 2);
        // "@DWord(42)" gives 42 as decimal; text that is not a number makes the value Other.
        if (type == QLatin1String("DWord")) {
            bool ok = false;
            d.integer = inner.toInt(&ok, 10);
            d.kind = ok ? TDecoded::Integer : TDecoded::Other;
            return d;
        }
        if (type == QLatin1String("String")) {
            d.text = inner;
            return d;
        }
        // Another "@Type(...)" whose type is one or more letters only is Other. Anything else,
        // such as "@(x)" or "@1(x)", falls through as plain text.
        bool word = open > 1;
        for (const QChar c : type)
            word = word && c.isLetter();
        if (word) { // @ByteArray(...), @Variant(...) and the like
            d.kind = TDecoded::Other;
            return d;
        }
    }
    d.text = out;
    return d;
}

THive ParseHive(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A UTF-8 byte order mark at the start is dropped.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    THive hive;
    TSection* current = &hive.sections.front();
    // Splitting on '\n' and trimming each line also strips the '\r' of CRLF line ends.
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // An unreadable section header: its lines are not taken.
            current = end < 0 ? nullptr : &hive.FindOrAdd(SectionPath(line.mid(1, end - 1)));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=', lines with an empty name (eq == 0) and lines under an unreadable
        // header are skipped.
        if (eq <= 0 || !current)
            continue;
        const QString name = UnescapeName(line.left(eq).trimmed(), false);
        const QString raw = line.mid(eq + 1).trimmed();
        // For a name repeated in one section, the last value wins and the entry keeps its first
        // place. A repeated section header merges into the same section through FindOrAdd.
        if (TEntry* e = current->Find(name))
            e->raw = raw;
        else
            current->entries.append(TEntry{name, raw});
    }
    return hive;
}

QByteArray Serialize(const THive& hive)
{
    QString out;
    for (const TSection& s : hive.sections) {
        // An empty section other than the root is still written as a bare header, so a key that
        // was created but never written keeps existing.
        if (s.path.isEmpty() && s.entries.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        // Entry text is written back exactly as it was read or escaped.
        out += QLatin1Char('[') + (s.path.isEmpty() ? QStringLiteral("General") : EscapeName(s.path, true))
            + QStringLiteral("]\n");
        for (const TEntry& e : s.entries)
            out += EscapeName(e.name, false) + QLatin1Char('=') + e.raw + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QString HiveFolder()
{
    // HiveFileName adds one file per root inside this folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tarmisk");
}

THive LoadHive(const QString& file)
{
    QFile f(file);
    // A missing file is an empty hive, not an error, so reads find nothing and the first write
    // creates the file.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw ERegistryException(QStringLiteral("Could not read %1: %2").arg(file, f.errorString()));
    const QByteArray bytes = f.readAll();
    // A read error after the file opened also throws.
    if (f.error() != QFileDevice::NoError)
        throw ERegistryException(QStringLiteral("Could not read %1: %2").arg(file, f.errorString()));
    return ParseHive(bytes);
}

// Replaces the hive file atomically: QSaveFile writes a temporary file beside
// it (never in place: the direct-write fallback stays off) and renames it over
// the old one. The temporary file is synced before the rename, the folder
// after it, so after a crash or power cut the hive is the old file or the new
// one, never a mixture.
void SaveHive(const QString& file, const THive& hive)
{
    // fail throws, so no step after a failed one runs.
    const auto fail = [&file](const QString& why) {
        throw ERegistryException(QStringLiteral("Could not write %1: %2").arg(file, why));
    };
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create the folder %1").arg(folder));
    const QByteArray data = Serialize(hive);
    QSaveFile f(file);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        fail(f.errorString());
    // A short write or a failed flush both fail the save before anything is renamed.
    if (f.write(data) != data.size() || !f.flush())
        fail(f.errorString());
    if (::fsync(f.handle()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The hook gets the target file name after the temporary file is synced and before the rename.
    if (CommitHook())
        CommitHook()(file);
    // commit renames the temporary file over the hive file.
    if (!f.commit())
        fail(f.errorString());
    // The rename itself becomes durable with the folder's entry.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

#else

// ---- The Windows registry ---------------------------------------------------
// QSettings' native format reads and writes the registry directly; a fresh
// QSettings per access keeps nothing open between accesses.

QString NativePath(TRegRoot root, const QString& path)
{
    // LocalMachine with "Soft\App" gives "HKEY_LOCAL_MACHINE\Soft\App"; an empty path gives the
    // bare root.
    QString s = root == TRegRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                               : QStringLiteral("HKEY_CURRENT_USER");
    if (!path.isEmpty())
        s += QLatin1Char('\\') + path;
    return s;
}

void CheckStatus(QSettings& s, const QString& name)
{
    // sync writes the change now, so the status reflects this write.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Could not write '%1' below %2").arg(name, s.fileName()));
}

#endif

} // namespace

TRegistry::TRegistry(TRegRoot root)
    : root_(root)
{
}

TRegistry::~TRegistry()
{
    // CloseKey only resets fields; nothing is held open between calls.
    CloseKey();
}

void TRegistry::SetRootKey(TRegRoot root)
{
    // The open path belongs to the old root, so it is closed.
    CloseKey();
    root_ = root;
}

QString TRegistry::Resolve(const QString& key) const
{
    // A leading backslash makes the key absolute. With "A" open, "B" resolves to "A\B" and "\B"
    // resolves to "B".
    if (key.startsWith(QLatin1Char('\\')) || !open_ || path_.isEmpty())
        return NormalizePath(key);
    return NormalizePath(path_ + QLatin1Char('\\') + key);
}

void TRegistry::CloseKey()
{
    // Once closed, value calls act on the root, because path_ is empty.
    open_ = false;
    path_.clear();
}

QString TRegistry::HiveFileName(TRegRoot root)
{
#ifndef Q_OS_WIN
    // One file per root, e.g. HKEY_CURRENT_USER.ini in the tarmisk folder.
    return HiveFolder()
        + (root == TRegRoot::LocalMachine ? QStringLiteral("/HKEY_LOCAL_MACHINE.ini")
                                          : QStringLiteral("/HKEY_CURRENT_USER.ini"));
#else
    Q_UNUSED(root);
    return {};
#endif
}

#ifndef Q_OS_WIN

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    // A failed load or save returns false and leaves the currently open key unchanged.
    try {
        const QString file = HiveFileName(root_);
        THive hive = LoadHive(file);
        if (!hive.KeyExists(path)) {
            if (!canCreate)
                return false;
            // Creating a key adds an empty section and saves it, so the key exists in the file
            // from then on.
            hive.FindOrAdd(path);
            SaveHive(file, hive);
        }
    } catch (const ERegistryException&) {
        return false;
    }
    CloseKey();
    path_ = path;
    open_ = true;
    return true;
}

bool TRegistry::KeyExists(const QString& key)
{
    // Unlike OpenKey, this throws when the file cannot be read.
    return LoadHive(HiveFileName(root_)).KeyExists(Resolve(key));
}

bool TRegistry::ValueExists(const QString& name)
{
    THive hive = LoadHive(HiveFileName(root_));
    // path_ is already resolved; with no key open it is empty and means the root.
    TSection* s = hive.Find(path_);
    return s && s->Find(name);
}

QString TRegistry::ReadString(const QString& name)
{
    THive hive = LoadHive(HiveFileName(root_));
    TSection* s = hive.Find(path_);
    TEntry* e = s ? s->Find(name) : nullptr;
    // A missing value reads as an empty string; a present value of another kind throws.
    if (!e)
        return {};
    const TDecoded d = Decode(e->raw);
    if (d.kind != TDecoded::String)
        ThrowInvalidType(name);
    return d.text;
}

int TRegistry::ReadInteger(const QString& name)
{
    THive hive = LoadHive(HiveFileName(root_));
    TSection* s = hive.Find(path_);
    TEntry* e = s ? s->Find(name) : nullptr;
    // A missing value counts as Other, so ReadInteger throws where ReadString would return an
    // empty string.
    const TDecoded d = e ? Decode(e->raw) : TDecoded{TDecoded::Other, {}, 0};
    if (d.kind != TDecoded::Integer)
        ThrowInvalidType(name);
    return d.integer;
}

namespace {
void WriteRaw(TRegRoot root, const QString& path, const QString& name, const QString& raw)
{
    const QString file = TRegistry::HiveFileName(root);
    THive hive = LoadHive(file);
    // Each write reloads the file before changing it and creates the section when it is missing,
    // so writing under a key that is not in the file adds that key.
    TSection& s = hive.FindOrAdd(path);
    if (TEntry* e = s.Find(name))
        e->raw = raw;
    else
        s.entries.append(TEntry{name, raw});
    SaveHive(file, hive);
}
} // namespace

void TRegistry::WriteString(const QString& name, const QString& value)
{
    WriteRaw(root_, path_, name, EscapeString(value));
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    WriteRaw(root_, path_, name, EscapeInteger(value));
}

bool TRegistry::DeleteValue(const QString& name)
{
    const QString file = HiveFileName(root_);
    THive hive = LoadHive(file);
    TSection* s = hive.Find(path_);
    if (!s)
        return false;
    // Names match case-insensitively. When nothing is removed, the file is not rewritten.
    const auto n = s->entries.removeIf([&](const TEntry& e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (n == 0)
        return false;
    SaveHive(file, hive);
    return true;
}

#else

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    // Without canCreate the call only checks that the key exists.
    if (!canCreate) {
        if (!KeyExists(key))
            return false;
    } else {
        QSettings s(NativePath(root_, path), QSettings::NativeFormat);
        // Asking for write access opens the key, creating it when missing.
        if (!s.isWritable())
            return false;
    }
    CloseKey();
    path_ = path;
    open_ = true;
    return true;
}

bool TRegistry::KeyExists(const QString& key)
{
    const QString path = Resolve(key);
    if (path.isEmpty())
        return true;
    // "A\B\C" gives parent "A\B" and leaf "C". A top-level "A" has cut == -1, which gives an empty
    // parent and leaf "A".
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    const QString parent = cut < 0 ? QString() : path.left(cut);
    const QString leaf = path.mid(cut + 1);
    QSettings s(NativePath(root_, parent), QSettings::NativeFormat);
    return s.childGroups().contains(leaf, Qt::CaseInsensitive);
}

bool TRegistry::ValueExists(const QString& name)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    return s.contains(name);
}

QString TRegistry::ReadString(const QString& name)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    const QVariant v = s.value(name);
    // A missing value reads as an empty string; a value of any other type throws.
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QString)
        ThrowInvalidType(name);
    return v.toString();
}

int TRegistry::ReadInteger(const QString& name)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    const QVariant v = s.value(name);
    // Both signed and unsigned integers are accepted. A missing value gives an invalid QVariant
    // and throws.
    if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::UInt)
        ThrowInvalidType(name);
    return v.toInt();
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    s.setValue(name, value); // REG_SZ
    CheckStatus(s, name);
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    s.setValue(name, value); // REG_DWORD
    CheckStatus(s, name);
}

bool TRegistry::DeleteValue(const QString& name)
{
    QSettings s(NativePath(root_, path_), QSettings::NativeFormat);
    // A missing value returns false without syncing anything.
    if (!s.contains(name))
        return false;
    s.remove(name);
    CheckStatus(s, name);
    return true;
}

#endif

void RegistryTesting::SetBeforeCommitHook(std::function<void(const QString& file)> hook)
{
    // Replaces any earlier hook; an empty function turns the hook off.
    CommitHook() = std::move(hook);
}
