#pragma once
// The reading's path, without a window: the port, the record stream, the
// live options (decimal mark, line-feed direction and count, anchors,
// counter, reopening) and the sheet's cells. Each record received is entered
// into the current cell, the cursor advances, and recordEntered() tells
// whoever keeps or shows the run. Controls that show an option bind to it:
// their changes set it, its change signals set them, so a reading uses what
// the control shows at that moment.

#include "link/core/CellAdvance.h"
#include "link/core/EnteredRecord.h"
#include "link/core/RecordFramer.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class CommError;
class SerialComm;

namespace sheet {
class SheetCells;
}

namespace timing {
class Alarm;
class Clock;
} // namespace timing

// Outside the link namespace, so window headers can name it without naming
// the namespace (which some system headers take for a function of theirs).
class Acquisition : public QObject {
    Q_OBJECT
public:
    using Direction = link::Direction;
    using Advance = link::Advance;
    using EnteredRecord = link::EnteredRecord;
    using RecordFramer = link::RecordFramer;
    using FramedRecord = link::FramedRecord;

    // How often the path of a lost port is looked at.
    static constexpr int WatchIntervalMs = 250;
    // Time spent taking records at one receive event; what is left waits for
    // the next turn of the event loop, so a window is never kept waiting.
    static constexpr qint64 TakingBudgetNs = 4'000'000;

    Acquisition(sheet::SheetCells &cells, SerialComm &port, timing::Clock &clock, QObject *parent = nullptr);
    ~Acquisition() override;

    // The live options. Setting one to what it is already emits nothing.
    bool decimalPeriod() const { return m_decimalPeriod; } // false: the comma
    void setDecimalPeriod(bool period);
    Direction direction() const { return m_direction; }
    void setDirection(Direction direction);
    QString countText() const { return m_countText; } // cells in a block, as typed
    void setCountText(const QString &text);
    QString anchorRowText() const { return m_anchorRowText; }
    void setAnchorRowText(const QString &text);
    QString anchorColText() const { return m_anchorColText; }
    void setAnchorColText(const QString &text);
    QString counterText() const { return m_counterText; } // advanced by every reading
    void setCounterText(const QString &text);
    bool reopenWhenDeviceReturns() const { return m_reopen; }
    void setReopenWhenDeviceReturns(bool reopen);

    // The fixed 21-character records unless another framer is set.
    void setFramer(std::unique_ptr<RecordFramer> framer);

    // The port: its settings and device are set on it while it is closed.
    SerialComm &port() { return m_port; }
    bool isOpen() const;
    // Throws CommError when the port cannot be opened.
    void open();
    // Closes the port, and stops waiting for a lost device.
    void close();
    bool waitingForDevice() const;
    void stopWaiting();

    // Moves the current cell as after a reading, by the options in force.
    Advance advance();

signals:
    void decimalPeriodChanged(bool period);
    void directionChanged(link::Direction direction);
    void countTextChanged(const QString &text);
    void anchorRowTextChanged(const QString &text);
    void anchorColTextChanged(const QString &text);
    void counterTextChanged(const QString &text);
    void reopenWhenDeviceReturnsChanged(bool reopen);

    void opened();   // by open() or by a reopening
    void closed();   // by close() or because the port was lost
    void lost(const CommError &failure);    // after closed(); waitingForDevice() tells whether it will be reopened
    void waitingForDeviceBegins();          // after lost(), when it is to be reopened
    void reopened(); // after opened(), when a lost device came back
    void waitingForDeviceEnds(); // the wait for a lost device was given up

    // After each record is written into its cell, before the cursor advances.
    void recordEntered(const link::EnteredRecord &record);
    // After the records taken at one receive event.
    void recordsTaken();
    // The cursor arrived in the guard row or column: readings run on into
    // cells that are hardly seen and never saved. Once per arrival.
    void sheetFull();

private:
    void onComm();
    void takeRecords();
    // Whether the cursor arrived in the guard with this record.
    bool enter(const FramedRecord &record);
    void startNewStream();
    void onPortFailed();
    void lookForDevice();

    sheet::SheetCells &m_cells;
    SerialComm &m_port;
    timing::Clock &m_clock;
    std::unique_ptr<RecordFramer> m_framer;
    std::unique_ptr<timing::Alarm> m_watch;

    bool m_decimalPeriod = true;
    Direction m_direction = Direction::Longitudinal;
    QString m_countText = QStringLiteral("1");
    QString m_anchorRowText = QStringLiteral("1");
    QString m_anchorColText = QStringLiteral("1");
    QString m_counterText = QStringLiteral("0");
    bool m_reopen = true;

    // Where the cursor stood after the last record that warned (column, row): one
    // warning per arrival in the guard, not one per reading while it stays there.
    std::optional<std::pair<int, int>> m_warnedAt;
};
