// SPDX-License-Identifier: GPL-3.0-or-later
// A small registry accessor: keys below a root, string and integer values,
// each access opening the store and closing it again.
//
// On Windows it is the registry itself (through QSettings' native format):
// strings are REG_SZ, integers REG_DWORD, and a value of any other type is
// not a string.
//
// Elsewhere each root is one INI file in the user's configuration folder,
// read and written through QSettings:
//   <GenericConfigLocation>/tarmisk/HKEY_CURRENT_USER.ini
//   <GenericConfigLocation>/tarmisk/HKEY_LOCAL_MACHINE.ini
// (on Linux normally ~/.config/tarmisk/; QStandardPaths' test mode moves it
// below ~/.qttest/config). GenericConfigLocation rather than AppConfigLocation
// so that the place does not depend on the application and organisation names
// a program happens to set. The key Comport\ComPort1 is the group
// Comport/ComPort1; key and value names match without regard to letter case,
// as in the registry. An INI file keeps no types: integers are stored as
// their decimal text and read back as text too, while the other forms
// QSettings writes (byte arrays, lists, variants) are not strings. A key
// shows in the file once a value is stored in it.
//
// Every write replaces the whole file at once: the new file is written
// beside it, synced, and renamed over it, so a crash or a power cut leaves
// either the old file or the new one. No lock file is taken: a killed writer
// leaves nothing that delays the next one, and its temporary files are
// removed by the next start (TidyHive). Writes made while a TRegistryBatch
// lives go into the file together, in one replace, when it commits. A file
// larger than MaxHiveBytes is not read at all.
//
// OpenKey reports failure by its result; every other failure, including a
// value of the wrong type and a write that did not reach the disk, throws
// ERegistryException.
#pragma once

#include <QString>
#include <QtGlobal>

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

// Gathers the writes made through any TRegistry while it lives (on this
// thread) and puts them in the store together with Commit(): one replace of
// the file. Reads meanwhile see the writes it holds. Without Commit() they
// are dropped. Batches nest: an inner one is part of the outermost, and only
// the outermost's Commit() writes.
class TRegistryBatch {
public:
    TRegistryBatch();
    ~TRegistryBatch();
    TRegistryBatch(const TRegistryBatch&) = delete;
    TRegistryBatch& operator=(const TRegistryBatch&) = delete;

    // Writes what the batch holds; throws ERegistryException when it cannot
    // (the store is then as it was).
    void Commit();

private:
    TRegistryBatch* outer_;
};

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
    // with a backslash or no key is open). Without canCreate the key must
    // exist; with it a missing key is fine as long as the store can be
    // written. False when it cannot be opened.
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
    // The largest file the store reads.
    static constexpr qint64 MaxHiveBytes = 1 << 20;

    // Start-up care of a root's file (nothing on Windows): removes the
    // temporary files that a write killed half-way left behind, and moves a
    // file larger than MaxHiveBytes aside. The path it was moved to, or
    // empty.
    static QString TidyHive(TRegRoot root);
    // Keeps a copy of a root's file beside it, named
    // <file>.<tag>-YYYYMMDD-HHMMSS. The copy's path, or empty when there is
    // no file to copy (or on Windows). Throws when the copy fails.
    static QString KeepHiveCopy(TRegRoot root, const QString& tag);

private:
    QString Resolve(const QString& key) const;
    // Makes `path` (resolved) the open key.
    void Enter(const QString& path);

    TRegRoot root_;
    QString path_;
    bool open_ = false;
};
