#pragma once
// Readings one per line behind the model's framer: each line is a record, its
// first number (after the label, if one is set) the reading. A line without
// the label is no record; a settled/unsettled instrument's unsettled reading
// goes to whoever listens for it, not to the sheet.

#include "link/core/LineRecords.h"
#include "link/core/RecordFramer.h"

#include <QList>
#include <functional>

namespace link {

class LineRecordFramer final : public RecordFramer {
public:
    using Unsettled = std::function<void(const QString &received, const Reading &reading)>;

    explicit LineRecordFramer(const LineFormat &format, Unsettled unsettled = {});

    // Any character may end a line.
    int wanted() const override { return 1; }
    void take(const QString &characters) override;
    std::optional<FramedRecord> next() override;
    void clear() override;

private:
    LineFormat m_format;
    Unsettled m_unsettled;
    LineFramer m_lines;
    QList<LineRecord> m_done;
    qsizetype m_next = 0;
};

} // namespace link
