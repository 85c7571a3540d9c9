#include "options.h"

#include "flash.h"

#include <QCommandLineParser>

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

bool Probability(const QString& text, double& out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out) && out >= 0.0 && out <= 1.0;
}

} // namespace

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
                                  QStringLiteral("Pace --baud-pace at N baud whatever the console sets on the "
                                                 "line (50 to 4000000)."),
                                  QStringLiteral("N"));
    const QCommandLineOption hangup(QStringLiteral("hangup-after"),
                                    QStringLiteral("Close the pseudo-terminal after S seconds, as an unplugged "
                                                   "cable, remove the link and exit."),
                                    QStringLiteral("S"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("Never answer, as a board that is switched off."));
    const QCommandLineOption verbose(QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
                                     QStringLiteral("Log every frame received and sent, and every fault, to stderr."));
    for (const auto* o : {&help, &link, &flash, &seed, &terminator, &drop, &corrupt, &split, &delay, &noise,
                          &baudPace, &baud, &hangup, &silent, &verbose})
        parser.addOption(*o);

    if (!parser.parse(args)) {
        message = parser.errorText();
        return prError;
    }
    if (parser.isSet(help)) {
        message = parser.helpText();
        return prHelp;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return prError;
    }

    TBoardOptions o;
    o.link = parser.value(link);
    o.flash = parser.value(flash);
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
        o.seed = parser.value(seed).toULongLong(&ok, 0);
        if (!ok) {
            message = QStringLiteral("--seed wants a whole number, not \"%1\"").arg(parser.value(seed));
            return prError;
        }
    }
    struct {
        const QCommandLineOption& option;
        double& value;
    } probabilities[] = {{drop, o.faults.drop}, {corrupt, o.faults.corrupt}, {noise, o.faults.noise}};
    for (auto& p : probabilities) {
        if (parser.isSet(p.option) && !Probability(parser.value(p.option), p.value)) {
            message = QStringLiteral("--%1 wants a probability from 0 to 1, not \"%2\"")
                          .arg(p.option.names().first(), parser.value(p.option));
            return prError;
        }
    }
    o.faults.terminator = parser.isSet(terminator);
    o.faults.split = parser.isSet(split);
    o.faults.baudPace = parser.isSet(baudPace);
    if (parser.isSet(delay)) {
        bool ok = false;
        o.faults.delayMs = parser.value(delay).toInt(&ok);
        if (!ok || o.faults.delayMs < 0 || o.faults.delayMs > 600000) {
            message = QStringLiteral("--delay wants milliseconds from 0 to 600000, not \"%1\"").arg(parser.value(delay));
            return prError;
        }
    }
    if (parser.isSet(baud)) {
        bool ok = false;
        o.faults.baud = parser.value(baud).toInt(&ok);
        if (!ok || o.faults.baud < 50 || o.faults.baud > 4000000) {
            message = QStringLiteral("--baud wants a rate from 50 to 4000000, not \"%1\"").arg(parser.value(baud));
            return prError;
        }
        o.followLineRate = false;
    }
    if (parser.isSet(hangup)) {
        bool ok = false;
        o.hangupAfterS = parser.value(hangup).toDouble(&ok);
        if (!ok || !std::isfinite(o.hangupAfterS) || o.hangupAfterS <= 0 || o.hangupAfterS > 1e6) {
            message = QStringLiteral("--hangup-after wants seconds above 0, not \"%1\"").arg(parser.value(hangup));
            return prError;
        }
    }
    o.silent = parser.isSet(silent);
    o.verbose = parser.isSet(verbose);
    options = o;
    return prRun;
}
