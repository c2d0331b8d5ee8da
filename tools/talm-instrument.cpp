// A simulated measuring instrument on a pseudo-terminal: it prints the path of
// the device to open in the Com Port box, waits until a program opens it, and
// sends 21-character reading records, or readings one per text line, unasked
// or only in answer to a query.

#include "tools/PseudoTerminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Set from a signal handler, hence volatile sig_atomic_t; stopRequested copies it into m_stop.
volatile std::sig_atomic_t g_stopSignal = 0;

// Only sets the flag. The wait loops see it on their next pass, which comes within at most 200 ms
// of polling.
void onStopSignal(int)
{
    g_stopSignal = 1;
}

// Filled by readOptions; the parser's defaults overwrite these, except where an option has none.
struct Options {
    long count = 100;            // 0: no end
    double rate = 10;            // records per second; 0: as fast as the line takes them
    QString fixedValue;          // empty: a counter
    QString unit;
    int malformedEvery = 0;      // every n-th record ends in a line feed
    int splitAt = 0;             // each record is written in two parts, split after this many characters
    int skipFirst = 0;           // characters of the first record left out, as when joining a line mid-record
    // Milliseconds to wait after a program opened the slave, before the first reading.
    int settleMs = 100;
    // False with --exit-when-done: then main returns after the last reading instead of waiting for
    // stop.
    bool holdOpen = true;
    bool lines = false;          // one reading per text line instead of fixed records
    QString style = QStringLiteral("plain"); // the number in a line: plain, exponent or comma
    QString label;               // a line starts "label: "
    QString header;              // a line starts with this, as it is
    QByteArray lineEnd = "\r\n";
    QByteArray answer;           // a reading only on receiving this; empty: unasked
    // Readings are numbered from 1. With silentFrom 0, a count of n silences readings 1 to n-1.
    long silentFrom = 0;         // readings silentFrom.. are not sent (their queries go unanswered)
    long silentCount = 0;
};

// Pads with blanks or cuts to exactly width characters: "V" becomes "V     ", and "+123.4567"
// becomes "+123.45".
QString fitted(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// Positions 1-6 a function header, 7-13 the value, 14 a blank, 15-20 the unit, 21 CR.
QByteArray makeRecord(const Options &options, long number)
{
    QString value = options.fixedValue;
    if (value.isEmpty()) {
        // The counter wraps every 100000: reading 12345 shows "+12.345", and reading 100001 shows
        // "+00.001" again.
        const long shown = number % 100000;
        value = QStringLiteral("+%1.%2").arg(shown / 1000, 2, 10, QLatin1Char('0')).arg(shown % 1000, 3, 10,
                                                                                      QLatin1Char('0'));
    }
    // With malformedEvery 3, readings 3, 6, 9 and so on end in a line feed instead of a carriage
    // return.
    const bool malformed = options.malformedEvery > 0 && number % options.malformedEvery == 0;
    // 6 + 7 + 1 + 6 + 1 = 21 characters.
    const QString record = QStringLiteral("DCV   ") + fitted(value, 7) + QLatin1Char(' ') + fitted(options.unit, 6)
                           + QLatin1Char(malformed ? '\n' : '\r');
    return record.toLatin1();
}

QByteArray makeLine(const Options &options, long number)
{
    QString value = options.fixedValue;
    if (value.isEmpty()) {
        // The same counter as in makeRecord: reading 12345 gives 12.345, printed "+12.345" or
        // "+1.23450000E+01".
        const double shown = double(number % 100000) / 1000;
        if (options.style == u"exponent")
            value = QString::asprintf("%+.8E", shown);
        else
            value = QString::asprintf("%+.3f", shown);
        // The comma replaces the point only in a counted value; a fixed value is sent as given.
        if (options.style == u"comma")
            value.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    // A line is header, then "label: ", then the value, a blank and the unit, then lineEnd;
    // nothing is fitted to a width.
    QString line = options.header;
    if (!options.label.isEmpty())
        line += options.label + QStringLiteral(": ");
    line += value;
    if (!options.unit.isEmpty())
        line += QLatin1Char(' ') + options.unit;
    return line.toUtf8() + options.lineEnd;
}

// The bytes of a query given with the escapes \r, \n, \t and \\.
QByteArray unescaped(const QString &text)
{
    // After a backslash, r, n and t become control characters and any other character stands for
    // itself, so "\\" gives one backslash; a backslash at the end is kept.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const char c = text[++i].toLatin1();
            bytes.append(c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c);
        } else {
            bytes.append(text[i].toLatin1());
        }
    }
    return bytes;
}

