/*
 * Reads instrument profiles from small key = value text files and gathers them into a catalogue.
 * parseProfile checks each line and keeps the first entry of each known key with its line number.
 * It then turns the entries into an InstrumentProfile and collects every fault in a Reader; a
 * profile is returned only when there was no fault. readProfileFile feeds it a file's bytes,
 * ProfileCatalogue::load runs it over each folder in turn, and profileFolders sets the folder
 * order that decides which profile wins.
 */
#include "link/core/InstrumentProfile.h"

#include "link/core/QueryPacer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace link {

namespace {

// Content above this size is rejected whole, before any line is parsed.
constexpr qint64 MaxFileBytes = 64 * 1024;
// A reply may be awaited as long as the longest query period.
constexpr qint64 MaxTimeoutMs = QueryPacer::MaxPeriodMs;
// Any other key is a fault; the list is also quoted in that fault's message.
const QStringList Keys{"name", "format", "line-end", "label", "stable", "unstable", "query", "every", "timeout"};
// Keys a fixed-format profile may not carry.
const QStringList LineOnlyKeys{"line-end", "label", "stable", "unstable"};

// The built-in profile's name, also reserved: load skips a file that uses it.
QString fixedRecordName()
{
    return QStringLiteral("Fixed record");
}

// One key's value with the line it came from, so that later faults can point back to that line.
struct Entry {
    QString value;
    int line = 0;
};

// Collects the problems of one file, so that parsing goes on after a fault and reports all of
// them.
class Reader {
public:
    explicit Reader(const QString &file) : m_file(file) {}

    void fault(int line, const QString &message) { m_problems.append({m_file, line, message}); }

    // Reads a key as whole milliseconds in [low, high]. An absent key gives otherwise; a bad one
    // records a fault and gives nullopt. For example, "1.5" fails toLongLong and is a fault.
    std::optional<qint64> milliseconds(const QHash<QString, Entry> &entries, const QString &key, qint64 low,
                                       qint64 high, qint64 otherwise)
    {
        const auto found = entries.constFind(key);
        if (found == entries.cend())
            return otherwise;
        bool ok = false;
        const qint64 ms = found->value.toLongLong(&ok);
        if (!ok || ms < low || ms > high) {
            fault(found->line, QStringLiteral("\"%1\" must be a whole number of milliseconds from %2 to %3, not \"%4\"")
                                   .arg(key).arg(low).arg(high).arg(found->value));
            return std::nullopt;
        }
        return ms;
    }

    QString m_file;
    QList<ProfileProblem> m_problems;
};

} // namespace

InstrumentProfile fixedRecordProfile()
{
    InstrumentProfile profile;
    profile.name = fixedRecordName();
    return profile;
}

QString ProfileProblem::text() const
{
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                    : QStringLiteral("%1: %2").arg(file, message);
}

