// SPDX-License-Identifier: GPL-3.0-or-later
// Where the serial port keeps its basic settings between runs.
//
// The path reads "ROOT\Key": the part before the first backslash names the
// root ("HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER" in any letter case; any
// other name means HKEY_CURRENT_USER), the part after it, a backslash and the
// component's own name make the key. So "Tarmisk\Comport" is the key
// Comport\ComPort1 below HKEY_CURRENT_USER. A path without a backslash names
// no key, and nothing is loaded or stored.
//
// Values: "Port", "BaudRate", "CustomBaudRate" (an integer, only with the
// rate "Custom"), "StopBits", "DataBits", "Parity", "FlowControl", all other
// values text. Texts are matched without regard to letter case; a missing,
// empty or unknown text gives the fallback (empty port name, 9600 baud, one
// stop bit, eight data bits, no parity, flow control left as it is).
#include "comport.h"
#include "registry.h"

#include <memory>
#include <optional>

namespace {

struct TKeyPath {
    TRegRoot root = TRegRoot::CurrentUser;
    QString key;
};

std::optional<TKeyPath> ParsePath(const QString& path, const QString& ownName)
{
    const qsizetype cut = path.indexOf(QLatin1Char('\\'));
    if (cut < 0)
        return std::nullopt;
    TKeyPath p;
    const QString root = path.left(cut);
    if (root.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0)
        p.root = TRegRoot::LocalMachine;
    p.key = path.mid(cut + 1);
    if (!p.key.endsWith(QLatin1Char('\\')))
        p.key += QLatin1Char('\\');
    p.key += ownName;
    return p;
}

// The component's own key, open; null when the path names no key.
std::unique_ptr<TRegistry> OpenPortKey(TStoreType type, const QString& path, const QString& ownName)
{
    if (type != stRegistry)
        throw EComPortError(QStringLiteral("The port settings can only be kept in the registry"));
    const auto p = ParsePath(path, ownName);
    if (!p)
        return nullptr;
    auto reg = std::make_unique<TRegistry>(p->root);
    if (!reg->OpenKey(p->key, true))
        throw EComPortError(QStringLiteral("Error opening/creating key : %1").arg(p->key));
    return reg;
}

} // namespace

void TComPort::LoadSettings(TStoreType type, const QString& path)
{
    const auto key = OpenPortKey(type, path, objectName());
    if (!key)
        return;
    TRegistry& reg = *key;

    // A value of the wrong type counts as missing; the first such error is
    // raised once everything else has been applied.
    std::optional<ERegistryException> firstError;
    const auto read = [&](auto readValue) -> decltype(readValue()) {
        try {
            return readValue();
        } catch (const ERegistryException& e) {
            if (!firstError)
                firstError = e;
            return {};
        }
    };
    const auto text = [&](const QString& name) { return read([&] { return reg.ReadString(name); }); };

    TComPortSettings s = Settings();
    s.port = text(QStringLiteral("Port"));

    s.baudRate = br9600;
    if (const auto rate = MatchText(BaudRateTexts(), text(QStringLiteral("BaudRate")))) {
        s.baudRate = TBaudRate(*rate);
        if (s.baudRate == brCustom) {
            const auto custom = read([&]() -> std::optional<int> {
                if (!reg.ValueExists(QStringLiteral("CustomBaudRate")))
                    return std::nullopt;
                return reg.ReadInteger(QStringLiteral("CustomBaudRate"));
            });
            if (custom && *custom > 0)
                s.customBaudRate = *custom;
            else
                s.baudRate = br9600;
        }
    }
    const auto stop = MatchText(StopBitsTexts(), text(QStringLiteral("StopBits")));
    s.stopBits = stop ? TStopBits(*stop) : sbOneStopBit;
    const auto data = MatchText(DataBitsTexts(), text(QStringLiteral("DataBits")));
    s.dataBits = data ? TDataBits(*data) : dbEight;
    const auto parity = MatchText(ParityTexts(), text(QStringLiteral("Parity")));
    s.parity = parity ? TParity(*parity) : prNone;
    if (const auto flow = MatchText(FlowControlTexts(), text(QStringLiteral("FlowControl"))))
        s.SetFlowChoice(TFlowControlChoice(*flow)); // "Custom" (and no text) leaves the flow settings

    reg.CloseKey();
    SetSettings(s);
    if (firstError)
        throw *firstError;
}

void TComPort::StoreSettings(TStoreType type, const QString& path)
{
    const auto key = OpenPortKey(type, path, objectName());
    if (!key)
        return;
    TRegistry& reg = *key;
    // The six settings go into the store together, or not at all.
    TRegistryBatch batch;
    const TComPortSettings& s = Settings();
    reg.WriteString(QStringLiteral("Port"), s.port);
    reg.WriteString(QStringLiteral("BaudRate"), BaudRateTexts().at(s.baudRate));
    if (s.baudRate == brCustom)
        reg.WriteInteger(QStringLiteral("CustomBaudRate"), s.customBaudRate);
    reg.WriteString(QStringLiteral("StopBits"), StopBitsTexts().at(s.stopBits));
    reg.WriteString(QStringLiteral("DataBits"), DataBitsTexts().at(s.dataBits));
    reg.WriteString(QStringLiteral("Parity"), ParityTexts().at(s.parity));
    reg.WriteString(QStringLiteral("FlowControl"), FlowControlTexts().at(s.FlowChoice()));
    batch.Commit();
    reg.CloseKey();
}
