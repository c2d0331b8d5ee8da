/*
 * Handles the main window's start-up and exit. Form_Load places the window from the stored
 * position, primes the dialogs with the stored options, sets the port and labels the sheet.
 * applyOuterSizeReset runs after the window is shown and sets the reset size once the frame is
 * known, waiting for the first expose through eventFilter when it has to. The window's unload and
 * the End menu both lead to exitProgram, which stores position, port and minimized state, flushes
 * the options, and only then emits ending and calls endProgram.
 */
#include "app/StartupExit.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "options/core/OptionStore.h"
#include "platform/core/TextForms.h"
#include "platform/core/SerialComm.h"
#include "platform/Twips.h"
#include "sheet/SheetGrid.h"

#include <QComboBox>
#include <algorithm>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

namespace {
// The reset outer size includes the frame. Data columns are 600 twips wide and the guard row and
// column are 1 twip, so the guard exists but can barely be seen.
constexpr int ResetOuterWidthTwips = 9390;
constexpr int ResetOuterHeightTwips = 7200;
constexpr int DataColWidthTwips = 600;
constexpr int GuardSizeTwips = 1;

// Wayland does not tell a program where its windows are.
bool positionIsReported()
{
    // Where the position is not reported, exitProgram writes back the texts read at load.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Whether enough of a window at this place shows on some screen to be grabbed. In 64 bits: a
// place near the end of int's range would wrap in a QRect.
bool isOnSomeScreen(QPoint place, QSize size)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        // Example: an 800x600 window at (1900, 100) on a 1920x1080 screen at (0, 0) gives a shown
        // width of min(2700, 1920) - max(1900, 0) = 20. That is under 40, so this screen does not
        // count.
        const qint64 shownWidth = std::min<qint64>(qint64(place.x()) + size.width(), qint64(g.x()) + g.width())
                                  - std::max<qint64>(place.x(), g.x());
        const qint64 shownHeight = std::min<qint64>(qint64(place.y()) + size.height(), qint64(g.y()) + g.height())
                                   - std::max<qint64>(place.y(), g.y());
        if (shownWidth >= 40 && shownHeight >= 20)
            return true;
    }
    return false;
}
} // namespace

StartupExit::StartupExit(Context &context, std::function<void()> endProgram)
    : m_context(context), m_form(context.forms.form1()), m_endProgram(std::move(endProgram))
{
    connect(&m_form, &Form1::Resize, this, &StartupExit::Form_Resize);
    connect(&m_form, &Form1::Unload, this, &StartupExit::Form_Unload);
    connect(m_form.mnuEnd, &QAction::triggered, this, &StartupExit::mnuEnd_Click);
    connect(m_form.mnuVersion, &QAction::triggered, this, &StartupExit::mnuVersion_Click);
    context.forms.whenCreated(this, [this](Form5 &about) {
        connect(about.Command1, &QPushButton::clicked, this, &StartupExit::Form5_Command1_Click);
    });
}

void StartupExit::Form_Load()
{
    OptionStore &options = m_context.options;
    Forms &forms = m_context.forms;

    m_storedTop = options.read(Option::TOP);
    // The stored text is kept as read for exitProgram. A text that does not parse gives 0.
    const float top = float(textforms::parseNumber(m_storedTop).value_or(0));
    m_storedLeft = options.read(Option::LEFT);
    const float left = float(textforms::parseNumber(m_storedLeft).value_or(0));
    const std::optional<int> x = twips::toPixelsInRange(left), y = twips::toPixelsInRange(top);
    QPoint position = x && y ? QPoint(*x, *y) : QPoint(0, 0);
    // A position that is out of pixel range or shows on no screen falls back to the top left
    // corner.
    if (!isOnSomeScreen(position, m_form.size()))
        position = QPoint(0, 0);
    m_form.move(position);

    // The dialogs are made at their first use, after the first paint; they take the options as read now.
    const QString settings = options.read(Option::Bourate), port = options.read(Option::Comport);
    forms.whenCreated(this, [settings, port](Form2 &dialog) {
        dialog.cmbBorate->setCurrentText(settings);
        dialog.cmbCom->setCurrentText(port);
    });
    forms.whenCreated(this, [count = options.read(Option::Kaigyo), longitudinal = options.readTruth(Option::Tate),
                             lateral = options.readTruth(Option::Yoko)](Form4 &dialog) {
        dialog.Text1->setText(count);
        dialog.Option1->setChecked(longitudinal);
        dialog.Option2->setChecked(lateral);
    });
    forms.whenCreated(this, [period = options.readTruth(Option::dperiod),
                             comma = options.readTruth(Option::dcomma)](Form3 &dialog) {
        dialog.Option1->setChecked(period);
        dialog.Option2->setChecked(comma);
    });
    m_form.FrmMin->setText(options.read(Option::FormMin));

    // A window stored as minimized starts at 0,0 and is marked for the reset size, which
    // applyOuterSizeReset places after the window is shown.
    if (m_form.FrmMin->text() == QLatin1String("1")) {
        m_form.move(0, 0);
        m_outerSizeReset = true;
    }

    // Both texts were checked when read, so the port takes them.
    m_form.Comm1->setSettings(settings);
    m_form.Comm1->setCommPort(port);

    labelSheet();
}

