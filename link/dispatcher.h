// SPDX-License-Identifier: GPL-3.0-or-later
// The reply dispatcher: takes what the board sends off the line, cuts it
// into replies and hands each one that answers an open request, in arrival
// order, to the handler of its frame code.
//
// Bytes are taken off the port as soon as they arrive, so that the framer
// knows where the line went quiet (TReplyFramer). The first received-
// characters event arms Timer1 (20 ms; an armed timer is not restarted by
// later events); when it fires, every reply the framer has decided is
// routed: it is copied to the receive buffer from byte 0 and its handler is
// called with the buffer. A burst still undecided (the line not yet quiet, or
// a reply waiting for the rest of its bytes) is routed when it is decided.
//
// Every frame the console writes that the board answers opens a request in
// the ledger (TRequestLedger); a reply is acted upon only while a request of
// its code is open. Unsolicited, repeated and late replies are dropped
// without any effect and counted. The fault model of the link is written
// down in README.md beside this file.
//
// An observer (the line monitor, SetObserver) is told of every frame
// written, every reply routed and what became of it, and every byte the
// framer dropped. Without one, each of these costs one test of an empty
// function.
#pragma once

#include "framer.h"
#include "ledger.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>

class TComPort;

// What became of bytes on the line, as the dispatcher tells its observer.
enum class TLineFate : std::uint8_t {
    sent,          // a frame the console wrote
    handled,       // a reply that answered an open request, handed to its handler
    handlerFailed, // its handler then failed (note: why)
    noHandler,     // a reply of a code nobody handles
    refused,       // a reply that answered no open request: unsolicited or late
    checkFailed,   // bytes that begin like a reply but fail its check
    stray,         // leading bytes dropped before replies
    trailer,       // a short tail dropped after a reply
    noise,         // bytes that read as no reply, skipped
    stale,         // a reply that never got the rest of its bytes, or bytes
                   // held when the port opened or closed
};

struct TLineEvent {
    TLineFate fate = TLineFate::sent;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::int64_t atMs = 0; // the dispatcher's clock (NowMs): written, or first byte came
    QString note;          // why a handler failed
};

// The main window's receive buffer: a read fills bytes from 0; bytes a reply
// does not reach keep their earlier contents.
using TRxBuffer = std::array<std::uint8_t, 41>;

class TReplyDispatcher : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(std::uint8_t* rx)>;
    using TObserver = std::function<void(const TLineEvent&)>;
    static constexpr int SettleMs = 20;

    TReplyDispatcher(TComPort& port, TRxBuffer& rx, QObject* parent = nullptr);

    // The handler of one frame code; codes without a handler are dropped.
    void SetHandler(std::uint8_t code, THandler handler);

    QTimer& Timer1() { return timer1_; }

    // The port's received-characters event.
    void ComPort1RxChar(int count);
    // Timer1 elapsed.
    void Timer1Timer();
    // Forgets bytes kept from earlier reads and every open request; done
    // by itself whenever the port opens, closes or is lost.
    void Reset();

    const TReplyFramer::TStats& FramerStats() const { return framer_.Stats(); }
    const TRequestLedger& Ledger() const { return ledger_; }
    // Requests of `code` open now.
    std::size_t OpenRequests(std::uint8_t code) const { return ledger_.Open(code, clock_.elapsed()); }

    // The one observer of the line (an empty function removes it). The
    // framer never reports checkFailed; that is read from the bytes.
    void SetObserver(TObserver observer);
    bool HasObserver() const { return bool(observer_); }
    // The clock of TLineEvent::atMs.
    std::int64_t NowMs() const { return clock_.elapsed(); }

signals:
    // Reading failed, or a handler threw: the reply's handling was cut short.
    void HandlerFailed(const QString& reason);
    // A well-formed reply that answered no open request was dropped.
    void ReplyRefused(std::uint8_t code);

private:
    // Takes what has arrived off the port, stamped with the time.
    bool Drain();
    void Route();
    void Written(const QByteArray& bytes);
    void FollowLineRate();
    void Tell(TLineFate fate, const TReply& reply, const QString& note = {}) const;

    TComPort& port_;
    TRxBuffer& rx_;
    std::array<THandler, 256> handlers_;
    QTimer timer1_;
    QTimer wakeTimer_;
    TReplyFramer framer_;
    TRequestLedger ledger_;
    QElapsedTimer clock_;
    int lineRate_ = 0;
    TObserver observer_;
};
