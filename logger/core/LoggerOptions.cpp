/*
 * Turns talm-log's arguments into LoggerOptions. QCommandLineParser reads them; an INI file named
 * by --config is read into a Settings table first, and the command line's values then replace its
 * entries. resolve() checks every setting and builds the options. Each check throws a Failure
 * whose text parseCommandLine returns instead of options, while --help and --version return their
 * text without any check. The option name lists decide both which keys a config file may hold and
 * which parsed values are copied into Settings.
 */
#include "logger/core/LoggerOptions.h"

#include "platform/core/PortName.h"
#include "platform/core/PortSettings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace logger {

namespace {

// The only INI group a config file may use; readConfig rejects a key in any other group, or in
// none.
const QString Section = QStringLiteral("talm-log");

// The options that take a value, and the switches; the INI file takes the same names.
const QStringList ValueOptions = {QStringLiteral("port"),   QStringLiteral("conditions"), QStringLiteral("line-feed"),
                                  QStringLiteral("count"),  QStringLiteral("decimal"),    QStringLiteral("log-dir"),
                                  QStringLiteral("config")};
// Given on the command line these take no value and are stored as "true"; from the file they are
// read by switchValue.
const QStringList Switches = {QStringLiteral("no-reopen"), QStringLiteral("print")};
// The instrument's options, beside the others; the profile file's keys but for --profile.
const QStringList InstrumentOptions = {QStringLiteral("profile"), QStringLiteral("format"), QStringLiteral("label"),
                                       QStringLiteral("query"),   QStringLiteral("every"),  QStringLiteral("timeout")};

// Publishing: the broker, the topic prefix, the user and the files of the password and of TLS.
const QStringList PublishOptions = {QStringLiteral("mqtt"),     QStringLiteral("mqtt-topic"),
                                    QStringLiteral("mqtt-user"), QStringLiteral("mqtt-password-file"),
                                    QStringLiteral("mqtt-ca"),   QStringLiteral("mqtt-cert"),
                                    QStringLiteral("mqtt-key")};

// Thrown by every check here and caught only in parseCommandLine, which returns its text.
struct Failure {
    QString text;
};

// A setting's text by its name; the command line's when it has one, else the file's.
class Settings {
public:
    // insert replaces an earlier value, which is how the command line, set after the file,
    // overrides it.
    void set(const QString &name, const QString &value) { m_values.insert(name, value); }
    std::optional<QString> value(const QString &name) const
    {
        const auto found = m_values.constFind(name);
        return found == m_values.cend() ? std::nullopt : std::optional<QString>(*found);
    }

private:
    QHash<QString, QString> m_values;
};

// A truth from the file; the command line's switches are true by being there.
bool switchValue(const Settings &settings, const QString &name)
{
    // Case and surrounding spaces are ignored, so " Yes " gives true; an absent key gives false;
    // any other word throws, naming the key.
    const auto text = settings.value(name);
    if (!text)
        return false;
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("no") || word == QLatin1String("0"))
        return false;
    throw Failure{QStringLiteral("%1 must be true or false, not \"%2\".").arg(name, *text)};
}

void readConfig(const QString &path, Settings &settings)
{
    const QFileInfo file(path);
    // The message tells a missing file from one that is not a readable regular file, such as a
    // folder.
    if (!file.isFile() || !file.isReadable())
        throw Failure{QStringLiteral("Cannot read the config file %1: %2.")
                          .arg(path, file.exists() ? QStringLiteral("it is not a readable file")
                                                   : QStringLiteral("there is no such file"))};
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Failure{QStringLiteral("Cannot read the config file %1: it is not an INI file.").arg(path)};
    // allKeys gives group/name: "talm-log/port" splits into group "talm-log" and name "port"; a
    // key outside any group has no slash, so its group is empty and it is rejected.
    for (const QString &key : ini.allKeys()) {
        const int slash = key.indexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : key.left(slash);
        const QString name = key.mid(slash + 1);
        if (group != Section)
            throw Failure{QStringLiteral("The config file %1 has \"%2\" outside its [%3] section.")
                              .arg(path, key, Section)};
        // A config key inside the file is refused, so a config file cannot name another.
        if ((!ValueOptions.contains(name) && !Switches.contains(name) && !PublishOptions.contains(name)
             && !InstrumentOptions.contains(name))
            || name == QLatin1String("config"))
            throw Failure{QStringLiteral("The config file %1 has an unknown key \"%2\".").arg(path, name)};
        // Values are stored as text and checked later in resolve, exactly like command-line
        // values.
        settings.set(name, ini.value(key).toString());
    }
}