// Owns the line and sends readings on it. After openLine and slavePath, sendAll waits for a
// program to open the slave. It then either paces readings itself or answers queries. waitForStop
// holds the line open afterwards. Every wait watches for a stop, from a signal or a "stop" line on
// standard input, through stopRequested.
class Instrument {
public:
    explicit Instrument(const Options &options) : m_options(options) {}

    bool openLine()
    {
        if (!m_line.isValid())
            return false;
        m_master = m_line.master();
        // Non-blocking, so that writes and reads on a full or empty line return at once and the
        // loops can still check for a stop.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        return true;
    }

    QString slavePath() const { return m_line.slavePath(); }

    // False when told to stop before the last record went out.
    bool sendAll()
    {
        if (!waitForReader())
            return false;
        if (!m_options.answer.isEmpty())
            return answerAll();
        const bool paced = m_options.rate > 0;
        // Rate 10 gives 100 ms; rate 0 gives no interval and no pacing.
        const auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(paced ? 1.0 / m_options.rate : 0));
        // Each due time adds one interval to the last one rather than to the time a write
        // finished, so slow writes do not lower the rate.
        auto due = Clock::now();
        for (long number = 1; m_options.count == 0 || number <= m_options.count; ++number) {
            // When the program closes the port, the number is not advanced: the reading that was
            // next goes out once it reopens.
            if (readerGone()) {
                if (!waitForReader())
                    return false;
                // The rate goes on from now: the readings of the pause are not sent in a burst.
                due = Clock::now();
            }
            if (!sendReading(number))
                return false;
            if (paced) {
                due += interval;
                if (!sleepUntil(due))
                    return false;
            } else if (stopRequested()) {
                return false;
            }
        }
        return true;
    }

    long sent() const { return m_sent; }

    // Returns only when stopped; each pass sleeps up to an hour while still reading commands.
    void waitForStop()
    {
        while (sleepUntil(Clock::now() + std::chrono::hours(1))) {
        }
    }

