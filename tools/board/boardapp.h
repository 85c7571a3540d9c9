// SPDX-License-Identifier: GPL-3.0-or-later
// The running board: a pseudo-terminal, its link, and the event loop that
// feeds the console's bytes to the board and the board's replies, shaped by
// the fault options, back to the console. Besides the answers it sends the
// replies of --repeat and --unsolicited when they are due, and after START
// with --pure-noise nothing but noise. --sent-log records every reply made,
// --sent-measurements every measurement with what it says.
#pragma once

#include "board.h"
#include "boardlink.h"
#include "cutter.h"
#include "flash.h"
#include "noise.h"
#include "options.h"
#include "scheduler.h"
#include "shaper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QSocketNotifier;

class TBoardApp : public QObject {
    Q_OBJECT
public:
    // A stalled console cannot make the board hold more than this unsent.
    static constexpr std::size_t MaxBacklog = 64 * 1024;
    // --pure-noise: the line is quiet this long after the answer to START.
    static constexpr int QuietBeforeNoiseMs = 500;

    explicit TBoardApp(const TBoardOptions& options, QObject* parent = nullptr);
    ~TBoardApp() override;

    // Opens the pseudo-terminal, makes the link, prints the listening line
    // and arms the signal handling. False, with a reason, on failure.
    bool Start(QString& error);

    const QString& Device() const { return device_; }
    const QString& LinkPath() const { return link_.Path(); }

private:
    // No exception crosses the event loop: one that escapes a handler ends
    // the board cleanly (link removed) with exit code 1.
    template <class F>
    void Guarded(F&& handler) noexcept;

    enum TReplyKind {
        rkAnswer,
        rkRepeat,
        rkUnsolicited,
    };

    void OnReadable();
    void OnWritable();
    void OnSignal();
    void ProcessFrames();
    // Puts one reply the board made through the faults and onto the queue.
    void SendReply(const std::vector<std::uint8_t>& bytes, const QString& note, TReplyKind kind);
    void WriteSentLog(const std::vector<std::uint8_t>& bytes, const QStringList& tags);
    void OnScheduled();
    void ArmSchedule();
    void Flush();
    // --pure-noise: START was answered; the noise begins once the line has
    // taken every reply before it.
    void ArmPureNoise();
    void StartNoise();
    void OnNoiseTick();
    // Writes the noise that waits; at "max" first draws a new chunk when
    // none waits.
    void WriteNoise();
    double NoiseBytesPerS();
    // With -v, once a second: how much noise went out.
    void ReportNoise();
    void Hangup();
    void Shutdown(int exitCode);
    void ClosePty();

    std::int64_t NowMs() const { return clock_.elapsed(); }
    std::int64_t NowUs() const { return clock_.nsecsElapsed() / 1000; }
    void Log(const QString& text) const;

    TBoardOptions options_;
    QElapsedTimer clock_;
    int master_ = -1;
    int slave_ = -1;
    QString device_;
    TBoardLink link_;
    std::unique_ptr<TFlashFile> flash_;
    std::unique_ptr<TBoard> board_;
    TCommandCutter cutter_;
    TReplyShaper shaper_;
    std::vector<std::uint8_t> backlog_;
    QTimer staleTimer_;
    QTimer outputTimer_;
    QTimer hangupTimer_;
    TReplyScheduler scheduler_;
    QTimer scheduleTimer_;
    QFile sentLog_;
    QFile sentMeasurements_;
    TNoiseSource noise_;
    bool noiseArmed_ = false;   // START answered: no more answers
    bool noiseRunning_ = false; // the noise goes out
    int noiseBaud_;             // the line rate for --pure-noise line
    std::vector<std::uint8_t> noiseOut_; // drawn, not yet taken by the line
    std::uint64_t noiseSent_ = 0;
    std::uint64_t noiseLost_ = 0;
    QTimer noiseTimer_;
    // The quiet line between the answer to START and the noise.
    QTimer noiseStartTimer_;
    QTimer noiseReportTimer_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};

// Hex text of bytes, "AC 02 AE".
QString HexText(const std::uint8_t* data, std::size_t n);

// The --sent-measurements line of a reply made at ms, without its line end:
// "1234 EE 30 39 ... distance=12345 direction=1 temperature=56 current=789"
// and the tags. Empty when the bytes are no measurement.
QString SentMeasurementLine(std::int64_t ms, const std::vector<std::uint8_t>& bytes, const QStringList& tags);
