/*
 * Starts the program in one of two ways. With any argument it answers only --help, --help-all or
 * --version, or rejects the input, on a console-only QCoreApplication and then exits. Without
 * arguments it builds the GUI application, the INI settings store and the Qt user interaction,
 * hands them to Program, and runs the event loop until Program's end callback stops it.
 */
#include "app/Program.h"
#include "options/core/IniSettingsStore.h"
#include "platform/UserInteraction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTextStream>

namespace {
// The program takes no command line but these two, and answers them without
// a display: any argument at all is handled here and never opens a window.
int answerCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talm"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALM_VERSION));
    QCommandLineParser parser;
    // Single-dash words such as -help are read as long options rather than as bundles of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("TALM-3: enters the readings of a measuring instrument on a serial line into a sheet.\n"
                       "Started without arguments it opens its window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // "--help-all" also lists Qt's own options, which this program refuses too.
    const bool helpAsked = parser.parse(QCoreApplication::arguments())
                           && (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")));
    // Exits with code 2 on a parse error, on any positional argument, or when neither help nor
    // version was set; for example, 'talm file.txt' prints Unexpected argument 'file.txt'.
    if (!parser.errorText().isEmpty() || !parser.positionalArguments().isEmpty()
        || !(helpAsked || parser.isSet(version))) {
        const QString why = parser.errorText().isEmpty()
                                ? QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().value(0))
                                : parser.errorText();
        QTextStream(stderr) << "talm: " << why << " Try 'talm --help'." << Qt::endl;
        return 2;
    }
    if (helpAsked)
        QTextStream(stdout) << parser.helpText();
    else
        QTextStream(stdout) << "talm " << TALM_VERSION << Qt::endl;
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // This is checked before any QApplication exists, so answering the command line needs no
    // display.
    if (argc > 1)
        return answerCommandLine(argc, argv);
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/app/icons/talm.png")));
    IniSettingsStore store;
    QtUserInteraction ui;
    // The end callback only asks the event loop to stop; app.exec() then returns 0, and main
    // returns that.
    Program program(store, ui, [] { QCoreApplication::exit(0); });
    program.start();
    return app.exec();
}
