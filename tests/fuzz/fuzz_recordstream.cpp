// Readings from a line carrying the input, as the port may hand it over in
// chunks cut anywhere: the same readings whatever the cuts, and after a
// malformed record the framer waits rather than guesses, so nothing depends on them.
// Input: a byte n, n cut positions (one byte each, cumulative), then the line.

#include "Fuzz.h"

#include "link/core/ReadingRecord.h"
#include "link/core/RecordFramer.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {
// Records are taken as the model takes them: once enough characters wait.
QStringList receive(const QString &line, std::vector<qsizetype> cuts)
{
    cuts.push_back(line.size());
    link::FixedRecordFramer framer;
    QStringList entries; // a value, or "ERR"
    QString waiting;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        waiting += line.mid(at, cut - at);
        at = cut;
        for (;;) {
            if (const auto record = framer.next()) {
                require(record->received.size() == link::RecordLength && line.contains(record->received),
                        "a record is 21 characters sent");
                entries << (record->reading ? record->reading->value : QStringLiteral("ERR"));
                continue;
            }
            const int wanted = framer.wanted();
            require(wanted >= 1 && wanted <= link::RecordLength, "the framer asks for what a record can need");
            if (waiting.size() < wanted)
                break;
            framer.take(waiting.left(wanted));
            waiting.remove(0, wanted);
        }
    }
    return entries;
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
    const QStringList whole = receive(line, {});
    const QStringList cut = receive(line, cuts);
    require(whole == cut, "the same readings wherever the line is cut");
    require(whole.size() <= line.size(), "every entry takes a character from the line");
    // A record standing alone after the line is always found, whatever came before.
    const QString good = QStringLiteral("DCV   +01.234 mV    \r");
    const QStringList after = receive(line + good + good, {});
    require(after.size() >= 2 && after.mid(after.size() - 2) == QStringList({"+01.234", "+01.234"}),
            "the good records behind any line are entered");
    return 0;
}