publish::PublishSettings resolvePublishing(const Settings &settings)
{
    publish::PublishSettings publishing;
    // Each pointer pairs with PublishOptions by position: the i-th option fills the i-th field, so
    // the two lists must keep one order.
    QString *const fields[] = {&publishing.url,    &publishing.topicPrefix, &publishing.user, &publishing.passwordFile,
                               &publishing.caFile, &publishing.certFile,    &publishing.keyFile};
    for (int i = 0; i < PublishOptions.size(); ++i) {
        if (const auto value = settings.value(PublishOptions[i]))
            *fields[i] = *value;
    }
    // With publishing off, any publishing option given is an error naming that option, rather than
    // being ignored.
    if (!publishing.isOn()) {
        for (const QString &name : PublishOptions) {
            if (settings.value(name))
                throw Failure{QStringLiteral("--%1 needs --mqtt URL.").arg(name)};
        }
        return publishing;
    }
    QString why;
    // why receives the text that the message then shows after the URL.
    if (!publish::parseBrokerUrl(publishing.url, &why))
        throw Failure{QStringLiteral("--mqtt \"%1\": %2").arg(publishing.url, why)};
    return publishing;
}

// A name, or a path when it has a slash or names a file; "fixed record" and
// the like are looked up among the shipped and the user's profiles.
link::InstrumentProfile namedProfile(const QString &nameOrFile)
{
    // A slash means a path even when no such file exists, so readProfileFile reports it; a bare
    // name is taken as a path only when a file of that name exists relative to the working folder.
    if (nameOrFile.contains(QLatin1Char('/')) || QFileInfo(nameOrFile).isFile()) {
        const link::ProfileRead read = link::readProfileFile(nameOrFile);
        if (!read.profile)
            throw Failure{QStringLiteral("--profile: %1").arg(read.problems.constFirst().text())};
        return *read.profile;
    }
    const link::ProfileCatalogue catalogue = link::ProfileCatalogue::load(link::profileFolders());
    // An unknown name is answered with every name the catalogue holds.
    if (!catalogue.names().contains(nameOrFile))
        throw Failure{QStringLiteral("--profile: there is no profile named \"%1\"; there are: %2.")
                          .arg(nameOrFile, catalogue.names().join(QStringLiteral(", ")))};
    return catalogue.byName(nameOrFile);
}

// The options written as a profile and read as one, so that they are checked
// as a profile is; a fault names the option it came from.
link::InstrumentProfile profileOfOptions(const Settings &settings)
{
    // A line end typed into an option is meant as one, not as the end of a key.
    const auto line = [](const QString &key, QString value) {
        // A raw CR or LF becomes the two characters \r or \n: "READ?" followed by a newline is
        // written as READ?\n, keeping the value on its key's line.
        value.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return QStringLiteral("%1 = %2\n").arg(key, value);
    };
    QStringList keys{QStringLiteral("format")};
    QString text = QStringLiteral("name = Command line\n")
                   + line(keys.constFirst(), settings.value(keys.constFirst()).value_or(QStringLiteral("fixed")));
    // mid(2) skips profile and format: profile is never combined with these options, and format is
    // already written above.
    for (const QString &key : InstrumentOptions.mid(2)) {
        if (const auto value = settings.value(key)) {
            text += line(key, *value);
            keys << key;
        }
    }
    const link::ProfileRead read = link::parseProfile(text.toUtf8(), QString());
    if (read.profile)
        return *read.profile;
    const link::ProfileProblem &problem = read.problems.constFirst();
    // Lines 1 and 2 are the name and the format, then one line a key.
    const QString option = problem.line >= 2 ? keys.value(problem.line - 2) : QStringLiteral("format");
    // The period is added only when it is missing, so every message ends with one.
    QString message = problem.message;
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    throw Failure{QStringLiteral("--%1: %2").arg(option, message)};
}

link::InstrumentProfile resolveInstrument(const Settings &settings)
{
    // given collects every instrument option but profile, so --profile together with any of them
    // is refused, naming them.
    QStringList given;
    for (const QString &name : InstrumentOptions.mid(1)) {
        if (settings.value(name))
            given << QStringLiteral("--") + name;
    }
    if (const auto profile = settings.value(QStringLiteral("profile"))) {
        if (!given.isEmpty())
            throw Failure{QStringLiteral("--profile names the whole instrument; give it or %1, not both.")
                              .arg(given.join(QStringLiteral(", ")))};
        // An empty --profile is caught here, before namedProfile would look it up as a name.
        if (profile->isEmpty())
            throw Failure{QStringLiteral("--profile must name a profile or a profile file.")};
        return namedProfile(*profile);
    }
    // With no instrument option at all, the fixed record is used.
    if (given.isEmpty())
        return link::fixedRecordProfile();
    return profileOfOptions(settings);
}

