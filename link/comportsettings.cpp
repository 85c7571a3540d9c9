// SPDX-License-Identifier: GPL-3.0-or-later
#include "comportsettings.h"

// Hardware and software each need exactly their own two flags set and the other two clear, and all
// four clear reads as fwNone. Any other mix, such as RTS handshaking together with XON/XOFF out,
// is fwCustom, so a choice set by SetFlowChoice reads back unchanged.
TFlowControlChoice TComPortSettings::FlowChoice() const
{
    if (flow.rtsHandshake && flow.ctsOutFlow && !flow.xonXoffIn && !flow.xonXoffOut)
        return fwHardware;
    if (!flow.rtsHandshake && !flow.ctsOutFlow && flow.xonXoffIn && flow.xonXoffOut)
        return fwSoftware;
    if (flow == TFlowSettings{})
        return fwNone;
    return fwCustom;
}

void TComPortSettings::SetFlowChoice(TFlowControlChoice choice)
{
    switch (choice) {
    case fwHardware:
        // The initializers follow the field order rtsHandshake, ctsOutFlow, xonXoffOut, xonXoffIn.
        flow = {true, true, false, false};
        break;
    case fwSoftware:
        flow = {false, false, true, true};
        break;
    case fwNone:
        flow = {};
        break;
    case fwCustom:
        break;
    }
}

int TComPortSettings::BitsPerSecond() const
{
    // Indexed by TBaudRate, so this list must keep the enum's order. Entry 0 stands for brCustom
    // and is never read; br9600 is index 7 and gives 9600.
    static const int rates[] = {0, 110, 300, 600, 1200, 2400, 4800, 9600, 14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return baudRate == brCustom ? customBaudRate : rates[baudRate];
}

const QStringList& BaudRateTexts()
{
    // These entries are in TBaudRate order, so the store casts MatchText's index straight to the
    // enum and writes the text back with at(baudRate).
    static const QStringList t = {"Custom", "110", "300", "600", "1200", "2400", "4800", "9600",
                                  "14400", "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
    return t;
}

const QStringList& DataBitsTexts()
{
    static const QStringList t = {"5", "6", "7", "8"};
    return t;
}

const QStringList& StopBitsTexts()
{
    static const QStringList t = {"1", "1.5", "2"};
    return t;
}

const QStringList& ParityTexts()
{
    static const QStringList t = {"None", "Odd", "Even", "Mark", "Space"};
    return t;
}

const QStringList& FlowControlTexts()
{
    // These entries are in TFlowControlChoice order, for the same index-to-enum cast.
    static const QStringList t = {"Hardware", "Software", "None", "Custom"};
    return t;
}

std::optional<int> MatchText(const QStringList& list, const QString& text)
{
    // The first case-blind match wins. For example, "odd" in ParityTexts gives 1 (prOdd), and an
    // empty text matches nothing.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}
