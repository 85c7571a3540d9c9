// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the log sheet tests: realistic logs, raw log file bytes
// and a reader for the cells of an exported workbook.
#pragma once

#include "logmodel.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

// Puts `bytes` into a file as they are.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file's bytes; empty when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A log as the board's logger writes it: date, time, distance, direction,
// amperage and temperature, one row per measurement under the header row.
inline TLogData MakeRealisticLog(int dataRows)
{
    TLogData fresh = TLogData::Fresh();
    TLogBuilder b(6, dataRows + 1);
    for (int c = 0; c < 6; ++c) {
        b.SetColWidth(c, fresh.ColWidth(c));
        b.SetCell(0, c, fresh.Cell(0, c));
    }
    for (int i = 0; i < dataRows; ++i) {
        const int r = i + 1;
        const int second = i / 5;
        b.SetCell(r, 0, QStringLiteral("%1.%2.2024").arg(1 + (second / 86400) % 28, 2, 10, QLatin1Char('0')).arg(5, 2, 10, QLatin1Char('0')));
        b.SetCell(r, 1, QStringLiteral("%1:%2:%3")
                            .arg((second / 3600) % 24, 2, 10, QLatin1Char('0'))
                            .arg((second / 60) % 60, 2, 10, QLatin1Char('0'))
                            .arg(second % 60, 2, 10, QLatin1Char('0')));
        b.SetCell(r, 2, QString::number(10.0 + (i * 37 % 4000) / 100.0, 'f', 2));
        b.SetCell(r, 3, (i / 7) % 2 ? QStringLiteral("Down") : QStringLiteral("Up"));
        b.SetCell(r, 4, QString::number(0.1 + (i * 13 % 900) / 1000.0, 'f', 3));
        b.SetCell(r, 5, QString::number(24.0 + (i % 150) / 10.0, 'f', 1));
    }
    return b.Finish();
}

// A grid from a table of rows (row 0 first); widths default.
inline TLogData MakeGrid(const QList<QStringList>& rows, int cols = -1)
{
    int n = cols;
    for (const QStringList& r : rows)
        n = std::max<int>(n, int(r.size()));
    TLogBuilder b(std::max(n, 1), std::max<int>(int(rows.size()), 1));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            b.SetCell(r, c, rows[r][c]);
    return b.Finish();
}

// The bytes of a log file made of these lines: UTF-16 LE, BOM, CR LF after
// every line.
inline QByteArray LogBytes(const QStringList& lines, bool bom = true)
{
    QString text = bom ? QString(QChar(0xFEFF)) : QString();
    for (const QString& l : lines)
        text += l + QLatin1String("\r\n");
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// "_xHHHH_" in a workbook text is the character HHHH.
inline QString DecodeXlsxEscapes(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

inline QByteArray UnzipMember(const QString& xlsx, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, member});
    unzip.waitForFinished(60000);
    return unzip.exitCode() == 0 ? unzip.readAllStandardOutput() : QByteArray();
}

// Every text of the element's <t> children, the element being current.
inline QString ReadTexts(QXmlStreamReader& xml, const QString& element)
{
    QString text;
    while (!(xml.isEndElement() && xml.name() == element) && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            text += xml.readElementText();
    }
    return text;
}

using TXlsxCells = QMap<QPair<int, int>, QString>; // (row, col) from 0 -> text

// The cells of the first sheet of a workbook, shared or inline strings.
// ok is false when the workbook cannot be read or holds a non-text cell.
inline TXlsxCells ReadXlsxCells(const QString& xlsx, bool* ok = nullptr, bool* inlineStrings = nullptr)
{
    bool good = true;
    QStringList shared;
    {
        QXmlStreamReader xml(UnzipMember(xlsx, QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared << DecodeXlsxEscapes(ReadTexts(xml, QStringLiteral("si")));
        }
    }
    TXlsxCells cells;
    const QByteArray sheet = UnzipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    good = !sheet.isEmpty();
    bool anyInline = false;
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
            continue;
        const QString ref = xml.attributes().value(QLatin1String("r")).toString();
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        int col = 0;
        qsizetype i = 0;
        while (i < ref.size() && ref[i].isLetter())
            col = col * 26 + (ref[i++].unicode() - u'A' + 1);
        const int row = ref.mid(i).toInt() - 1;
        QString text;
        if (type == QLatin1String("inlineStr")) {
            anyInline = true;
            text = DecodeXlsxEscapes(ReadTexts(xml, QStringLiteral("c")));
        } else if (type == QLatin1String("s")) {
            QString v;
            while (!(xml.isEndElement() && xml.name() == QLatin1String("c")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                    v = xml.readElementText();
            }
            const int k = v.toInt();
            if (k < 0 || k >= shared.size())
                good = false;
            else
                text = shared[k];
        } else {
            good = false;
        }
        cells.insert({row, col - 1}, text);
    }
    if (xml.hasError())
        good = false;
    if (ok)
        *ok = good;
    if (inlineStrings)
        *inlineStrings = anyInline;
    return cells;
}

// The grid's non-empty cells in the same form.
inline TXlsxCells GridCells(const TLogData& grid)
{
    TXlsxCells cells;
    grid.ForEachCell([&](int r, int c, const TLogCellText& t) { cells.insert({r, c}, t.ToString()); });
    return cells;
}
