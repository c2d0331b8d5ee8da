/*
 * Shows the latest reading large, a TrendPlot of the run, and controls for the span, pausing, a
 * fixed value range and saving a PNG. Readings come in through addReading, which feeds the Trend
 * and shows a note when add reports a unit change. It schedules refresh on the clock's alarm, so
 * repaints come at most once per RefreshMs. The controls write into the TrendView shared with the
 * plot and then repaint it. showBeside places the window next to another one the first time.
 */
#include "trend/TrendWindow.h"

#include "platform/UserInteraction.h"
#include "platform/core/TextForms.h"
#include "trend/TrendPlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

// m_lastRefreshMs starts at construction time, so the first reading waits out whatever remains of
// RefreshMs.
TrendWindow::TrendWindow(UserInteraction &ui, QWidget *parent, timing::Clock &clock)
    : QWidget(parent, Qt::Window), m_ui(ui), m_clock(clock), m_refresh(clock.makeAlarm([this] { refresh(); })),
      m_lastRefreshMs(clock.monotonicMs())
{
    setObjectName(QStringLiteral("Trend"));
    setWindowTitle(QStringLiteral("Trend"));

    m_picture = new QWidget(this);
    // Auto-filled so that the picture savePicture grabs has the window's background behind the
    // labels.
    m_picture->setAutoFillBackground(true);
    lastReading = new QLabel(m_picture);
    QFont large = lastReading->font();
    large.setPointSizeF(large.pointSizeF() * 2.4);
    large.setBold(true);
    lastReading->setFont(large);
    lastReading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note = new QLabel(m_picture);
    note->setWordWrap(true);
    // Hidden until a unit change gives it text.
    note->hide();
    // The plot reads m_trend and m_view, the same objects that addReading and the controls change.
    plot = new TrendPlot(m_trend, m_view, m_picture);
    auto *pictureLayout = new QVBoxLayout(m_picture);
    pictureLayout->addWidget(lastReading);
    pictureLayout->addWidget(note);
    pictureLayout->addWidget(plot, 1);

    span = new QComboBox(this);
    // The item data is the span in minutes; 0 means the whole run, as read back by followSpan.
    span->addItem(QStringLiteral("All of the run"), 0);
    for (int minutes : {1, 5, 10, 30, 60})
        span->addItem(minutes == 1 ? QStringLiteral("Last minute") : QStringLiteral("Last %1 minutes").arg(minutes),
                      minutes);
    span->setToolTip(QStringLiteral("The wheel over the plot zooms, a drag moves it in time."));
    latestButton = new QPushButton(QStringLiteral("Latest"), this);
    latestButton->setToolTip(QStringLiteral("Follow the newest reading again."));
    pauseButton = new QPushButton(QStringLiteral("Pause"), this);
    pauseButton->setCheckable(true);
    pauseButton->setToolTip(QStringLiteral("Hold the view still; readings are still taken."));
    fixedRange = new QCheckBox(QStringLiteral("Fixed range"), this);
    fixedRange->setToolTip(QStringLiteral("Holds for the unit it was set in."));
    rangeLow = new QDoubleSpinBox(this);
    rangeHigh = new QDoubleSpinBox(this);
    for (QDoubleSpinBox *box : {rangeLow, rangeHigh}) {
        box->setRange(-1e9, 1e9);
        box->setDecimals(3);
        box->setEnabled(false);
        // Narrower than the widest value would ask: a range is seldom that wide, and the
        // window must fit beside the main window on a small screen.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-00000.000")) + 28);
    }
    saveButton = new QPushButton(QStringLiteral("Save as PNG..."), this);
    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Show:"), this));
    controls->addWidget(span);
    controls->addWidget(latestButton);
    controls->addWidget(pauseButton);
    controls->addStretch(1);
    // Short rows rather than one long one: the window fits beside the main window on a small screen.
    auto *rangeControls = new QHBoxLayout;
    rangeControls->addWidget(fixedRange);
    rangeControls->addWidget(rangeLow);
    rangeControls->addWidget(new QLabel(QStringLiteral("to"), this));
    rangeControls->addWidget(rangeHigh);
    rangeControls->addStretch(1);
    auto *saveControls = new QHBoxLayout;
    saveControls->addStretch(1);
    saveControls->addWidget(saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 1);
    layout->addLayout(controls);
    layout->addLayout(rangeControls);
    layout->addLayout(saveControls);

    connect(span, &QComboBox::currentIndexChanged, this, &TrendWindow::followSpan);
    connect(latestButton, &QPushButton::clicked, this, [this] {
        // Latest also releases a pause before following the chosen span again.
        pauseButton->setChecked(false);
        followSpan();
    });
    connect(pauseButton, &QPushButton::toggled, this, [this](bool paused) {
        // Pausing passes the time of the run's last reading to the view.
        m_view.setPaused(paused, plot->runSpan().second);
        pauseButton->setText(paused ? QStringLiteral("Paused") : QStringLiteral("Pause"));
        plot->update();
    });
    connect(fixedRange, &QCheckBox::toggled, this, [this](bool fixed) {
        // Starts from what is shown, so that ticking it changes nothing at first.
        if (fixed && rangeLow->value() == rangeHigh->value() && !plot->layout().plot.isEmpty()) {
            const QSignalBlocker low(rangeLow), high(rangeHigh);
            rangeLow->setValue(plot->layout().low);
            rangeHigh->setValue(plot->layout().high);
        }
        rangeLow->setEnabled(fixed);
        rangeHigh->setEnabled(fixed);
        applyRange();
    });
    connect(rangeLow, &QDoubleSpinBox::valueChanged, this, &TrendWindow::applyRange);
    connect(rangeHigh, &QDoubleSpinBox::valueChanged, this, &TrendWindow::applyRange);
    connect(saveButton, &QPushButton::clicked, this, &TrendWindow::savePicture);
    // Drawn when first shown: laying out the large reading cost start-up a millisecond.
}

