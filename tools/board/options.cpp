// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "codec.h"
#include "flash.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>

namespace {

const char* const Description =
    "A simulated VCM controller board on a pseudo-terminal.\n"
    "\n"
    "It prints the device it listens on and keeps a link to it: by default\n"
    "<runtime>/tarmisk-boards/board, or board-2, board-3, ... when that one\n"
    "belongs to another running board. Pick the link (or the device) as the\n"
    "port in the console's Setup and press Connect. The link is removed when\n"
    "the board stops (Ctrl+C, SIGTERM, --hangup-after).\n"
    "\n"
    "The board answers every frame of the console's protocol, keeps the\n"
    "parameters in RAM, stores them in a flash file and moves the measuring\n"
    "bar between LowLimit and HighLimit in the written mode once started.\n"
    "\n"
    "Motion: START settles the bar for Tstady, then \"Single\" runs one cycle\n"
    "(up in Tup, rest TupStd, down in Tdown, rest tdownstd), \"Repeat\" runs\n"
    "cycles with a Tidle pause between them and \"Oscillation\" goes up and\n"
    "down without pause. The coil current rises while the bar moves and stays\n"
    "at or below CurrLimit; the temperature follows the current. STOP holds\n"
    "the bar where it is.\n"
    "\n"
    "The fault options can be combined; the same --seed gives the same run.";

// Parses a probability into out and accepts only finite values from 0 to 1 inclusive, so "nan",
// "inf", "-0.1" and "1.5" are refused. out is written even when the answer is false; the caller
// then returns without copying its options out.
bool Probability(const QString& text, double& out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out) && out >= 0.0 && out <= 1.0;
}

// This text only appears in the error messages for --stray-codes, --repeat and --unsolicited. The
// codes themselves are checked by ReplyCode, not against this list.
const char* const ReplyCodeList = "AA AB AC AD AE CA CB CC EE";

// One byte in hex: "AD" or "0xAD".
bool HexByte(QString text, std::uint8_t& out)
{
    // The prefix is stripped in either case, so "0XAd" is accepted. "0x" alone leaves an empty
    // string and "0x1FF" leaves three characters, and the next check refuses both.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 2)
        return false;
    // Each character must be a decimal digit or a letter a to f in either case, so "G1" or "-1"
    // fail here. With at most two such characters the value lies from 0x00 to 0xFF and fits the
    // byte.
    for (const QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    out = std::uint8_t(text.toUInt(nullptr, 16));
    return true;
}

// A code a reply begins with (an acknowledgement, the dump, a measurement).
bool ReplyCode(const QString& text, std::uint8_t& out)
{
    // A byte counts as a reply code only when ReplyLength from the codec gives it a nonzero
    // length. A well-formed hex byte that the codec gives length 0 is refused as well.
    return HexByte(text, out) && ReplyLength(out) != 0;
}

// Reply codes from every value, each a comma-separated list; each code
// once, in the order first given. On failure, bad holds the culprit.
bool ReplyCodes(const QStringList& values, std::vector<std::uint8_t>& out, QString& bad)
{
    // Values from a repeated option and the items of each comma list are merged into out. For
    // example, "--unsolicited AC,EE --unsolicited ac" yields AC then EE, and the second AC is
    // dropped. Items are trimmed, so "AC, EE" works, but "AC,,EE" fails with bad empty. On failure
    // out may already hold the codes before the culprit.
    for (const QString& value : values) {
        for (const QString& item : value.split(QLatin1Char(','))) {
            std::uint8_t code = 0;
            if (!ReplyCode(item.trimmed(), code)) {
                bad = item;
                return false;
            }
            if (std::find(out.begin(), out.end(), code) == out.end())
                out.push_back(code);
        }
    }
    return true;
}

// Whole milliseconds from lo to hi.
// A whole number from lo to hi.
bool WholeNumber(const QString& text, int lo, int hi, int& out)
{
    // toInt fails on non-integers and on values beyond int, such as "1.5" or "99999999999". lo and
    // hi are inclusive, so --delay 0 and --delay 600000 both pass.
    bool ok = false;
    out = text.toInt(&ok);
    return ok && out >= lo && out <= hi;
}

// Seconds above 0 (up to a million).
bool Seconds(const QString& text, double& out)
{
    // Zero is refused, so --hangup-after 0 cannot be given; the 0 default, meaning never, is
    // reached only by leaving the option out. The isfinite test also refuses "inf" and "nan".
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out) && out > 0 && out <= 1e6;
}

} // namespace