ProfileRead parseProfile(const QByteArray &content, const QString &file)
{
    Reader reader(file);
    ProfileRead result;
    // Checked before splitting, so oversized content is never decoded.
    if (content.size() > MaxFileBytes) {
        reader.fault(0, QStringLiteral("The file is larger than %1 bytes: it is no profile.").arg(MaxFileBytes));
        result.problems = reader.m_problems;
        return result;
    }

    QHash<QString, Entry> entries;
    const QList<QByteArray> lines = content.split('\n');
    // Lines count from 1, as an editor shows them. A trailing newline yields a last empty line,
    // which is skipped as blank.
    for (int number = 1; number <= lines.size(); ++number) {
        QByteArray bytes = lines[number - 1];
        // Drops the CR of a CRLF ending before decoding.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // A fresh decoder for each line, so an error from one line does not stick to the next and
        // the fault names the right line.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        // NUL bytes decode without error, so they are refused separately.
        if (utf8.hasError() || bytes.contains('\0')) {
            reader.fault(number, QStringLiteral("This line is not UTF-8 text."));
            continue;
        }
        const QString trimmed = text.trimmed();
        // Blank lines, and lines starting with # or ;, are comments.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            reader.fault(number, QStringLiteral("Profiles have no sections; write key = value lines only."));
            continue;
        }
        // Splits at the first '=', so values may hold '=': "query = A=1" gives key query, value
        // A=1.
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0) {
            reader.fault(number, QStringLiteral("Expected key = value, found \"%1\".").arg(trimmed));
            continue;
        }
        const QString key = trimmed.left(equals).trimmed();
        const QString value = trimmed.mid(equals + 1).trimmed();
        if (!Keys.contains(key)) {
            reader.fault(number, QStringLiteral("Unknown key \"%1\"; known keys: %2.").arg(key, Keys.join(u", ")));
            continue;
        }
        // The first occurrence of a key is kept; each later one is a fault pointing back to it.
        if (entries.contains(key)) {
            reader.fault(number, QStringLiteral("\"%1\" is given twice (first on line %2).").arg(key).arg(entries[key].line));
            continue;
        }
        if (value.isEmpty()) {
            reader.fault(number, QStringLiteral("\"%1\" has no value.").arg(key));
            continue;
        }
        entries.insert(key, {value, number});
    }

    // From here each kept key is interpreted. Faults keep accumulating, so a file with several
    // mistakes shows them all.
    InstrumentProfile profile;
    profile.file = file;
    if (entries.contains("name"))
        profile.name = entries["name"].value;
    else
        reader.fault(0, QStringLiteral("The profile has no \"name\"."));

    if (const auto format = entries.constFind("format"); format == entries.cend()) {
        reader.fault(0, QStringLiteral("The profile has no \"format\" (fixed or line)."));
    } else if (format->value == u"fixed") {
        profile.format = RecordFormat::Fixed;
        // A fixed profile that carries line-only keys is a fault; the keys are not silently
        // ignored.
        for (const QString &key : LineOnlyKeys) {
            if (entries.contains(key))
                reader.fault(entries[key].line, QStringLiteral("\"%1\" applies to the line format only.").arg(key));
        }
    } else if (format->value == u"line") {
        profile.format = RecordFormat::Line;
    } else {
        reader.fault(format->line, QStringLiteral("Unknown format \"%1\"; it is fixed or line.").arg(format->value));
    }

    // line-end is optional; without it the LineFormat default stands.
    if (const auto end = entries.constFind("line-end"); end != entries.cend()) {
        if (end->value == u"any")
            profile.line.end = LineEnd::Any;
        else if (end->value == u"cr")
            profile.line.end = LineEnd::Cr;
        else if (end->value == u"lf")
            profile.line.end = LineEnd::Lf;
        else
            reader.fault(end->line, QStringLiteral("Unknown line end \"%1\"; it is any, cr or lf.").arg(end->value));
    }
    // value() on an absent key gives an empty Entry, so an unset label or marker is an empty
    // string.
    profile.line.label = entries.value("label").value;
    profile.line.stableMarker = entries.value("stable").value;
    profile.line.unstableMarker = entries.value("unstable").value;
    // Compared only when stable is set, so two empty markers are no fault.
    if (!profile.line.stableMarker.isEmpty() && profile.line.stableMarker == profile.line.unstableMarker)
        reader.fault(entries["unstable"].line, QStringLiteral("\"stable\" and \"unstable\" are the same text."));

    if (const auto query = entries.constFind("query"); query != entries.cend()) {
        profile.queryText = query->value;
        // queryText keeps the written form, and query gets the bytes queryBytes decodes; when it
        // gives none, that is a fault.
        if (const auto bytes = queryBytes(query->value))
            profile.query = *bytes;
        else
            reader.fault(query->line, QStringLiteral("The query has an escape other than \\r, \\n, \\t or \\\\, "
                                                     "or a character beyond Latin-1."));
    } else {
        // every and timeout only matter to a profile that asks, so without a query they are
        // faults.
        for (const char *key : {"every", "timeout"}) {
            if (entries.contains(key))
                reader.fault(entries[key].line, QStringLiteral("\"%1\" needs a \"query\".").arg(key));
        }
    }
    // Absent keys give 1000 ms between queries and QueryPacer::DefaultTimeoutMs for replies.
    const auto every = reader.milliseconds(entries, "every", QueryPacer::MinPeriodMs, QueryPacer::MaxPeriodMs, 1000);
    const auto timeout = reader.milliseconds(entries, "timeout", 1, MaxTimeoutMs, QueryPacer::DefaultTimeoutMs);
    // A faulty value becomes 0, but such a profile is never returned, because its fault is among
    // the problems.
    profile.everyMs = every.value_or(0);
    profile.timeoutMs = timeout.value_or(0);

    result.problems = reader.m_problems;
    // Any problem, even one on a key the format does not use, withholds the whole profile.
    if (result.problems.isEmpty())
        result.profile = profile;
    return result;
}

