// The settings store: the motor parameters as string values under
// HKEY_CURRENT_USER\Tarmisk, opened and closed for every single access.
//
// A key that cannot be opened is reported with "Error opening/creating key : "
// and the key: once per operation (a TStoreOperation: the start-up load, one
// parameter write), or once per call outside of one.
#pragma once

#include <QSet>
#include <QString>

class QWidget;
class TComPort;
class TSetPanel;

namespace Store {
inline const QString ParameterKey = QStringLiteral("Tarmisk");
inline const QString FirstName = QStringLiteral("First");
inline const QString FirstText = QStringLiteral("First time ok");
inline const QString ModeName = QStringLiteral("Mode");
inline const QString DefaultValue = QStringLiteral("0");
inline const QString DefaultMode = QStringLiteral("2");
inline const QString ComPortPath = QStringLiteral("Tarmisk\\Comport");
} // namespace Store

// Brackets the store accesses of one operation, so that a key that cannot be
// opened is reported once; `parent` is the window the message belongs to.
class TStoreOperation {
public:
    explicit TStoreOperation(QWidget* parent = nullptr);
    ~TStoreOperation();
    TStoreOperation(const TStoreOperation&) = delete;
    TStoreOperation& operator=(const TStoreOperation&) = delete;

    // Whether a key could not be opened during this operation.
    bool KeyFailed() const { return !reported_.isEmpty(); }

    // Reports a key that cannot be opened, unless this operation did already.
    static void ReportKeyFailure(const QString& key);

private:
    TStoreOperation* outer_;
    QWidget* parent_;
    QSet<QString> reported_;
};

// Writes `value` as a string under `name` in HKEY_CURRENT_USER\key, creating
// the key when missing. Throws ERegistryException when the write itself fails.
void WriteSetting(const QString& key, const QString& name, const QString& value);
// Replaces `value` with the stored string when it exists (creating the key
// when missing); leaves it untouched otherwise. Throws ERegistryException for
// a value that is not a string.
void ReadSetting(const QString& key, const QString& name, QString& value);

// The start-up load: first-run defaults when "First" is not "First time ok",
// the fourteen texts and the mode into the panel, then the port's own
// settings. A bad value does not stop the load: every problem is reported
// together in one error box at the end.
void LoadParameters(TSetPanel& panel, TComPort& port);
