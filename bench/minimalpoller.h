// SPDX-License-Identifier: GPL-3.0-or-later
// The reference of the polling benchmarks: the least a program does to poll
// the board and show what it answers. A QSerialPort that writes EE 02 EC 7C
// every 200 ms, cuts what comes back into 15-byte measurements and sets four
// QLabels from each (distance, direction, temperature, current). It tells
// the board "connect" when it opens the line and "start" when it starts to
// poll, so the board does what it does for the console. When the line goes
// away it closes the port and stops.
//
// Like the console, it lets the line settle before it reads: the first
// bytes of a reply start a 20 ms single-shot timer (not restarted by later
// bytes), and the reply is read when it fires. So its reply-to-display
// latency holds the same settle as the console's, and its CPU the same
// extra timer.
#pragma once

#include "codec.h"
#include "dispatcher.h"

#include <QLabel>
#include <QSerialPort>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <array>

class TMinimalPoller : public QWidget {
public:
    TMinimalPoller()
    {
        setWindowTitle(QStringLiteral("Minimal poller"));
        resize(320, 200);
        auto* layout = new QVBoxLayout(this);
        for (QLabel*& l : labels) {
            l = new QLabel(QStringLiteral("-"), this);
            QFont f = l->font();
            f.setPixelSize(24);
            l->setFont(f);
            layout->addWidget(l);
        }
        timer_.setInterval(200);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Send(fcMeasure); });
        settle_.setSingleShot(true);
        settle_.setInterval(SettleMs);
        settle_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&settle_, &QTimer::timeout, this, [this] { Read(); });
        QObject::connect(&port_, &QSerialPort::readyRead, this, [this] {
            if (!settle_.isActive())
                settle_.start();
        });
        QObject::connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::ResourceError) {
                timer_.stop();
                settle_.stop();
                port_.close();
            }
        });
    }

    // Opens the line at 9600 8N1 and tells the board "connect".
    bool Open(const QString& path)
    {
        port_.setPortName(path);
        if (!port_.open(QIODevice::ReadWrite))
            return false;
        port_.setBaudRate(9600);
        Send(fcConnect);
        return true;
    }
    // Tells the board "start" and polls every 200 ms.
    void StartPolling()
    {
        Send(fcStart);
        timer_.start();
    }
    void Close()
    {
        timer_.stop();
        settle_.stop();
        port_.close();
    }
    bool IsOpen() const { return port_.isOpen(); }
    bool Polling() const { return timer_.isActive(); }
    int Shown() const { return shown_; }

    std::array<QLabel*, 4> labels{}; // distance, direction, temperature, current
    static constexpr int SettleMs = TReplyDispatcher::SettleMs; // the console's settle

private:
    void Send(std::uint8_t code)
    {
        const TCommandFrame f = MakeCommandFrame(code);
        port_.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
    }

    void Read()
    {
        buffer_ += port_.readAll();
        for (;;) {
            const qsizetype at = buffer_.indexOf(char(fcMeasure));
            if (at < 0) {
                buffer_.clear();
                return;
            }
            if (buffer_.size() - at < qsizetype(MeasurementFrameSize)) {
                buffer_.remove(0, at);
                return;
            }
            const auto* frame = reinterpret_cast<const std::uint8_t*>(buffer_.constData() + at);
            if (const auto m = DecodeMeasurement(frame)) {
                labels[0]->setText(QString::number(m->distance / 1000.0, 'f', 2));
                labels[1]->setText(m->direction == 2 ? QStringLiteral("Down") : QStringLiteral("Up"));
                labels[2]->setText(QString::number(m->temperature));
                labels[3]->setText(QString::number(m->current / 1000.0, 'f', 3));
                ++shown_;
                buffer_.remove(0, at + qsizetype(MeasurementFrameSize));
            } else {
                buffer_.remove(0, at + 1);
            }
        }
    }

    QSerialPort port_;
    QTimer timer_;
    QTimer settle_;
    QByteArray buffer_;
    int shown_ = 0;
};