ProfileRead readProfileFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives no profile and one whole-file problem carrying the system's error
    // text.
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, {{path, 0, QStringLiteral("Cannot read the file: %1.").arg(file.errorString())}}};
    // One byte more than a profile may have, to tell a file too large.
    return parseProfile(file.read(MaxFileBytes + 1), path);
}

// Reads the folders in the order given, and the files in each by name. A repeated name replaces
// the earlier profile in place; all are then sorted by locale-aware name, with the fixed record
// put first. With folders shipped and then user, both holding "DMM", the user's DMM is kept.
ProfileCatalogue ProfileCatalogue::load(const QStringList &folders)
{
    ProfileCatalogue catalogue;
    QList<InstrumentProfile> found;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.profile")}, QDir::Files, QDir::Name)) {
            ProfileRead read = readProfileFile(dir.filePath(name));
            catalogue.m_problems += read.problems;
            if (!read.profile)
                continue;
            const InstrumentProfile &profile = *read.profile;
            // A file with the built-in's name is always dropped. Only a non-fixed or asking one is
            // reported; a fixed, non-asking one is skipped silently.
            if (profile.name == fixedRecordName()) {
                if (profile.format != RecordFormat::Fixed || profile.asks())
                    catalogue.m_problems.append({profile.file, 0, QStringLiteral("\"%1\" is the default's name; "
                                                                                  "give this profile another.")
                                                                       .arg(profile.name)});
                continue;
            }
            const auto same = std::find_if(found.begin(), found.end(),
                                           [&](const InstrumentProfile &p) { return p.name == profile.name; });
            if (same != found.end())
                *same = profile;
            else
                found.append(profile);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const InstrumentProfile &a, const InstrumentProfile &b) { return a.name.localeAwareCompare(b.name) < 0; });
    catalogue.m_profiles = QList<InstrumentProfile>{fixedRecordProfile()} + found;
    return catalogue;
}

QStringList ProfileCatalogue::names() const
{
    QStringList names;
    for (const InstrumentProfile &profile : m_profiles)
        names << profile.name;
    return names;
}

// Falls back to the first entry, which load makes the fixed record.
const InstrumentProfile &ProfileCatalogue::byName(const QString &name) const
{
    for (const InstrumentProfile &profile : m_profiles) {
        if (profile.name == name)
            return profile;
    }
    return m_profiles.constFirst();
}

// Order matters, because load lets later folders replace earlier ones: the shipped folders come
// first and the user's folder last.
QStringList profileFolders()
{
    QStringList folders;
    // applicationDirPath needs an application object; without one, only the standard data
    // locations are searched.
    if (QCoreApplication::instance()) {
        const QString beside =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/talm/profiles"));
#ifdef TALM_SOURCE_PROFILES
        // Run from the build tree: the shipped ones are in the sources.
        if (!QFileInfo::exists(beside))
            folders << QStringLiteral(TALM_SOURCE_PROFILES);
#endif
        folders << beside;
    }
    const QString user = userProfileFolder();
    // locateAll lists the most particular location first and may include the user's own folder.
    // That folder is removed here so that it is added once, at the end.
    QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("talm/profiles"),
                                                   QStandardPaths::LocateDirectory);
    system.removeAll(user);
    std::reverse(system.begin(), system.end()); // the most particular last, so that it wins
    for (const QString &folder : system) {
        // Compared after cleanPath, so a standard location that is the same as the folder beside
        // the program is not listed twice.
        if (!folders.contains(QDir::cleanPath(folder)))
            folders << QDir::cleanPath(folder);
    }
    folders << user;
    return folders;
}

QString userProfileFolder()
{
    // Not created here; when it does not exist, load finds no files in it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/talm/profiles");
}

} // namespace link