private:
    // True for numbers from silentFrom up to, but not including, silentFrom + silentCount.
    bool silent(long number) const
    {
        return number >= m_options.silentFrom && number < m_options.silentFrom + m_options.silentCount;
    }

    bool sendReading(long number)
    {
        // A silent reading still uses its number, and in answer mode its query, but does not count
        // in m_sent.
        if (silent(number))
            return true;
        QByteArray record = m_options.lines ? makeLine(m_options, number) : makeRecord(m_options, number);
        // Only reading 1 is cut, so if it is silent nothing is cut. skipFirst 5 turns "DCV
        // +00.001..." into " +00.001...".
        if (number == 1)
            record.remove(0, m_options.skipFirst);
        if (!sendRecord(record))
            return false;
        ++m_sent;
        return true;
    }

    // A reading for each query heard, none unasked.
    bool answerAll()
    {
        QByteArray heard;
        long number = 0;
        while (m_options.count == 0 || number < m_options.count) {
            if (readerGone()) {
                // Bytes heard before the port closed are dropped, so a query cannot be completed
                // across a reopen.
                heard.clear();
                if (!waitForReader())
                    return false;
            }
            // A descriptor of -1 is ignored by poll, so once standard input has ended only the
            // line is watched. The 200 ms timeout lets a signal's flag be seen.
            pollfd watched[2] = {{m_master, POLLIN, 0}, {m_stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
            ::poll(watched, 2, 200);
            if (watched[1].revents & (POLLIN | POLLHUP))
                readCommand();
            if (stopRequested())
                return false;
            // Nothing arrived on the line: go round to check the reader and a stop again.
            if (!(watched[0].revents & POLLIN))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                heard.append(buffer, int(n));
            qsizetype at;
            // Several queries in one read give as many readings, up to count.
            while ((at = heard.indexOf(m_options.answer)) >= 0 && (m_options.count == 0 || number < m_options.count)) {
                heard.remove(0, at + m_options.answer.size());
                if (!sendReading(++number))
                    return false;
            }
            // What cannot begin a query any more is no use to keep.
            if (heard.size() > m_options.answer.size())
                heard.remove(0, heard.size() - m_options.answer.size());
        }
        return true;
    }

    // Splits only when 0 < splitAt < size. splitAt 20 on a 21-character record writes 20
    // characters, then 1; a shorter text line is sent whole.
    bool sendRecord(const QByteArray &record)
    {
        const int split = m_options.splitAt;
        if (split <= 0 || split >= record.size())
            return writeAll(record);
        // A short pause, so the two parts reach the reader as two reads.
        return writeAll(record.left(split)) && sleepUntil(Clock::now() + std::chrono::milliseconds(2))
               && writeAll(record.mid(split));
    }

    // The line is non-blocking, so a full line still lets a stop through.
    bool writeAll(const QByteArray &bytes)
    {
        // A zero-byte write, EAGAIN or EINTR waits up to 200 ms for room on the line while reading
        // commands; any other error gives false.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            pollfd watched[2] = {{m_master, POLLOUT, 0}, {m_stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
            ::poll(watched, 2, 200);
            if (watched[1].revents & (POLLIN | POLLHUP))
                readCommand();
            if (stopRequested())
                return false;
        }
        return true;
    }

    // With the slave closed, the master reports POLLHUP. The zero timeout makes this a check
    // without waiting.
    bool readerGone() const
    {
        pollfd line{m_master, POLLOUT, 0};
        return ::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP);
    }

    // Until a program holds the slave open; then a moment for it to set the line up.
    bool waitForReader()
    {
        // Checks every 20 ms; a stop during the wait gives false.
        while (readerGone()) {
            if (!sleepUntil(Clock::now() + std::chrono::milliseconds(20)))
                return false;
        }
        // settleMs 0 returns at once.
        return sleepUntil(Clock::now() + std::chrono::milliseconds(m_options.settleMs));
    }

    // Sleeps, watching standard input for "stop"; false when told to stop.
    bool sleepUntil(Clock::time_point until)
    {
        // Sleeps in slices of at most 200 ms so that commands and signals are handled. Less than a
        // whole millisecond left counts as done, since duration_cast truncates.
        for (;;) {
            if (stopRequested())
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0)
                return true;
            pollfd input{m_stdinOpen ? STDIN_FILENO : -1, POLLIN, 0};
            ::poll(&input, 1, int(std::min<long long>(left.count(), 200)));
            if (input.revents & (POLLIN | POLLHUP))
                readCommand();
        }
    }

    // Once set, m_stop stays set. Standard input is checked without waiting, so a stop is seen
    // even by loops that never sleep.
    bool stopRequested()
    {
        if (g_stopSignal)
            m_stop = true;
        if (!m_stop && m_stdinOpen) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP)))
                readCommand();
        }
        return m_stop;
    }

    // Collects input until full lines are present; an unfinished line waits in m_command for the
    // rest. End of input or an error stops watching standard input.
    void readCommand()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_stdinOpen = false; // no more commands: only a signal stops now
            return;
        }
        m_command.append(buffer, int(n));
        qsizetype end;
        while ((end = m_command.indexOf('\n')) >= 0) {
            // Trimmed, so "stop\r" or " stop " also stop.
            if (m_command.left(end).trimmed() == "stop")
                m_stop = true;
            m_command.remove(0, end + 1);
        }
    }

    Options m_options;
    // Its slave closed: until a program opens it, the master sees a hang-up.
    PseudoTerminal m_line{PseudoTerminal::Slave::Closed};
    // The master descriptor, copied in openLine.
    int m_master = -1;
    // Readings written, without the silent ones; printed as "sent N".
    long m_sent = 0;
    bool m_stop = false;
    bool m_stdinOpen = true;
    QByteArray m_command;
};