// The checks run in this order, so with several faults only the first is reported: the port, then
// the port settings, line feed, count and so on.
LoggerOptions resolve(const Settings &settings)
{
    LoggerOptions options;
    const auto port = settings.value(QStringLiteral("port"));
    if (!port || port->isEmpty())
        throw Failure{QStringLiteral("No port: give --port PATH.")};
    // devicePathForPort gives nullopt for text that is neither a port number nor a device path.
    const auto path = devicePathForPort(*port);
    if (!path)
        throw Failure{QStringLiteral("\"%1\" is not a port number or the path of a device.").arg(*port)};
    options.port = *path;

    if (const auto conditions = settings.value(QStringLiteral("conditions"))) {
        // Only checked: the text itself is kept, not what parsePortSettings made of it.
        if (!parsePortSettings(*conditions))
            throw Failure{QStringLiteral("\"%1\" is not a port settings text such as 9600,n,8,1: speed, parity n, "
                                         "e, o, m or s, data bits 5 to 8, stop bits 1 or 2.")
                              .arg(*conditions)};
        options.conditions = *conditions;
    }
    if (const auto lineFeed = settings.value(QStringLiteral("line-feed"))) {
        if (*lineFeed == QLatin1String("down"))
            options.lineFeed = link::Direction::Longitudinal;
        else if (*lineFeed == QLatin1String("across"))
            options.lineFeed = link::Direction::Lateral;
        else
            throw Failure{QStringLiteral("--line-feed must be down or across, not \"%1\".").arg(*lineFeed)};
    }
    // The window's limits: a column of 400 rows, a row of 100 columns.
    const int limit = options.lineFeed == link::Direction::Longitudinal ? 400 : 100;
    if (const auto count = settings.value(QStringLiteral("count"))) {
        bool ok = false;
        // Spaces around the number are allowed; "12x" or "0" fails.
        const int n = count->trimmed().toInt(&ok);
        if (!ok || n < 1 || n > limit)
            throw Failure{QStringLiteral("--count must be a whole number from 1 to %1 for this line feed, not \"%2\".")
                              .arg(limit)
                              .arg(*count)};
        options.count = n;
    } else {
        options.count = limit;
    }
    if (const auto decimal = settings.value(QStringLiteral("decimal"))) {
        if (*decimal == QLatin1String("period"))
            options.decimalPeriod = true;
        else if (*decimal == QLatin1String("comma"))
            options.decimalPeriod = false;
        else
            throw Failure{QStringLiteral("--decimal must be period or comma, not \"%1\".").arg(*decimal)};
    }
    if (const auto logDir = settings.value(QStringLiteral("log-dir"))) {
        if (logDir->isEmpty())
            throw Failure{QStringLiteral("--log-dir must name a folder.")};
        options.logDir = *logDir;
    }
    // --no-reopen turns reopening off, so reopen is true unless the switch is set.
    options.reopen = !switchValue(settings, QStringLiteral("no-reopen"));
    options.print = switchValue(settings, QStringLiteral("print"));
    // Publishing is checked before the instrument, so its faults are reported first.
    options.publishing = resolvePublishing(settings);
    options.instrument = resolveInstrument(settings);
    return options;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    // Lets a single dash start a long option, so -port reads as --port.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Takes the readings of a measuring instrument on a serial line into the readings log, as TALM-3's window\n"
        "does, without a window: for a bench PC without a desktop, or as a service. The log is\n"
        "$XDG_STATE_HOME/talm/readings-<start time>.csv (~/.local/state/talm when XDG_STATE_HOME is unset).\n"
        "It runs until SIGINT or SIGTERM, which close the log (exit status 0). A port that cannot be opened\n"
        "gives exit status 1; bad arguments or an unreadable config file, 2."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("The serial port: a device path, or a port number (1 is /dev/ttyS0)."),
         QStringLiteral("PATH")},
        {QStringLiteral("conditions"), QStringLiteral("Speed, parity (n, e, o, m, s), data bits, stop bits. Default 9600,n,8,1."),
         QStringLiteral("SETTINGS")},
        {QStringLiteral("line-feed"),
         QStringLiteral("down: readings fill a column, then the next; across: a row, then the next. Default down."),
         QStringLiteral("down|across")},
        {QStringLiteral("count"),
         QStringLiteral("Cells filled before the next column or row: 1 to 400 down, 1 to 100 across. Default the "
                        "whole column or row."),
         QStringLiteral("N")},
        {QStringLiteral("decimal"), QStringLiteral("The decimal mark written into the values. Default period."),
         QStringLiteral("period|comma")},
        {QStringLiteral("log-dir"), QStringLiteral("The folder of the readings log instead of $XDG_STATE_HOME/talm."),
         QStringLiteral("DIR")},
        {QStringLiteral("no-reopen"),
         QStringLiteral("End (exit status 1) when the port is lost, instead of reopening it when the device comes back.")},
        {QStringLiteral("print"),
         QStringLiteral("Also write each record to standard output as one line of the log's columns.")},
        {QStringLiteral("profile"),
         QStringLiteral("The instrument: a profile's name (as the window's Communication dialog lists them) or a "
                        "profile file. Default the fixed record."),
         QStringLiteral("NAME|FILE")},
        {QStringLiteral("format"),
         QStringLiteral("Instead of a profile: fixed (the 21-character record) or line (a reading per line). "
                        "Default fixed."),
         QStringLiteral("fixed|line")},
        {QStringLiteral("label"), QStringLiteral("Line format: the reading after \"L:\" or \"L=\" in the line."),
         QStringLiteral("L")},
        {QStringLiteral("query"),
         QStringLiteral("Ask for each reading with this text (escapes \\r, \\n, \\t, \\\\), e.g. 'READ?\\n'."),
         QStringLiteral("TEXT")},
        {QStringLiteral("every"), QStringLiteral("Milliseconds between queries, 10 to 86400000. Default 1000."),
         QStringLiteral("MS")},
        {QStringLiteral("timeout"),
         QStringLiteral("Milliseconds to wait for a reply before a TIMEOUT row in the log. Default 1000."),
         QStringLiteral("MS")},
        {QStringLiteral("config"),
         QStringLiteral("Read the options from the [talm-log] section of an INI file, keys named as the options "
                        "(port=/dev/ttyUSB0, print=true); the command line overrides it."),
         QStringLiteral("FILE")},
    });
    parser.addOptions({
        {QStringLiteral("mqtt"),
         QStringLiteral("Publish every logged record to this MQTT broker, mqtt://host[:1883] or mqtts://host[:8883]."),
         QStringLiteral("URL")},
        {QStringLiteral("mqtt-topic"), QStringLiteral("The topic prefix. Default talm/<host name>/<port name>."),
         QStringLiteral("PREFIX")},
        {QStringLiteral("mqtt-user"), QStringLiteral("The user name at the broker."), QStringLiteral("NAME")},
        {QStringLiteral("mqtt-password-file"),
         QStringLiteral("A file readable by its owner only whose first line is the password."), QStringLiteral("FILE")},
        {QStringLiteral("mqtt-ca"), QStringLiteral("The CA certificates that the broker's certificate is checked with."),
         QStringLiteral("FILE")},
        {QStringLiteral("mqtt-cert"), QStringLiteral("This client's certificate."), QStringLiteral("FILE")},
        {QStringLiteral("mqtt-key"), QStringLiteral("This client's private key."), QStringLiteral("FILE")},
    });

    ParsedCommandLine parsed;
    // Help and version are honoured only when the arguments parsed; a parse error goes down the
    // Failure path below, and its text is returned instead.
    const bool parsedOk = parser.parse(arguments);
    if (parsedOk && (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))) {
        parsed.outcome = ParsedCommandLine::Outcome::Help;
        parsed.text = parser.helpText();
        return parsed;
    }
    if (parsedOk && parser.isSet(versionOption)) {
        parsed.outcome = ParsedCommandLine::Outcome::Version;
        parsed.text = QStringLiteral("talm-log %1\n").arg(version);
        return parsed;
    }
    try {
        if (!parsedOk)
            throw Failure{parser.errorText()};
        if (!parser.positionalArguments().isEmpty())
            throw Failure{QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst())};
        Settings settings;
        // The file is read before the command line's values are set, so each option given replaces
        // the file's entry of the same name.
        if (parser.isSet(QStringLiteral("config")))
            readConfig(parser.value(QStringLiteral("config")), settings);
        for (const QString &name : ValueOptions) {
            // config names the file, not a setting, so it is not stored.
            if (name != QLatin1String("config") && parser.isSet(name))
                settings.set(name, parser.value(name));
        }
        for (const QString &name : PublishOptions + InstrumentOptions) {
            if (parser.isSet(name))
                settings.set(name, parser.value(name));
        }
        for (const QString &name : Switches) {
            if (parser.isSet(name))
                settings.set(name, QStringLiteral("true"));
        }
        parsed.options = resolve(settings);
        parsed.outcome = ParsedCommandLine::Outcome::Run;
    } catch (const Failure &failure) {
        // The outcome is not set to Run, so the caller gets the failure's text instead of options.
        parsed.text = failure.text;
    }
    return parsed;
}

} // namespace logger
