#pragma once
// What the program needs to know of an instrument: how its records are framed,
// how the reading is found in one, and whether it must be asked for each one.
// Profiles are small text files, one per instrument kind:
//
//   # comment
//   name = SCPI multimeter
//   format = line            fixed | line
//   line-end = any           line only: any | cr | lf
//   label = T1               line only: the reading after "T1:" or "T1="
//   stable = S S             line only: replies starting so are taken
//   unstable = S D           line only: replies starting so go to the log, flagged
//   query = READ?\n          escapes \\ \r \n \t
//   every = 1000             ms between queries, 10 to 86400000
//   timeout = 1000           ms to wait for a reply, 1 to 86400000
//
// Reading one is strict: every fault is reported with its file and line, and
// a file with a fault gives no profile.

#include "link/core/LineRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace link {

enum class RecordFormat { Fixed, Line };

struct InstrumentProfile {
    QString name;
    RecordFormat format = RecordFormat::Fixed;
    LineFormat line;
    QString queryText;  // as written, escapes and all
    QByteArray query;   // as sent; empty: the instrument sends unasked
    qint64 everyMs = 1000;
    qint64 timeoutMs = 1000;
    QString file;       // where it was read; empty for the built-in fixed record

    bool asks() const { return !query.isEmpty(); }
};

// The 21-character record, first in every list and the default.
InstrumentProfile fixedRecordProfile();

struct ProfileProblem {
    QString file;
    int line = 0; // 0: the file as a whole
    QString message;
    QString text() const;
};

struct ProfileRead {
    std::optional<InstrumentProfile> profile;
    QList<ProfileProblem> problems;
};

ProfileRead parseProfile(const QByteArray &content, const QString &file);
ProfileRead readProfileFile(const QString &path);

// The profiles found in the folders given (files ending in .profile), the
// fixed record first, the others by name. A later folder's profile replaces an
// earlier one of the same name, so a user's own wins over a shipped one.
class ProfileCatalogue {
public:
    static ProfileCatalogue load(const QStringList &folders);

    const QList<InstrumentProfile> &profiles() const { return m_profiles; }
    const QList<ProfileProblem> &problems() const { return m_problems; }
    QStringList names() const;
    // The profile so named; the fixed record for an empty or unknown name.
    const InstrumentProfile &byName(const QString &name) const;

private:
    QList<InstrumentProfile> m_profiles;
    QList<ProfileProblem> m_problems;
};

// Where profiles are looked for: the shipped ones beside the installed program
// and in the system's data folders, then the user's own.
QStringList profileFolders();
// $XDG_DATA_HOME/talm/profiles
QString userProfileFolder();

} // namespace link