void TrendWindow::addReading(qint64 ms, const QString &value, const QString &unit)
{
    // The text is parsed with textforms::parseReading; a value it cannot read is still passed to
    // add as text, with no number.
    addReading(ms, value, textforms::parseReading(value), unit);
}

void TrendWindow::addReading(qint64 ms, const QString &value, std::optional<double> number, const QString &unit)
{
    // When add returns true, the note names the units of the last two series and the time of this
    // reading.
    if (m_trend.add(ms, value, number, unit)) {
        const auto &series = m_trend.series();
        note->setText(QStringLiteral("The unit changed from %1 to %2 at %3: the earlier part is drawn grey, on "
                                     "its own scale.")
                          .arg(series[series.size() - 2].unit, series.back().unit,
                               QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"))));
        note->show();
    }
    // Readings may come far faster than a screen shows them: draw at most every RefreshMs.
    if (isVisible() && !m_refresh->isActive())
        m_refresh->start(std::max<qint64>(0, RefreshMs - (m_clock.monotonicMs() - m_lastRefreshMs)));
}

void TrendWindow::followSpan()
{
    // Minutes become milliseconds; the "All of the run" item passes 0.
    m_view.follow(qint64(span->currentData().toInt()) * 60000);
    plot->update();
}

// A range that is no range (low not below high) leaves the values' own.
void TrendWindow::applyRange()
{
    // The fixed range is recorded with the current series' unit. When the box is unchecked, or the
    // view refuses the range, the view goes back to the automatic range.
    const trend::Series *series = m_trend.current();
    if (!fixedRange->isChecked()
        || !m_view.setFixedRange(rangeLow->value(), rangeHigh->value(), series ? series->unit : QString()))
        m_view.setAutomaticRange();
    plot->update();
}

void TrendWindow::refresh()
{
    // Stamped first, so addReading measures the next wait from here.
    m_lastRefreshMs = m_clock.monotonicMs();
    const QString value = m_trend.lastValue().trimmed(), unit = m_trend.lastUnit();
    // Shows "-" before any reading. The unit follows the value after a space only when there is a
    // unit.
    lastReading->setText(m_trend.count() == 0 ? QStringLiteral("-")
                                              : (unit.isEmpty() ? value : value + u' ' + unit));
    plot->update();
}

void TrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refreshed on every show, because a hidden window skips the timed refresh.
    refresh();
}

void TrendWindow::showBeside(QWidget *beside)
{
    // Placed only on the first call that has a window to sit beside; later calls just show, raise
    // and activate it.
    if (!m_placed && beside) {
        refresh(); // its size is the size of what it shows
        // To the right of the main window, narrower if the screen leaves less room there.
        const QRect frame = beside->frameGeometry();
        // The other window's frame decoration sizes are used for this window's frame as well.
        const int frameWidth = frame.width() - beside->width(), frameHeight = frame.height() - beside->height();
        QSize size = sizeHint();
        QPoint at(frame.right() + 1, frame.top());
        if (const QScreen *screen = beside->screen()) {
            const QRect room = screen->availableGeometry();
            const int roomRight = room.right() - frame.right() - frameWidth;
            // The width shrinks to the room on the right only if that room still holds the minimum
            // size; otherwise the width is kept and the clamp below moves the window left. With
            // free space 0 to 1919, a frame right edge at 1299 and frameWidth 2, roomRight is 618,
            // so a 700-wide hint becomes 618, and lastLeft 1300 keeps x at 1300.
            if (roomRight >= minimumSizeHint().width())
                size.setWidth(std::min(size.width(), roomRight));
            size.setHeight(std::min(size.height(), room.height() - frameHeight));
            const int lastLeft = room.right() + 1 - size.width() - frameWidth;
            const int lastTop = room.bottom() + 1 - size.height() - frameHeight;
            // The max keeps the clamp's bounds in order when the window is wider or taller than
            // the screen; it then starts at the screen's left or top.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), lastLeft)));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), lastTop)));
        }
        resize(size);
        move(at);
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void TrendWindow::savePicture()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save as PNG");
    request.nameFilters = {QStringLiteral("PNG image (*.png)")};
    request.proposedName =
        QDateTime::currentDateTime().toString(QStringLiteral("'trend-'yyyy-MM-dd-HHmm'.png'"));
    const std::optional<QString> path = m_ui.fileDialog(this, request);
    if (!path)
        return;
    // Refreshed first, so the picture holds the newest reading rather than one still waiting for
    // the alarm.
    refresh();
    const QImage image = m_picture->grab().toImage();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(*path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        QImageWriter writer(&file, "png");
        if (!writer.write(image))
            reason = writer.errorString();
        else if (!file.commit())
            reason = file.errorString();
    }
    // The message gives the path and the error of whichever step failed.
    if (!reason.isEmpty())
        m_ui.messageBox(this, QStringLiteral("The picture was not saved.\n%1: %2").arg(*path, reason),
                        QStringLiteral("Trend"), MessageIcon::Warning, MessageButtons::Ok);
}
