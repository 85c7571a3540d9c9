// SPDX-License-Identifier: GPL-3.0-or-later
// The board's flash memory: where STORE puts the RAM values and RESET takes
// them from.
#pragma once

#include "boardparams.h"

#include <QString>

enum TFlashStatus {
    fsMissing, // nothing stored yet: the board falls back to factory values
    fsOk,
    fsCorrupt, // something is there but it is not a parameter set
};

struct TFlashLoad {
    TFlashStatus status = fsMissing;
    TParameterDump params;
    QString error;
};

class TFlash {
public:
    virtual ~TFlash() = default;
    virtual TFlashLoad Load() = 0;
    // False, with a reason, when the values could not be stored; whatever
    // was stored before is then left as it was.
    virtual bool Save(const TParameterDump& params, QString& error) = 0;
};

// Flash kept in a small JSON file, replaced atomically on every store:
//   {"format": "tarmisk-board flash", "version": 1,
//    "HighLimit": 20000, ..., "CurrLimit": 2000, "Mode": 3}
// Words are kept as the board holds them (PwmDown signed, the others
// 0..65535), Mode is the mode byte as written.
class TFlashFile : public TFlash {
public:
    explicit TFlashFile(QString path) : path_(std::move(path)) {}

    TFlashLoad Load() override;
    bool Save(const TParameterDump& params, QString& error) override;

    const QString& Path() const { return path_; }

    // The default place: the user's data directory for "tarmisk-board".
    static QString DefaultPath();

    // The file contents for a parameter set, and back (nullopt-like: ok false).
    static QByteArray Serialize(const TParameterDump& params);
    static bool Parse(const QByteArray& data, TParameterDump& params, QString& error);

private:
    QString path_;
};
