// SPDX-License-Identifier: GPL-3.0-or-later
// The settings accessor: string values under HKEY_CURRENT_USER\key, the key
// opened (and created when missing) and closed again for every single access.
//
// A key that cannot be opened is reported with "Error opening/creating key : "
// and the key: once per operation (a TStoreOperation: the start-up load, one
// parameter write), or once per call outside of one. Who tells the operator
// is installed by the program (SetKeyFailureReporter); without one the text
// goes to the log.
#pragma once

#include "registry.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The keys of the console's own settings.
namespace Store {
// The motor parameters and the first-run marker.
inline const QString ParameterKey = QStringLiteral("Tarmisk");
// Where the serial port keeps its settings, as its LoadSettings and
// StoreSettings take it: the key Comport\ComPort1 below HKEY_CURRENT_USER.
inline const QString ComPortPath = QStringLiteral("Tarmisk\\Comport");
} // namespace Store

// Tells the operator a key cannot be opened; `context` is the object of the
// operation (a window), or null.
using TKeyFailureReporter = std::function<void(QObject* context, const QString& text)>;
void SetKeyFailureReporter(TKeyFailureReporter reporter);

// Brackets the store accesses of one operation (the start-up load, one
// parameter write): a key that cannot be opened is reported once, and the
// values it writes go into the store together when it commits, so that a
// crash leaves the values before the operation or after it, never a mix.
// Reads within it see what it has written. What is not committed is not
// written. `context` is what the reports belong to.
class TStoreOperation {
public:
    explicit TStoreOperation(QObject* context = nullptr);
    ~TStoreOperation();
    TStoreOperation(const TStoreOperation&) = delete;
    TStoreOperation& operator=(const TStoreOperation&) = delete;

    // Writes what the operation has written; throws ERegistryException, with
    // the file and the system's reason, when it cannot (the store is then as
    // it was before the operation). Only the outermost operation writes.
    void Commit() { batch_.Commit(); }

    // Whether a key could not be opened during this operation.
    bool KeyFailed() const { return !reported_.isEmpty(); }

    // Reports a key that cannot be opened, unless this operation did already.
    static void ReportKeyFailure(const QString& key);

private:
    TStoreOperation* outer_;
    QObject* context_;
    QSet<QString> reported_;
    TRegistryBatch batch_;
};

// Start-up care of the settings file: what writes cut short left behind is
// removed, and a file too large to read is moved aside. The messages for the
// operator, if any.
QStringList TidySettingsStore();

// Keeps a copy of the settings file beside it, tagged `tag` and the time;
// the message for the operator, or an empty text when there is no file or
// an empty one.
// `why` says why, at the start of the message.
QString KeepSettingsCopy(const QString& tag, const QString& why);

// Writes `value` as a string under `name` in HKEY_CURRENT_USER\key, creating
// the key when missing. Throws ERegistryException when the write itself fails.
void WriteSetting(const QString& key, const QString& name, const QString& value);
// Replaces `value` with the stored string when it exists (creating the key
// when missing); leaves it untouched otherwise. Throws ERegistryException for
// a value that is not a string.
void ReadSetting(const QString& key, const QString& name, QString& value);
