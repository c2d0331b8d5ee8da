// Readings from a line carrying the input, as the port may hand it over in
// chunks cut anywhere: the same readings whatever the cuts. Where a malformed
// record shows no carriage return the characters waiting are dropped, and what
// waits depends on the cuts, so readings are compared up to that point.
// Input: a byte n, n cut positions (one byte each, cumulative), then the line.

#include "Fuzz.h"

#include "link/core/ReadingRecord.h"
#include "link/core/RecordStream.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {
struct Received {
    QStringList entries; // a value, or "ERR"
    bool dropped = false;
};

// Records are taken as reception takes them: once enough characters wait.
Received receive(const QString &line, std::vector<qsizetype> cuts)
{
    cuts.push_back(line.size());
    link::RecordStream stream;
    Received result;
    QString waiting;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        waiting += line.mid(at, cut - at);
        at = cut;
        while (waiting.size() >= stream.missing()) {
            const int taken = stream.missing();
            const QString record = stream.complete(waiting.left(taken));
            waiting.remove(0, taken);
            if (const auto reading = link::parseRecord(record)) {
                require(record.size() == link::RecordLength && line.contains(record), "a reading is a record sent");
                result.entries << reading->value;
            } else {
                result.entries << QStringLiteral("ERR");
                if (!stream.resync(record)) {
                    result.dropped = true;
                    return result;
                }
            }
        }
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t cutCount = std::min<size_t>(data[0] % 8, size - 1);
    const QString line = QString::fromLatin1(bytesOf(data + 1 + cutCount, size - 1 - cutCount));
    std::vector<qsizetype> cuts;
    qsizetype at = 0;
    for (size_t i = 0; i < cutCount; ++i) {
        at = std::min<qsizetype>(at + data[1 + i], line.size());
        cuts.push_back(at);
    }
    const Received whole = receive(line, {});
    const Received cut = receive(line, cuts);
    require(whole.entries == cut.entries, "the same readings wherever the line is cut");
    require(whole.dropped == cut.dropped, "the same drop wherever the line is cut");
    require(whole.entries.size() <= line.size(), "every entry takes a character from the line");
    return 0;
}
