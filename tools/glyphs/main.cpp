// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the console's pictures (console/images/) from their drawing code:
// the tool bar's glyphs, enabled and disabled, the logo and the program
// icon's sizes.
//
//   tarmisk-glyphs OUTDIR
//
// writes every picture the console loads into OUTDIR as PNG. Run it with
// OUTDIR = console/images after a change to the drawing
// (console/glyphs.cpp, console/toolglyphs.cpp); tst_glyphpictures fails
// until then.
#include "glyphs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

std::uint32_t Crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ std::uint8_t(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(Crc32(body), crc.data());
    png += length + body + crc;
}

// The picture as an 8-bit RGBA PNG whose rows are neither filtered nor
// compressed: the cheapest to read, which the console does at every start
// (a few kilobytes more per glyph).
QByteArray PlainPng(const QImage& picture)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(rgba.width()), header.data());
    qToBigEndian(quint32(rgba.height()), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    QByteArray rows;
    for (int y = 0; y < rgba.height(); ++y) {
        rows += '\0'; // no filter
        rows += QByteArray(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    }
    // qCompress puts the length first, then a zlib stream.
    const QByteArray zlib = qCompress(rows, 0).mid(4);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

int main(int argc, char** argv)
{
    // Pixmaps need an application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: tarmisk-glyphs OUTDIR\n", stderr);
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "tarmisk-glyphs: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    for (const TGlyphPicture& picture : DrawAllGlyphPictures()) {
        const QString path = out.filePath(picture.fileName);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(PlainPng(picture.drawn)) < 0
            || !file.flush()) {
            std::fprintf(stderr, "tarmisk-glyphs: cannot write %s: %s\n", qPrintable(path),
                         qPrintable(file.errorString()));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
