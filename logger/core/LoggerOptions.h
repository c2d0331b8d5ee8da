#pragma once
// What a headless logging run is told: from the command line, over an INI
// file's [talm-log] section whose keys are named as the long options.

#include "link/core/CellAdvance.h"
#include "publish/core/PublishSettings.h"
#include "link/core/InstrumentProfile.h"

#include <QString>
#include <QStringList>

namespace logger {

struct LoggerOptions {
    QString port;       // the device path, worked out from a port number or a path
    QString conditions = QStringLiteral("9600,n,8,1");
    link::Direction lineFeed = link::Direction::Longitudinal;
    int count = 400;    // cells along the line feed before the next column or row
    bool decimalPeriod = true;
    QString logDir;     // empty: the window's log folder
    bool reopen = true;
    bool print = false;
    publish::PublishSettings publishing; // off unless --mqtt is given

    // The instrument: a profile by name or file, or one made of --format,
    // --label, --query, --every and --timeout. The fixed record by default.
    link::InstrumentProfile instrument = link::fixedRecordProfile();
};

struct ParsedCommandLine {
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Error;
    LoggerOptions options;
    QString text; // the help text, or one line saying what is wrong
};

// arguments as QCoreApplication gives them, the program's name first.
ParsedCommandLine parseCommandLine(const QStringList &arguments, const QString &version);

} // namespace logger
