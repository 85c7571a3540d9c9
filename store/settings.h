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

#include <QSet>
#include <QString>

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

// Brackets the store accesses of one operation, so that a key that cannot be
// opened is reported once; `context` is what the report belongs to.
class TStoreOperation {
public:
    explicit TStoreOperation(QObject* context = nullptr);
    ~TStoreOperation();
    TStoreOperation(const TStoreOperation&) = delete;
    TStoreOperation& operator=(const TStoreOperation&) = delete;

    // Whether a key could not be opened during this operation.
    bool KeyFailed() const { return !reported_.isEmpty(); }

    // Reports a key that cannot be opened, unless this operation did already.
    static void ReportKeyFailure(const QString& key);

private:
    TStoreOperation* outer_;
    QObject* context_;
    QSet<QString> reported_;
};

// Writes `value` as a string under `name` in HKEY_CURRENT_USER\key, creating
// the key when missing. Throws ERegistryException when the write itself fails.
void WriteSetting(const QString& key, const QString& name, const QString& value);
// Replaces `value` with the stored string when it exists (creating the key
// when missing); leaves it untouched otherwise. Throws ERegistryException for
// a value that is not a string.
void ReadSetting(const QString& key, const QString& name, QString& value);