// Fills a local TBoardOptions from args and copies it into options only when every check passes.
// On prHelp or prError the caller's options are untouched and message says why. Checks run in a
// fixed order (parse, help, positionals, paths, seed, probabilities, numbers, --pure-noise,
// companions, codes, log paths), and the first failure wins.
TParseResult ParseBoardOptions(const QStringList& args, TBoardOptions& options, QString& message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Put the link to the pseudo-terminal at PATH instead of the default "
                                                 "<runtime>/tarmisk-boards/board. A dead link there is replaced."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption flash(
        QStringLiteral("flash"),
        QStringLiteral("Keep the board's flash memory (the stored parameters) in the file PATH; it is replaced "
                       "atomically on every store. Default: %1.")
            .arg(TFlashFile::DefaultPath()),
        QStringLiteral("PATH"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the measurement noise and of the random faults "
                                                 "(default 1). The same seed gives the same run."),
                                  QStringLiteral("N"));
    const QCommandLineOption terminator(QStringLiteral("terminator"),
                                        QStringLiteral("Append 0x7C after every acknowledgement and measurement "
                                                       "(a parameter dump always ends in 0x7C)."));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Lose each reply with probability P (0 to 1)."), QStringLiteral("P"));
    const QCommandLineOption corrupt(QStringLiteral("corrupt"),
                                     QStringLiteral("Flip one bit of each reply with probability P (0 to 1)."),
                                     QStringLiteral("P"));
    const QCommandLineOption split(QStringLiteral("split"),
                                   QStringLiteral("Deliver each reply in 2 to 4 pieces with gaps of 2 to 30 ms."));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Answer MS milliseconds after each command (0 to 600000)."),
                                   QStringLiteral("MS"));
    const QCommandLineOption noise(QStringLiteral("noise"),
                                   QStringLiteral("Put 1 to 3 stray bytes before each reply with probability P "
                                                  "(0 to 1)."),
                                   QStringLiteral("P"));
    const QCommandLineOption baudPace(QStringLiteral("baud-pace"),
                                      QStringLiteral("Send at the pace of a real serial line: 10 bits a character "
                                                     "at the rate the console set on the line (a 32-byte dump "
                                                     "takes 33 ms at 9600 baud), or at the --baud rate."));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Pace --baud-pace and --pure-noise line at N baud whatever the "
                                                 "console sets on the line (50 to 4000000)."),
                                  QStringLiteral("N"));
    const QCommandLineOption pureNoise(
        QStringLiteral("pure-noise"),
        QStringLiteral("Once START is answered, answer nothing more; after half a second of quiet line, in "
                       "which the console takes the answer, send only random bytes (drawn from --seed) at RATE bytes a second, spread evenly in time: a number, \"line\" for the line "
                       "rate (baud / 10, as the console set the line, or --baud) or \"max\" for as fast as the "
                       "line takes them. Commands that come are read and thrown away."),
        QStringLiteral("RATE"));
    const QCommandLineOption stray(QStringLiteral("stray"),
                                   QStringLiteral("Put the byte BYTE (hex: AD or 0xAD) on the line right before "
                                                  "each reply, ahead of any --noise bytes."),
                                   QStringLiteral("BYTE"));
    const QCommandLineOption strayChance(QStringLiteral("stray-chance"),
                                         QStringLiteral("Put the --stray byte before a reply with probability P "
                                                        "(0 to 1, default 1)."),
                                         QStringLiteral("P"));
    const QCommandLineOption strayCodes(QStringLiteral("stray-codes"),
                                        QStringLiteral("Put the --stray byte only before replies with these codes "
                                                       "(hex, comma-separated, e.g. EE or AC,CA; default: every "
                                                       "reply)."),
                                        QStringLiteral("LIST"));
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Send each answer with the code CODE (hex, e.g. AA) again every "
                                                   "--repeat-every ms for --repeat-for s after it was first sent; "
                                                   "a new answer with that code takes over. Repeats meet the same "
                                                   "faults as replies."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption repeatEvery(QStringLiteral("repeat-every"),
                                         QStringLiteral("Milliseconds between --repeat repeats (1 to 60000, "
                                                        "default 10)."),
                                         QStringLiteral("MS"));
    const QCommandLineOption repeatFor(QStringLiteral("repeat-for"),
                                       QStringLiteral("Seconds an answer is repeated by --repeat (above 0, "
                                                      "default 10)."),
                                       QStringLiteral("S"));
    const QCommandLineOption unsolicited(
        QStringLiteral("unsolicited"),
        QStringLiteral("Send, unasked, a good reply with the code CODE (hex; several codes comma-separated or "
                       "the option again) every --unsolicited-every ms from the start, also with --silent: an "
                       "acknowledgement with status 2, the parameter dump (CA) or the next measurement (EE). They "
                       "meet the same faults as replies."),
        QStringLiteral("CODE"));
    const QCommandLineOption unsolicitedEvery(QStringLiteral("unsolicited-every"),
                                              QStringLiteral("Milliseconds between --unsolicited replies (1 to "
                                                             "600000, default 500)."),
                                              QStringLiteral("MS"));
    const QCommandLineOption sentLog(
        QStringLiteral("sent-log"),
        QStringLiteral("Append a line per reply the board makes (answers, repeats, unsolicited ones; not the "
                       "--pure-noise, --noise or --stray bytes) to FILE: milliseconds since the start, the bytes "
                       "in hex as the board built them, before any fault, and the tags dropped, corrupt, repeat, "
                       "unsolicited that apply, e.g. \"1234 AC 02 AE dropped\"."),
        QStringLiteral("FILE"));
    const QCommandLineOption sentMeasurements(
        QStringLiteral("sent-measurements"),
        QStringLiteral("Append a line per measurement the board sends (answers to EE, repeats, unsolicited ones) "
                       "to FILE, to hold a recording of the console against: milliseconds since the start, the "
                       "bytes in hex as the board built them, what they say (distance in micrometres, direction, "
                       "temperature, current in milliamperes) and the tags of --sent-log, e.g. \"1234 EE 30 39 01 "
                       "... distance=12345 direction=1 temperature=56 current=789 corrupt\"."),
        QStringLiteral("FILE"));
    const QCommandLineOption hangup(QStringLiteral("hangup-after"),
                                    QStringLiteral("Close the pseudo-terminal after S seconds, as an unplugged "
                                                   "cable, remove the link and exit."),
                                    QStringLiteral("S"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("Never answer, as a board that is switched off."));
    const QCommandLineOption verbose(QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Log every frame received and sent, and every fault, to stderr."));
    // Each option declared above is registered here; parse refuses any option name outside this
    // list.
    for (const auto* o : {&help, &link, &flash, &seed, &terminator, &drop, &corrupt, &split, &delay, &noise,
                          &baudPace, &baud, &pureNoise, &stray, &strayChance, &strayCodes, &repeat, &repeatEvery,
                          &repeatFor, &unsolicited, &unsolicitedEvery, &sentLog, &sentMeasurements,
                          &hangup, &silent, &verbose})
        parser.addOption(*o);

    // parse takes the first element of args as the program name. It fails on an unknown option or
    // on an option that wants a value and has none, and errorText says which.
    if (!parser.parse(args)) {
        message = parser.errorText();
        return prError;
    }
    // Help is checked only after a successful parse, so "--help --bogus" still gives an error
    // rather than the help.
    if (parser.isSet(help)) {
        message = parser.helpText();
        return prHelp;
    }
    // The board takes no positional arguments, and only the first one given is named in the
    // message.
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return prError;
    }

    TBoardOptions o;
    o.link = parser.value(link);
    o.flash = parser.value(flash);
    // parser.value is empty both when the option is absent and when it is given as "--link=", so
    // isSet tells the two apart. An absent option keeps the default; an empty path is an error.
    if (parser.isSet(link) && o.link.isEmpty()) {
        message = QStringLiteral("--link needs a path");
        return prError;
    }
    if (parser.isSet(flash) && o.flash.isEmpty()) {
        message = QStringLiteral("--flash needs a path");
        return prError;
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        // Base 0 follows the C rules, so "0x10" reads as 16 and "010" as 8. A non-numeric value
        // sets ok to false.
        o.seed = parser.value(seed).toULongLong(&ok, 0);
        if (!ok) {
            message = QStringLiteral("--seed wants a whole number, not \"%1\"").arg(parser.value(seed));
            return prError;
        }
    }
    // Each entry binds an option by reference to the field it fills, so one loop both validates
    // and stores all four probabilities.
    struct {
        const QCommandLineOption& option;
        double& value;
    } probabilities[] = {{drop, o.faults.drop},
                         {corrupt, o.faults.corrupt},
                         {noise, o.faults.noise},
                         {strayChance, o.faults.strayChance}};
    for (auto& p : probabilities) {
        // An unset option leaves the field at its TFaultOptions default; a set one is parsed
        // straight into the field.
        if (parser.isSet(p.option) && !Probability(parser.value(p.option), p.value)) {
            // names().first() is the long name here, so "--drop 2" gives: --drop wants a
            // probability from 0 to 1, not "2".
            message = QStringLiteral("--%1 wants a probability from 0 to 1, not \"%2\"")
                          .arg(p.option.names().first(), parser.value(p.option));
            return prError;
        }
    }
    // These flags carry no value and are true exactly when given.
    o.faults.terminator = parser.isSet(terminator);
    o.faults.split = parser.isSet(split);
    o.faults.baudPace = parser.isSet(baudPace);
    // Numbers: whole ones in a range, and seconds.
    struct {
        const QCommandLineOption& option;
        int lo, hi;
        const char* what;
        int& value;
    } wholes[] = {
        {delay, 0, 600000, "milliseconds from 0 to 600000", o.faults.delayMs},
        {baud, 50, 4000000, "a rate from 50 to 4000000", o.faults.baud},
        {repeatEvery, 1, 60000, "milliseconds from 1 to 60000", o.schedule.repeatEveryMs},
        {unsolicitedEvery, 1, 600000, "milliseconds from 1 to 600000", o.schedule.unsolicitedEveryMs},
    };
    struct {
        const QCommandLineOption& option;
        double& value;
    } seconds[] = {{hangup, o.hangupAfterS}, {repeatFor, o.schedule.repeatForS}};
    // refuse builds the message from the option's first name, the range wording and the raw text,
    // then returns prError so each loop can return it directly. For example, "--baud 10" gives:
    // --baud wants a rate from 50 to 4000000, not "10".
    const auto refuse = [&](const QCommandLineOption& option, const QString& what) {
        message = QStringLiteral("--%1 wants %2, not \"%3\"").arg(option.names().first(), what, parser.value(option));
        return prError;
    };
    for (auto& w : wholes) {
        if (parser.isSet(w.option) && !WholeNumber(parser.value(w.option), w.lo, w.hi, w.value))
            return refuse(w.option, QLatin1String(w.what));
    }
    // --hangup-after and --repeat-for share the Seconds test: above 0 and at most a million.
    for (auto& t : seconds) {
        if (parser.isSet(t.option) && !Seconds(parser.value(t.option), t.value))
            return refuse(t.option, QStringLiteral("seconds above 0"));
    }
    // Giving --baud at all stops --baud-pace and --pure-noise line from following the rate the
    // console sets; its value was range-checked above.
    if (parser.isSet(baud))
        o.followLineRate = false;
    // "line" and "max" must match exactly, so "Line" falls through to the number parse and is
    // refused there.
    if (parser.isSet(pureNoise)) {
        const QString rate = parser.value(pureNoise);
        bool ok = false;
        if (rate == QLatin1String("line")) {
            o.pureNoise.rate = TPureNoiseOptions::nrLine;
        } else if (rate == QLatin1String("max")) {
            o.pureNoise.rate = TPureNoiseOptions::nrMax;
        } else {
            o.pureNoise.rate = TPureNoiseOptions::nrFixed;
            o.pureNoise.bytesPerS = rate.toDouble(&ok);
            // A number must be finite, above 0 and at most TPureNoiseOptions::MaxBytesPerS; the
            // message prints that limit with no decimals.
            if (!ok || !std::isfinite(o.pureNoise.bytesPerS) || o.pureNoise.bytesPerS <= 0 ||
                o.pureNoise.bytesPerS > TPureNoiseOptions::MaxBytesPerS) {
                message = QStringLiteral("--pure-noise wants bytes a second above 0 and up to %1, \"line\" or "
                                         "\"max\", not \"%2\"")
                              .arg(TPureNoiseOptions::MaxBytesPerS, 0, 'f', 0)
                              .arg(rate);
                return prError;
            }
        }
    }

    // Options that only say more about another one.
    struct {
        const QCommandLineOption& option;
        const QCommandLineOption& needs;
    } companions[] = {{strayChance, stray}, {strayCodes, stray}, {repeatEvery, repeat}, {repeatFor, repeat},
                      {unsolicitedEvery, unsolicited}};
    // This runs after the values were checked, so "--stray-chance 2" alone reports the bad
    // probability, while "--stray-chance 0.5" alone reports that it goes with --stray. Only
    // presence is compared, not the values.
    for (const auto& c : companions) {
        if (parser.isSet(c.option) && !parser.isSet(c.needs)) {
            message = QStringLiteral("--%1 goes with --%2").arg(c.option.names().first(), c.needs.names().first());
            return prError;
        }
    }

    // The byte is kept as an int so that -1 in TFaultOptions can mean none. Any byte from 00 to FF
    // is accepted here, reply code or not.
    if (parser.isSet(stray)) {
        std::uint8_t byte = 0;
        if (!HexByte(parser.value(stray), byte)) {
            message = QStringLiteral("--stray wants one byte in hex (00 to FF, or 0x00 to 0xFF), not \"%1\"")
                          .arg(parser.value(stray));
            return prError;
        }
        o.faults.stray = byte;
    }
    QString bad;
    // bad is shared by both ReplyCodes calls and is only read right after the call that failed.
    if (parser.isSet(strayCodes) && !ReplyCodes(parser.values(strayCodes), o.faults.strayCodes, bad)) {
        message = QStringLiteral("--stray-codes wants reply codes in hex, comma-separated (%1), not \"%2\"")
                      .arg(QLatin1String(ReplyCodeList), bad);
        return prError;
    }
    if (parser.isSet(repeat)) {
        std::uint8_t code = 0;
        // Giving --repeat twice is refused. A comma list such as "AA,AB" is a single value, which
        // HexByte refuses for its length, so only one code can be repeated.
        if (parser.values(repeat).size() > 1) {
            message = QStringLiteral("--repeat takes one code");
            return prError;
        }
        if (!ReplyCode(parser.value(repeat), code)) {
            message = QStringLiteral("--repeat wants the code of a reply in hex (%1), not \"%2\"")
                          .arg(QLatin1String(ReplyCodeList), parser.value(repeat));
            return prError;
        }
        // repeatCode stays -1 unless --repeat was given, and the scheduler reads -1 as no repeats.
        o.schedule.repeatCode = code;
    }
    // Unlike --repeat, several --unsolicited values and comma lists are merged, with duplicates
    // dropped, in the order first given.
    if (parser.isSet(unsolicited) && !ReplyCodes(parser.values(unsolicited), o.schedule.unsolicited, bad)) {
        message = QStringLiteral("--unsolicited wants reply codes in hex (%1), not \"%2\"")
                      .arg(QLatin1String(ReplyCodeList), bad);
        return prError;
    }
    // This follows the same rule as --link and --flash: an empty value after isSet means the
    // option was given with no path.
    o.sentLog = parser.value(sentLog);
    if (parser.isSet(sentLog) && o.sentLog.isEmpty()) {
        message = QStringLiteral("--sent-log needs a path");
        return prError;
    }
    o.sentMeasurements = parser.value(sentMeasurements);
    if (parser.isSet(sentMeasurements) && o.sentMeasurements.isEmpty()) {
        message = QStringLiteral("--sent-measurements needs a path");
        return prError;
    }
    o.silent = parser.isSet(silent);
    o.verbose = parser.isSet(verbose);
    // This is the only write to the caller's options; every earlier return leaves them as they
    // were.
    options = o;
    return prRun;
}
