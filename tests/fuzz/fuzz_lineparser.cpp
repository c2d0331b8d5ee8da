// Readings one per line, from a line carrying the input in chunks cut
// anywhere: the same lines whatever the cuts, none holding a line end or
// longer than the limit, and each reading a number found in its line that
// reads back as itself.
// Input: a byte (cut count, and whether to filter for the label "T1"), the
// cut positions (one byte each, cumulative), then the line.

#include "Fuzz.h"

#include "link/core/LineRecords.h"

#include <QList>
#include <algorithm>
#include <vector>

namespace {
QList<link::LineRecord> frame(const QString &line, std::vector<qsizetype> cuts)
{
    cuts.push_back(line.size());
    link::LineFramer framer;
    QList<link::LineRecord> done;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        framer.feed(QStringView(line).mid(at, cut - at), done);
        at = cut;
    }
    return done;
}

bool sameLines(const QList<link::LineRecord> &a, const QList<link::LineRecord> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || a[i].overlong != b[i].overlong)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t cutCount = std::min<size_t>(data[0] % 8, size - 1);
    link::LineFormat format;
    if (data[0] & 0x80)
        format.label = QStringLiteral("T1");
    const QString line = QString::fromLatin1(bytesOf(data + 1 + cutCount, size - 1 - cutCount));
    std::vector<qsizetype> cuts;
    qsizetype at = 0;
    for (size_t i = 0; i < cutCount; ++i) {
        at = std::min<qsizetype>(at + data[1 + i], line.size());
        cuts.push_back(at);
    }
    const QList<link::LineRecord> whole = frame(line, {});
    require(sameLines(whole, frame(line, cuts)), "the same lines wherever the input is cut");
    require(whole.size() <= line.count(u'\r') + line.count(u'\n'), "every line has its end");

    for (const link::LineRecord &record : whole) {
        require(!record.text.contains(u'\r') && !record.text.contains(u'\n'), "no line end inside a line");
        require(record.text.size() <= link::LineFramer::MaxLineLength, "a line kept is bounded");
        require(record.overlong || !record.text.isEmpty(), "an empty line is no record");
        const link::LineReading reading = link::parseLine(record.text, format);
        if (reading.kind == link::LineReading::Reading || reading.kind == link::LineReading::Unstable) {
            require(record.text.contains(reading.value), "the value is characters of the line");
            require(std::any_of(reading.value.begin(), reading.value.end(), [](QChar c) { return c.isDigit(); }),
                    "the value holds a digit");
            require(link::parseLine(reading.value).value == reading.value, "the value reads back as itself");
            require(reading.unit == reading.unit.trimmed(), "the unit is trimmed");
        } else {
            require(reading.value.isEmpty() && reading.unit.isEmpty(), "no value without a number");
        }
    }
    return 0;
}