// Reads every option and reports each bad value on standard error, rather than stopping at the
// first; false makes main return 2. parser.process itself ends the program on --help or an unknown
// option.
bool readOptions(QCoreApplication &app, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated measuring instrument for talm. It opens a pseudo-terminal, prints the device path to put "
        "into the Com Port box on its first line, waits until a program opens that device, and sends 21-character "
        "reading records: \"DCV   \", a 7-character value, a blank, a 6-character unit and a carriage return. "
        "After the last record it keeps the line open until it reads \"stop\" on standard input or gets SIGINT or "
        "SIGTERM; it then closes the line, which the program sees as an unplugged device. It prints "
        "\"sent N\" once the records are out. While the program has the port closed, sending pauses. "
        "With --format line it sends one reading per text line instead (\"T1: +12.345 V\" CR LF); with "
        "--answer it sends a reading only when it receives the query, as instruments asked by a program do."));
    parser.addHelpOption();
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Records to send (100); 0 sends without end."),
                                   QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Records per second (10); 0 sends as fast as the line takes them."),
                                  QStringLiteral("per-second"), QStringLiteral("10"));
    const QCommandLineOption value(QStringLiteral("value"),
                                   QStringLiteral("A fixed value, 7 characters such as +12.345. Without it the "
                                                  "value counts the records: +00.001, +00.002, ..."),
                                   QStringLiteral("text"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("The unit, up to 6 characters (V)."),
                                  QStringLiteral("text"), QStringLiteral("V"));
    const QCommandLineOption malformed(QStringLiteral("malformed-every"),
                                       QStringLiteral("Every n-th record ends in a line feed instead of a "
                                                      "carriage return."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption split(QStringLiteral("split-at"),
                                   QStringLiteral("Write each record in two parts, split after k characters "
                                                  "(1 to 20)."),
                                   QStringLiteral("k"), QStringLiteral("0"));
    const QCommandLineOption skip(QStringLiteral("skip-first"),
                                  QStringLiteral("Leave out the first k characters of the first record, as when "
                                                 "the line is joined in the middle of a record."),
                                  QStringLiteral("k"), QStringLiteral("0"));
    const QCommandLineOption settle(QStringLiteral("settle"),
                                    QStringLiteral("Milliseconds to wait after the program opened the device (100)."),
                                    QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption exitWhenDone(QStringLiteral("exit-when-done"),
                                          QStringLiteral("Close the line and end after the last record instead "
                                                         "of waiting for stop."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("fixed: 21-character records (the default); line: one reading "
                                                   "per text line, the value, a blank and the unit."),
                                    QStringLiteral("fixed|line"), QStringLiteral("fixed"));
    const QCommandLineOption style(QStringLiteral("style"),
                                   QStringLiteral("The counted value in a line: plain (+12.345), exponent "
                                                  "(+1.23450000E+01) or comma (+12,345)."),
                                   QStringLiteral("plain|exponent|comma"), QStringLiteral("plain"));
    const QCommandLineOption label(QStringLiteral("label"),
                                   QStringLiteral("Each line starts with this label and a colon (T1: ...)."),
                                   QStringLiteral("text"));
    const QCommandLineOption header(QStringLiteral("header"),
                                    QStringLiteral("Each line starts with this text as it is (\"S S  \")."),
                                    QStringLiteral("text"));
    const QCommandLineOption lineEnd(QStringLiteral("line-end"), QStringLiteral("What ends a line (crlf)."),
                                     QStringLiteral("crlf|cr|lf"), QStringLiteral("crlf"));
    const QCommandLineOption answer(QStringLiteral("answer"),
                                    QStringLiteral("Send a reading only on receiving this query (escapes \\r \\n "
                                                   "\\t \\\\), e.g. \"READ?\\n\"; --rate is then unused."),
                                    QStringLiteral("query"));
    const QCommandLineOption silentFrom(QStringLiteral("silent-from"),
                                        QStringLiteral("Stay silent from the n-th reading on: it and the next "
                                                       "(--silent-count - 1) are not sent, their queries not answered."),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption silentCount(QStringLiteral("silent-count"),
                                         QStringLiteral("How many readings the silence lasts (0)."),
                                         QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({count, rate, value, unit, malformed, split, skip, settle, exitWhenDone, format, style, label,
                       header, lineEnd, answer, silentFrom, silentCount});
    parser.process(app);

    bool ok = true;
    // On a bad value it still returns what toLong gave, but marks ok false, so the run never
    // starts.
    auto integer = [&](const QCommandLineOption &option, int low, int high) {
        bool valid = false;
        const long number = parser.value(option).toLong(&valid);
        if (!valid || number < low || number > high) {
            std::fprintf(stderr, "--%s must be a whole number from %d to %d\n",
                         qPrintable(option.names().constFirst()), low, high);
            ok = false;
        }
        return number;
    };
    // 2000000000 still fits in an int, so the bounds can be passed as int.
    options.count = integer(count, 0, 2000000000);
    options.malformedEvery = int(integer(malformed, 0, 1000000));
    options.splitAt = int(integer(split, 0, 20));
    options.skipFirst = int(integer(skip, 0, 20));
    options.settleMs = int(integer(settle, 0, 60000));
    bool validRate = false;
    // Any number of zero or more, including fractions: 0.5 sends one reading every 2 s.
    options.rate = parser.value(rate).toDouble(&validRate);
    if (!validRate || options.rate < 0) {
        std::fprintf(stderr, "--rate must be a number of records per second, 0 or more\n");
        ok = false;
    }
    options.fixedValue = parser.value(value);
    options.unit = parser.value(unit);
    options.holdOpen = !parser.isSet(exitWhenDone);
    options.silentFrom = integer(silentFrom, 0, 2000000000);
    options.silentCount = integer(silentCount, 0, 2000000000);
    // Matches exactly, case included; a bad choice is still returned, with ok set to false.
    auto oneOf = [&](const QCommandLineOption &option, const QStringList &choices) {
        const QString chosen = parser.value(option);
        if (!choices.contains(chosen)) {
            std::fprintf(stderr, "--%s must be one of: %s\n", qPrintable(option.names().constFirst()),
                         qPrintable(choices.join(QStringLiteral(", "))));
            ok = false;
        }
        return chosen;
    };
    options.lines = oneOf(format, {"fixed", "line"}) == u"line";
    options.style = oneOf(style, {"plain", "exponent", "comma"});
    const QString end = oneOf(lineEnd, {"crlf", "cr", "lf"});
    options.lineEnd = end == u"cr" ? "\r" : end == u"lf" ? "\n" : "\r\n";
    options.label = parser.value(label);
    options.header = parser.value(header);
    // An empty query leaves answer empty, and the readings are then sent unasked.
    options.answer = unescaped(parser.value(answer));
    return ok;
}

} // namespace

// Order matters: the options are checked and the signal handlers installed before the line opens.
// The slave path is then the first line on standard output, flushed at once so that a process
// reading it can open the device before any reading is due.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talm-instrument"));
    Options options;
    if (!readOptions(app, options))
        return 2;

    // No flags and an empty mask: the handler only sets g_stopSignal.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Ignored, so that a write to a closed pipe, such as standard output whose reader has gone,
    // fails instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    Instrument instrument(options);
    if (!instrument.openLine()) {
        std::perror("talm-instrument: cannot open a pseudo-terminal");
        return 1;
    }
    std::printf("%s\n", instrument.slavePath().toLocal8Bit().constData());
    std::fflush(stdout);

    // False means stopped early: no "sent" line is printed.
    if (instrument.sendAll()) {
        std::printf("sent %ld\n", instrument.sent());
        std::fflush(stdout);
        // On return, the Instrument's destructor closes the master, which the program sees as an
        // unplugged device.
        if (options.holdOpen)
            instrument.waitForStop();
    }
    // Returns 0 whether all readings went out or a stop came first.
    return 0;
}
