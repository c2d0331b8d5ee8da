#pragma once
// Readings sent one per text line: the framer cuts the received characters
// into lines, the parser takes the reading out of a line. The value is kept as
// the characters found, never converted, as for fixed records.

#include <QList>
#include <QString>
#include <QStringView>

namespace link {

// Which characters end a line. Any: CR, LF, or CR LF (its LF ends an empty
// line, which is no record). Cr or Lf: only that one; the other is dropped.
enum class LineEnd { Any, Cr, Lf };

struct LineRecord {
    QString text;          // the line without its end; cut at MaxLineLength when overlong
    bool overlong = false; // longer than MaxLineLength: an error, whatever it holds
};

class LineFramer {
public:
    // Beyond this a line is no reading; its characters are not kept, so a line
    // that never ends costs no more memory than this.
    static constexpr int MaxLineLength = 4096;

    explicit LineFramer(LineEnd end = LineEnd::Any) : m_end(end) {}

    // Appends the lines this chunk completes to done; the rest waits.
    void feed(QStringView chunk, QList<LineRecord> &done);
    // Forgets a line begun, as when the port is opened again.
    void clear();
    // Characters waiting for their line end (at most MaxLineLength).
    qsizetype waiting() const { return m_line.size(); }

private:
    LineEnd m_end;
    QString m_line;
    bool m_overlong = false;
};

struct LineFormat {
    LineEnd end = LineEnd::Any;
    QString label;          // empty: the first number of the line
    QString stableMarker;   // a line starting so is a settled reading ("S S")
    QString unstableMarker; // a line starting so is an unsettled one ("S D")
};

struct LineReading {
    enum Kind {
        Reading,  // for the sheet
        Unstable, // for the log only, flagged
        Error,    // no number: an "ERR" record, the line kept for the log
        Other,    // the label filtered for is not in the line: not a record
    };
    Kind kind = Error;
    QString value; // the characters of the number as found
    QString unit;  // the text right after it, trimmed; may be empty
};

LineReading parseLine(QStringView line, const LineFormat &format = {});

} // namespace link
