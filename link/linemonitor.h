// SPDX-License-Identifier: GPL-3.0-or-later
// The line monitor: what went over the serial line, for the service
// engineer. While attached to the reply dispatcher it keeps every frame the
// console wrote and every reply or dropped run of bytes that came back, each
// with the time of day, its bytes, what they mean ("measurement 4.660 mm up
// 25 °C 1.000 A") and what became of them (handled, refused, noise
// skipped, ...). The history is bounded: past its capacity the oldest
// entries go.
//
// Entries are numbered from the first ever recorded; the number of an entry
// never changes, so a view can take what came since the last it saw
// (EndSeq) and notice what fell off the front (FirstSeq).
#pragma once

#include "dispatcher.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>

struct TLineEntry {
    std::uint64_t seq = 0;
    qint64 wallMs = 0; // time of day, ms since the epoch
    TLineFate fate = TLineFate::sent;
    QByteArray bytes;
    QString meaning;
    QString note; // why a handler failed
    // A measurement request, or the measurement that answered one: what
    // the poll puts on the line five times a second.
    bool poll = false;

    bool Sent() const { return fate == TLineFate::sent; }
};

class TLineMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t DefaultCapacity = 10000;

    explicit TLineMonitor(std::size_t capacity = DefaultCapacity, QObject* parent = nullptr);
    ~TLineMonitor() override;

    // Becomes the dispatcher's observer (replacing any other) until Detach
    // or the end of either.
    void Attach(TReplyDispatcher& dispatcher);
    void Detach();
    bool Attached() const { return !dispatcher_.isNull(); }

    // Records one event stamped with the time of day; what the dispatcher's
    // observer calls.
    void Record(const TLineEvent& event, qint64 wallMs);

    std::size_t Capacity() const { return capacity_; }
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    // Numbers of the oldest entry kept and one past the newest.
    std::uint64_t FirstSeq() const { return endSeq_ - entries_.size(); }
    std::uint64_t EndSeq() const { return endSeq_; }
    // FirstSeq() <= seq < EndSeq().
    const TLineEntry& At(std::uint64_t seq) const { return entries_[std::size_t(seq - FirstSeq())]; }
    // Entries that fell off the front since the last Clear.
    std::uint64_t Overflowed() const { return overflowed_; }
    void Clear();

    // What a frame means: written by the console when `sent`, else as it
    // came from the board (a whole reply or any run of bytes).
    static QString Meaning(const QByteArray& bytes, bool sent);
    // The command a frame code stands for ("connect", "read parameters").
    static QString CommandName(std::uint8_t code);
    static QString FateText(TLineFate fate);
    // The parts of an entry as a view shows them.
    static QString TimeText(const TLineEntry& e);
    static QString DirText(const TLineEntry& e) { return e.Sent() ? QStringLiteral("sent") : QStringLiteral("recv"); }
    static QString BytesText(const TLineEntry& e);
    // One line of text: time, direction, bytes, meaning and fate, tab-separated.
    static QString Line(const TLineEntry& e);

signals:
    // Entries were recorded (emitted once for each).
    void Appended();
    void Cleared();

private:
    std::size_t capacity_;
    std::deque<TLineEntry> entries_;
    std::uint64_t endSeq_ = 0;
    std::uint64_t overflowed_ = 0;
    QPointer<TReplyDispatcher> dispatcher_;
};
