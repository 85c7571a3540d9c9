// A small registry accessor: keys below a root, string and integer values.
//
// On Windows it is the registry itself (through QSettings' native format):
// strings are REG_SZ, integers REG_DWORD.
//
// Elsewhere each root is one INI file in the user's configuration folder:
//   <GenericConfigLocation>/tarmisk/HKEY_CURRENT_USER.ini
//   <GenericConfigLocation>/tarmisk/HKEY_LOCAL_MACHINE.ini
// (on Linux normally ~/.config/tarmisk/; QStandardPaths' test mode moves it
// below ~/.qttest/config). GenericConfigLocation rather than AppConfigLocation
// so that the place does not depend on the application and organisation names
// a program happens to set. A key is an INI section ("[Comport\ComPort1]"),
// a value one line; key and value names match without regard to letter case,
// as in the registry. Strings are escaped as QSettings escapes them, so
// QSettings reads the file too; an integer is written "@DWord(9600)".
//
// The file is read afresh for every access and nothing is cached; every
// change rewrites the whole file atomically (temporary file, fsync, rename),
// so a crash or a power cut leaves either the old file or the new one.
//
// OpenKey reports failure by its result; every other failure, including a
// value of the wrong type and a write that did not reach the disk, throws
// ERegistryException.
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ERegistryException(const QString& text) : std::runtime_error(text.toStdString()) {}
};

enum class TRegRoot { CurrentUser, LocalMachine };

// The two roots under their usual names (unless a Windows header has taken
// the names already).
#ifndef HKEY_CURRENT_USER
inline constexpr TRegRoot HKEY_CURRENT_USER = TRegRoot::CurrentUser;
#endif
#ifndef HKEY_LOCAL_MACHINE
inline constexpr TRegRoot HKEY_LOCAL_MACHINE = TRegRoot::LocalMachine;
#endif

class TRegistry {
public:
    explicit TRegistry(TRegRoot root = TRegRoot::CurrentUser);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    TRegRoot RootKey() const { return root_; }
    // Changing the root closes the open key.
    void SetRootKey(TRegRoot root);
    // The open key, backslash-separated, relative to the root.
    QString CurrentPath() const { return path_; }
    bool HasCurrentKey() const { return open_; }

    // Opens `key` (relative to the open key, or to the root when it begins
    // with a backslash or no key is open). With canCreate the key and its
    // parents are created when missing. False when it cannot be opened.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    bool KeyExists(const QString& key);

    // The value operations act on the open key, or on the root when none is.
    bool ValueExists(const QString& name);
    // Empty text when the value does not exist; throws "Invalid data type for
    // '<name>'" when it is not a string.
    QString ReadString(const QString& name);
    void WriteString(const QString& name, const QString& value);
    // Throws "Invalid data type for '<name>'" when the value is missing or
    // not an integer.
    int ReadInteger(const QString& name);
    void WriteInteger(const QString& name, int value);
    // False when there was no such value.
    bool DeleteValue(const QString& name);

    // The file that holds a root (not used on Windows).
    static QString HiveFileName(TRegRoot root);

private:
    QString Resolve(const QString& key) const;

    TRegRoot root_;
    QString path_;
    bool open_ = false;
};

namespace RegistryTesting {
// Called with the hive file's name after the new contents are written and
// synced to the temporary file and before it replaces the hive; tests use
// it to interrupt a write. Pass an empty function to remove it.
void SetBeforeCommitHook(std::function<void(const QString& file)> hook);
} // namespace RegistryTesting