void StartupExit::labelSheet()
{
    SheetGrid &grid = *m_form.MSFlexGrid1;
    sheet::SheetCells &cells = grid.cells();
    // Hidden, the sheet takes its 500 labels at once when shown instead of measuring its headers at each.
    grid.setVisible(false);
    // Row labels go in column 0 and column labels in row 0; row 3, for example, gets H followed by
    // labelNumber(3). The cursor is moved for each label because setText writes to the cell it
    // stands on.
    for (int row = 1; row <= sheet::LastDataRow; ++row) {
        cells.setCol(0);
        cells.setRow(row);
        cells.setText(QLatin1Char('H') + textforms::labelNumber(row));
    }
    grid.setRowHeight(sheet::GuardRow, GuardSizeTwips);
    for (int col = 1; col <= sheet::LastDataCol; ++col) {
        cells.setCol(col);
        cells.setRow(0);
        cells.setText(QLatin1Char('V') + textforms::labelNumber(col));
        grid.setColWidth(col, DataColWidthTwips);
    }
    grid.setColWidth(sheet::GuardCol, GuardSizeTwips);
    // This leaves the cursor on the first data cell.
    cells.setRow(1);
    cells.setCol(1);
    grid.setVisible(true);
}

void StartupExit::applyOuterSizeReset()
{
    if (!m_outerSizeReset)
        return;
    // A window manager frames the window before it is first exposed; the frame's margins are known
    // only then, and a client area put at 0,0 earlier would hide the title bar above the screen.
    QWindow *window = m_form.windowHandle();
    // If the window is not yet exposed, the event filter places it at the first expose. A window
    // with no native handle is placed with no margins.
    if (window && !window->isExposed()) {
        window->installEventFilter(this);
        return;
    }
    placeResetFrame(window ? window->frameMargins() : QMargins());
}

void StartupExit::placeResetFrame(const QMargins &frame)
{
    // The flag is cleared first, so the reset happens only once, whichever path calls this.
    m_outerSizeReset = false;
    const QRect outer(0, 0, twips::toPixels(ResetOuterWidthTwips), twips::toPixels(ResetOuterHeightTwips));
    m_form.setGeometry(outer.marginsRemoved(frame));
}

bool StartupExit::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *window = m_form.windowHandle();
    if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        // The filter removes itself at the first expose, and the event still goes on to the base
        // class.
        window->removeEventFilter(this);
        placeResetFrame(window->frameMargins());
    }
    return QObject::eventFilter(watched, event);
}

void StartupExit::Form_Resize()
{
    // The state is kept as 1 or 0 in FrmMin, which exitProgram stores and the next Form_Load
    // reads.
    m_form.FrmMin->setText(m_form.isMinimized() ? QStringLiteral("1") : QStringLiteral("0"));
}

void StartupExit::Form_Unload()
{
    exitProgram();
}

void StartupExit::mnuEnd_Click()
{
    exitProgram();
}

void StartupExit::exitProgram()
{
    OptionStore &options = m_context.options;
    Forms &forms = m_context.forms;
    const QPoint position = m_form.pos();
    // The position is stored in twips.
    options.write(Option::TOP, positionIsReported() ? textforms::singleText(float(twips::fromPixels(position.y())))
                                                    : m_storedTop);
    options.write(Option::LEFT, positionIsReported()
                                    ? textforms::singleText(float(twips::fromPixels(position.x())))
                                    : m_storedLeft);
    options.write(Option::Bourate, forms.form2().cmbBorate->currentText());
    options.write(Option::Comport, forms.form2().cmbCom->currentText());
    options.write(Option::FormMin, m_form.FrmMin->text());
    // The options are flushed before ending is emitted and before endProgram, which is always
    // called last.
    options.flush();
    emit ending();
    m_endProgram();
}

void StartupExit::mnuVersion_Click()
{
    Form5 &about = m_context.forms.form5();
    about.show();
    // Raising and activating brings an About box that is already open to the front.
    about.raise();
    about.activateWindow();
}

void StartupExit::Form5_Command1_Click()
{
    m_context.forms.form5().hide();
}
