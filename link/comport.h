// SPDX-License-Identifier: GPL-3.0-or-later
// The console's serial port: a small layer on QSerialPort with what the
// console relies on of a serial-port component.
//
//  - Open() opens the port named by the settings (nothing when open already)
//    and throws EComPortError when it cannot (empty name, no such port, in
//    use). Whatever is waiting in the port right after it opens is discarded.
//  - Write() is synchronous: it returns once the bytes are handed over, or
//    throws when the write fails, the port is closed, or the write time-out
//    (100 ms per byte plus 1000 ms) passes.
//  - Read() copies what has already arrived, up to the count, at once.
//  - OnRxChar is raised when characters have arrived and at least one byte
//    is waiting. OnWritten is raised with the bytes of every Write() that
//    handed them all over.
//  - Opened and Closed announce the port's state; when the open port fails
//    underneath (adapter pulled, pseudo-terminal hung up) the port is closed
//    and OnPortLost is raised once. A Write or Read that runs into the loss
//    throws EAbort: the loss is the one report.
#pragma once

#include "comportsettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <memory>
#include <stdexcept>


class EComPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit EComPortError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// A failure that has been reported to the operator already (a lost port,
// say): it ends the handler it passes through without another box.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Where LoadSettings/StoreSettings keep the settings.
enum TStoreType { stRegistry, stIniFile };

class TComPort : public QObject {
    Q_OBJECT
public:
    static constexpr int WriteTimeoutPerByteMs = 100;
    static constexpr int WriteTimeoutConstantMs = 1000;

    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    const TComPortSettings& Settings() const { return settings_; }
    // Applies new settings together. When the port is open they take effect
    // at once, and a changed port name closes the port and opens the new one
    // (throwing like Open() when that fails).
    void SetSettings(const TComPortSettings& settings);

    void Open();
    void Close();
    bool Connected() const;

    void Write(const void* buffer, int count);
    int Read(void* buffer, int count);
    int InputCount() const;

    // Load or store the basic settings (port, baud rate, data bits, stop
    // bits, parity, flow control) in the settings store. `path` reads
    // "ROOT\Key": the part after the first backslash, plus "\" and the
    // component's own name, is the key. Errors are thrown.
    void LoadSettings(TStoreType type, const QString& path);
    void StoreSettings(TStoreType type, const QString& path);

signals:
    void OnRxChar(int count);
    // The port was opened, or closed by the program (a port-name change, the
    // end of the run).
    void Opened();
    void Closed();
    // The open port failed underneath; it is closed already.
    void OnPortLost(const QString& reason);
    // A Write() handed all its bytes over.
    void OnWritten(const QByteArray& bytes);

private:
    void ApplySettings();
    void HandleError(QSerialPort::SerialPortError error);
    // Stops using the port and, from the event loop, closes it and raises
    // OnPortLost; once per opened port.
    void ReportLoss(const QString& reason);
    void HandleReadyRead();

    TComPortSettings settings_;
    QElapsedTimer errorBurst_;
    int errorCount_ = 0;
    bool lost_ = false; // the loss is reported, the close still to come
    std::unique_ptr<QSerialPort> port_;
};
