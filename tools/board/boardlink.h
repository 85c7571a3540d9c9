// SPDX-License-Identifier: GPL-3.0-or-later
// The stable link to a board's pseudo-terminal.
//
// Simulated boards put their links in <runtime>/tarmisk-boards, where
// <runtime> is the user's runtime directory (QStandardPaths::RuntimeLocation).
// The first board takes "board", the next ones "board-2", "board-3", ...;
// a name whose link points at a live pseudo-terminal is taken, a dead link
// (its device is gone) is replaced. --link PATH puts the link anywhere
// instead. The link is removed when the board stops, unless by then it no
// longer points at this board's device.
#pragma once

#include <QString>

class TBoardLink {
public:
    TBoardLink() = default;
    TBoardLink(const TBoardLink&) = delete;
    TBoardLink& operator=(const TBoardLink&) = delete;
    ~TBoardLink() { Remove(); }

    // Creates the link to `device`: at `path` when given, otherwise under the
    // default name in DefaultDirectory(). False with a reason on failure.
    bool Create(const QString& path, const QString& device, QString& error);
    void Remove();

    const QString& Path() const { return path_; }

    static QString DefaultDirectory();
    // A symbolic link whose target is a character device under /dev/pts.
    static bool IsLive(const QString& path);

private:
    bool CreateAt(const QString& path, const QString& device, bool takeOver, QString& error);

    QString path_;
    QString device_;
};
