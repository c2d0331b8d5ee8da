// What the simplest Qt windows that show each reading cost at 45 records a
// second, beside the same bare reader as the program's 45/s figure. No target
// here: they tell how much of that ratio any widget window pays for repainting
// once a reading, before it does any of the program's work. The one with a
// QLineEdit is what the program's 45/s figure is judged against (bench/Paced).

#include "bench/ReferenceWindows.h"

#include "bench/Figures.h"
#include "bench/Floors.h"
#include "bench/Groups.h"
#include "bench/Lines.h"
#include "bench/PaintWatch.h"

#include <QLineEdit>
#include <QPainter>
#include <QSerialPort>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace {


// An opaque widget the size of a field that fills itself, and draws the text
// if asked to, at each reading.
class PlainSpot : public QWidget {
public:
    explicit PlainSpot(bool drawsText) : m_drawsText(drawsText)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(120, 22);
    }
    void setValue(const QString &value)
    {
        m_value = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        if (m_drawsText)
            painter.drawText(rect().adjusted(3, 0, 0, 0), Qt::AlignVCenter, m_value);
    }

private:
    const bool m_drawsText;
    QString m_value;
};

struct Shape {
    QString name;
    // Puts the widget into the window; what shows a reading's value.
    std::function<std::function<void(const QString &)>(QVBoxLayout &)> build;
};

Shape lineEditShape()
{
    return {QStringLiteral("a QLineEdit set"), [](QVBoxLayout &layout) {
                auto *field = new QLineEdit;
                layout.addWidget(field);
                return [field](const QString &value) { field->setText(value); };
            }};
}

// Until the window has been painted once, so that its first paint is not measured.
void showPainted(QWidget &window)
{
    PaintWatch watch;
    window.installEventFilter(&watch);
    window.show();
    runUntil([&] { return watch.painted(); }, [] { return 0L; });
    window.removeEventFilter(&watch);
    if (!watch.painted())
        throw std::runtime_error("a reference window was never painted");
}

WindowRun measureWindow(const Shape &shape)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const auto showValue = shape.build(*layout);
    layout->addStretch();
    showPainted(window);

    InstrumentLine line, floorLine;
    QSerialPort port;
    port.setPortName(line.slavePath());
    if (!port.open(QIODevice::ReadWrite))
        throw std::runtime_error("a reference window cannot open its line");
    qint64 got = 0;
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        got += port.readAll().size();
        // The value of the last whole record read.
        if (const int last = int(got / RecordBytes); last > 0)
            showValue(recordValue(last));
    });
    BesideReader floor(floorLine.slavePath(), ReferenceRecords, BesideReader::WakeUps::Noted);
    const double cpuBefore = threadCpuSeconds();
    PacedWriter writer({&line, &floorLine}, ReferenceRecords, ReferenceRecordsPerSecond, false);
    const qint64 bytes = qint64(ReferenceRecords) * RecordBytes;
    runUntil([&] { return got >= bytes; }, [&] { return long(got); });
    WindowRun run;
    run.cpuSeconds = threadCpuSeconds() - cpuBefore;
    writer.stop();
    if (got < bytes)
        throw std::runtime_error("a reference window lost records");
    run.floorCpuSeconds = floor.cpuSeconds();
    run.hostStalled = floor.stalledByHost();
    return run;
}

} // namespace

WindowRun measureLineEditWindow()
{
    return measureWindow(lineEditShape());
}

namespace {

bool measureReferenceWindows(const BenchOptions &options)
{
    const int runs = options.runsOr(3);
    const std::vector<Shape> shapes{
        // The window's share of the event loop, with nothing to repaint.
        {QStringLiteral("nothing repainted"),
         [](QVBoxLayout &layout) {
             layout.addWidget(new PlainSpot(false));
             return [](const QString &) {};
         }},
        {QStringLiteral("a widget filled"),
         [](QVBoxLayout &layout) {
             auto *spot = new PlainSpot(false);
             layout.addWidget(spot);
             return [spot](const QString &value) { spot->setValue(value); };
         }},
        {QStringLiteral("filled, the value drawn"),
         [](QVBoxLayout &layout) {
             auto *spot = new PlainSpot(true);
             layout.addWidget(spot);
             return [spot](const QString &value) { spot->setValue(value); };
         }},
        lineEditShape(),
    };
    for (const Shape &shape : shapes) {
        Comparison cpu(QStringLiteral("CPU per record, ") + shape.name, QStringLiteral("us"),
                       {QStringLiteral("QSerialPort reader alongside")});
        // As at the program's 45/s: a run the host stalled reads a ratio near 1.
        const UnstalledRuns kept(runs, [&] {
            const WindowRun run = measureWindow(shape);
            if (!run.hostStalled)
                cpu.add(run.cpuSeconds * 1e6 / ReferenceRecords, {run.floorCpuSeconds * 1e6 / ReferenceRecords});
            return run.hostStalled;
        });
        if (!kept.anyKept()) {
            kept.reportAllStalled(QStringLiteral("CPU per record, ") + shape.name);
            continue;
        }
        cpu.report();
        kept.reportLeftOut();
    }
    return true;
}

const bool registered =
    registerGroup({23, QStringLiteral("windows"),
                   QStringLiteral("for reference, the simplest windows showing each reading at 45 a second"),
                   &measureReferenceWindows});

} // namespace
