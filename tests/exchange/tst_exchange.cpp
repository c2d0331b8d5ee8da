/*
 * Exercises the sheet program's exchange commands (copy, cut, paste, save, new and open) through a
 * scripted TestProgram that answers file dialogs and message boxes from queues and records the
 * clipboard, messages, dialog requests and busy changes. Each test gets a fresh program and
 * temporary folder from init, fills cells by moving the cursor, triggers a menu action, then
 * compares cells, selection, fields, recorded dialogs and the progress bar's valueChanged history.
 * The helpers build expected file text, spy on paints, and run threads that feed a FIFO or notice
 * when the test thread sleeps waiting for a FIFO's other end. The files involved hold 400 rows of
 * 100 data cells, each cell followed by a comma.
 */
#include "support/TestProgram.h"

#include "exchange/SheetCommand.h"
#include "exchange/SheetFile.h"
#include "forms/Form1.h"
#include "sheet/SheetGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// One cell to fill, addressed as the sheet's row and column, with its text.
struct Cell {
    int row, col;
    QString text;
};
using Cells = QList<Cell>;

QString commas(int count)
{
    return QStringLiteral(",").repeated(count);
}

// A saved row with all 100 cells empty: one comma after each cell, then CRLF.
const QString EmptyRowLine = commas(100) + QStringLiteral("\r\n");

// Returns a marker instead of an empty array when the file cannot be opened, so a missing file
// never compares equal to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// What the operator sees of the bar: it rises from first to last, never back, then returns to 0.
void verifyBarClimbed(const QSignalSpy &bar, int first, int last)
{
    // At least one climbing value and the closing 0 are needed for the checks below to mean
    // anything.
    QVERIFY(bar.size() >= 2);
    QCOMPARE(bar.first().at(0).toInt(), first);
    // Checks every value but the last, which is the drop back to 0; for example 3, 3, 4, 0 passes
    // while 3, 4, 3, 0 fails at index 2.
    for (qsizetype i = 1; i + 1 < bar.size(); ++i)
        QVERIFY2(bar.at(i).at(0).toInt() >= bar.at(i - 1).at(0).toInt(), qPrintable(QString::number(i)));
    // The value just before the reset is the highest one reached.
    QCOMPARE(bar.at(bar.size() - 2).at(0).toInt(), last);
    QCOMPARE(bar.last().at(0).toInt(), 0);
}

// QVERIFY returns from this helper only, so a failed open stops the caller's test only through
// QTest's failure state.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Calls seen at every paint of a widget.
class PaintWatch : public QObject {
public:
    // The callback runs on the watched widget's thread at each paint, before the paint itself is
    // done.
    PaintWatch(QWidget *widget, std::function<void()> seen) : m_seen(std::move(seen)) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_seen();
        // Returning false lets the paint go on, so watching never changes what is drawn.
        return false;
    }

private:
    std::function<void()> m_seen;
};

// A column-major text that fills every data cell with "a".
const QByteArray WholeSheet = (QByteArray("a,").repeated(400) + "\r\n").repeated(100);

// Writes a whole sheet into a FIFO if a reader opens it within a second, as
// another program might; without a reader it gives up.
class FifoFeeder {
public:
    // The writer runs on its own thread because a blocking write into a FIFO would otherwise stall
    // the test thread that must run the reading command.
    explicit FifoFeeder(const QString &fifo)
        : m_thread([path = QFile::encodeName(fifo)] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
              int fd = -1;
              // A nonblocking write-only open of a FIFO fails while no reader has it open, so this
              // retries every 5 ms instead of sleeping in open past the one-second limit.
              while ((fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK)) < 0
                     && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              if (fd < 0)
                  return;
              ::fcntl(fd, F_SETFL, 0);
              // A write may take only part of the buffer; the loop carries on from the byte count
              // returned until all of WholeSheet is sent.
              for (qsizetype done = 0; done < WholeSheet.size();) {
                  const ssize_t n = ::write(fd, WholeSheet.constData() + done, size_t(WholeSheet.size() - done));
                  if (n <= 0)
                      break; // the reader went away
                  done += n;
              }
              ::close(fd);
          })
    {
        // With SIGPIPE ignored, a write after the reader closes returns an error and ends the
        // loop, instead of killing the test process.
        std::signal(SIGPIPE, SIG_IGN);
    }
    // Joining here means the feeder must outlive the command that reads from it, which is why the
    // tests scope it around the trigger.
    ~FifoFeeder() { m_thread.join(); }

private:
    std::thread m_thread;
};

// Watches the thread that makes it: should that thread sleep in the open of
// the FIFO, waiting for its other end (what the kernel names wait_for_partner),
// the watch opens that end to let it go, and remembers that it had to.
class FifoWaitWatch {
public:
    // The init-captures run on the constructing thread, so gettid names that thread and the
    // watcher polls its wait channel, not its own.
    explicit FifoWaitWatch(const QString &fifo)
        : m_thread([this, wchan = QStringLiteral("/proc/self/task/%1/wchan").arg(::gettid()).toStdString(),
                    path = QFile::encodeName(fifo)] {
              while (!m_done) {
                  // Zero-filled and read with one byte to spare, so the buffer stays a terminated
                  // string even when the open or read fails.
                  char where[64] = {};
                  const int fd = ::open(wchan.c_str(), O_RDONLY | O_CLOEXEC);
                  if (fd >= 0) {
                      [[maybe_unused]] const ssize_t n = ::read(fd, where, sizeof where - 1);
                      ::close(fd);
                  }
                  where[std::strcspn(where, "\n")] = 0;
                  if (std::strcmp(where, "wait_for_partner") == 0) {
                      // Opening read-write with O_NONBLOCK holds both ends of the FIFO on Linux
                      // without waiting, which completes the watched thread's blocked open.
                      m_held = true;
                      // Both ends at once, never waiting itself.
                      m_otherEnd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                      return;
                  }
                  // Polls every millisecond until the destructor sets m_done, so a command that
                  // never blocks leaves held false.
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    // Order matters: m_done stops the loop, the join ensures m_otherEnd is no longer written, and
    // only then is it closed.
    ~FifoWaitWatch()
    {
        m_done = true;
        m_thread.join();
        if (m_otherEnd >= 0)
            ::close(m_otherEnd);
    }
    bool held() const { return m_held; }

private:
    // Atomics because the watcher thread and the constructing thread read and write them
    // concurrently.
    std::atomic<bool> m_done{false}, m_held{false};
    int m_otherEnd = -1;
    // Declared last so the thread starts only after the flags and m_otherEnd it uses are
    // initialised.
    std::thread m_thread;
};
} // namespace

// Each test slot runs between init and cleanup; _data slots supply the rows QFETCH reads in the
// slot of the same name.
class TestExchange : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copyAndCut_data();
    void copyAndCut();
    void ctrlCInTheFieldsCopiesTheRange_data();
    void ctrlCInTheFieldsCopiesTheRange();
    void pasteShowsCurrentCell();
    void pasteHoldsBarAtItsEnd();
    void heldBarIsDrawnAsItLooks();
    void save();
    void cancelledSaveWritesNothing();
    void saveRemembersItsFolder_data();
    void saveRemembersItsFolder();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void newThenOpenRoundTrip();
    void newAnswers_data();
    void newAnswers();
    void newEmptiesTheDataFieldOnAGuardCell_data();
    void newEmptiesTheDataFieldOnAGuardCell();
    void openFiles_data();
    void openFiles();
    void openRefusesSpecialAndHugeFiles_data();
    void openRefusesSpecialAndHugeFiles();
    void specialFileWithoutItsOtherEndNeverWaits_data();
    void specialFileWithoutItsOtherEndNeverWaits();
    void saveInPlaceInAFolderNotWritable();

private:
    void fill(const Cells &cells);
    void setCursor(int row, int col);
    // Every data cell with a text, as "row,col=text".
    QStringList dataCells();
    void verifyScreenRestored();
    QString path(const QString &name) const { return m_folder->filePath(name); }

    // Recreated for every test, so queued answers and recorded messages never carry over from one
    // test to the next.
    std::unique_ptr<TestProgram> t;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Points into t's program, so it is valid only between init and cleanup.
    Form1 *form = nullptr;
};

// The program is started before the form is taken from it, and the temporary folder is made fresh,
// so paths from earlier tests never exist.
void TestExchange::init()
{
    t = std::make_unique<TestProgram>();
    t->start();
    form = &t->form1();
    m_folder = std::make_unique<QTemporaryDir>();
}

// The program is dropped first, while the folder it may have written into still exists.
void TestExchange::cleanup()
{
    t.reset();
    m_folder.reset();
}

// Each cell is written through the cursor, so the cursor ends on the last cell given; tests move
// it afterwards with setCursor.
void TestExchange::fill(const Cells &cells)
{
    for (const Cell &cell : cells) {
        setCursor(cell.row, cell.col);
        t->cells().setText(cell.text);
    }
}

void TestExchange::setCursor(int row, int col)
{
    t->cells().setRow(row);
    t->cells().setCol(col);
}

// Rows 1 to 400 and columns 1 to 100 only, so row 0, row 401 and column 101 are outside the list;
// the order is row by row, matching the expected lists.
QStringList TestExchange::dataCells()
{
    QStringList result;
    for (int row = 1; row <= 400; ++row)
        for (int col = 1; col <= 100; ++col)
            if (!t->cells().cell(row, col).isEmpty())
                result << QStringLiteral("%1,%2=%3").arg(row).arg(col).arg(t->cells().cell(row, col));
    return result;
}

// Checks what every finished bulk command must leave behind: no busy nesting left, a busy phase
// that did begin, the grid shown, and the bar back to 0 with updates on, no text and its default
// format.
void TestExchange::verifyScreenRestored()
{
    QCOMPARE(t->ui.busyDepth, 0);
    QCOMPARE(t->ui.busyChanges.value(0), true);
    QVERIFY(!form->MSFlexGrid1->isHidden());
    QCOMPARE(form->ProgressBar1->value(), 0);
    QVERIFY(form->ProgressBar1->updatesEnabled());
    QVERIFY(!form->ProgressBar1->isTextVisible());
    QCOMPARE(form->ProgressBar1->format(), QStringLiteral("%p%"));
}

void TestExchange::copyAndCut_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("copy") << false;
    QTest::newRow("cut") << true;
}

// Copy and Cut share one range and differ only in whether the range's cells are emptied and where
// the cursor ends.
void TestExchange::copyAndCut()
{
    QFETCH(bool, cut);
    fill({{3, 2, "1.5"}, {3, 3, "2"}, {3, 4, "3.25"}, {4, 2, "4"}, {4, 4, "6"}, {5, 2, "below"}});
    // The range is given from its bottom-right corner; the selection checked below shows it stored
    // as {3, 2, 4, 4}.
    t->cells().select(4, 4, 3, 2);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->MSFlexGrid1->setFocus();
    QSignalSpy bar(form->ProgressBar1, &QProgressBar::valueChanged);

    (cut ? form->mnuCut : form->mnuCopy)->trigger();

    // Cells are joined by tabs and rows end in CRLF; the empty cell (4,3) shows as two tabs side
    // by side.
    QCOMPARE(t->ui.clipboard, QStringLiteral("1.5\t2\t3.25\r\n4\t\t6\r\n"));
    QCOMPARE(dataCells(), (cut ? QStringList{"5,2=below"}
                               : QStringList{"3,2=1.5", "3,3=2", "3,4=3.25", "4,2=4", "4,4=6", "5,2=below"}));
    // Cut leaves the cursor on the range's first cell; Copy keeps the selection and its current cell.
    QCOMPARE(form->Text1->text(), cut ? QString() : QStringLiteral("6"));
    // Cut collapses the selection onto the range's first cell, which is now empty, so the data
    // field shows nothing.
    QCOMPARE(t->cells().selection(), cut ? (sheet::CellRect{3, 2, 3, 2}) : (sheet::CellRect{3, 2, 4, 4}));
    QCOMPARE(t->cells().row(), cut ? 3 : 4);
    QCOMPARE(t->cells().col(), cut ? 2 : 4);
    // The bar's first and last values here, 3 and 4, are the same as the range's rows.
    verifyBarClimbed(bar, 3, 4);
    verifyScreenRestored();
    QCOMPARE(form->focusWidget(), form->MSFlexGrid1);
}

void TestExchange::ctrlCInTheFieldsCopiesTheRange_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("Data") << 1;
    QTest::newRow("Unit") << 2;
    QTest::newRow("counter") << 3;
}

// The field's own copy would go to the desktop's clipboard; the menu's Copy puts the sheet's range on the desk's.
void TestExchange::ctrlCInTheFieldsCopiesTheRange()
{
    // Rows 1, 2 and 3 pick Text1, Text2 and Text3 below.
    QFETCH(int, field);
    fill({{2, 2, "1.5"}, {2, 3, "2"}});
    t->cells().select(2, 2, 2, 3);
    QLineEdit *box = field == 1 ? form->Text1 : field == 2 ? form->Text2 : form->Text3;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    box->setFocus();
    // Giving the field a selection of its own checks that Ctrl+C still copies the sheet's range
    // rather than that text.
    box->selectAll();

    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(t->ui.clipboard, QStringLiteral("1.5\t2\r\n"));
}

// Paste begins at the cursor and spreads right, yet the data field must then show the cursor
// cell's new text, not what it held before.
void TestExchange::pasteShowsCurrentCell()
{
    setCursor(5, 2);
    form->Text1->setText(QStringLiteral("stale"));
    form->Text2->setText(QStringLiteral("V"));
    t->ui.clipboard = QStringLiteral("1.5\t2\r\n");

    form->mnuPaste->trigger();

    QCOMPARE(dataCells(), (QStringList{"5,2=1.5", "5,3=2"}));
    // Two cells are pasted, but the selection stays on the cursor cell alone.
    QCOMPARE(t->cells().selection(), (sheet::CellRect{5, 2, 5, 2}));
    QCOMPARE(form->Text1->text(), QStringLiteral("1.5"));
    // The unit field is left as the user typed it.
    QCOMPARE(form->Text2->text(), QStringLiteral("V"));
    verifyScreenRestored();
}

// 41,000 separators would take the bar to 410: it stays at its end and the paste goes on.
void TestExchange::pasteHoldsBarAtItsEnd()
{
    // The pasted text is 40,999 tabs followed by one word.
    setCursor(1, 1);
    t->ui.clipboard = QStringLiteral("\t").repeated(40999) + QStringLiteral("last");
    QSignalSpy bar(form->ProgressBar1, &QProgressBar::valueChanged);

    form->mnuPaste->trigger();

    // The word after the last separator still lands in its cell, column 101, beyond the columns
    // dataCells scans.
    QCOMPARE(t->cells().cell(1, 101), QStringLiteral("last"));
    // The bar's highest value, 405, is where it is held once the separators would take it further.
    verifyBarClimbed(bar, 1, 405);
    verifyScreenRestored();
}

// Between its frames the bar is held in a look of its own; whenever it is
// drawn, in a frame or at the command's end, it looks as the window has it.
void TestExchange::heldBarIsDrawnAsItLooks()
{
    // Records the value, text visibility and format at each actual paint, which can differ from
    // the values the bar reports through signals.
    QProgressBar *bar = form->ProgressBar1;
    struct Drawn {
        int value;
        bool textVisible;
        QString format;
    };
    QList<Drawn> drawn;
    PaintWatch watch(bar, [&] { drawn.append({bar->value(), bar->isTextVisible(), bar->format()}); });
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    {
        // The bulk command's scope ends at the closing brace, which is where the bar is expected
        // to return to 0.
        BulkCommand bulk(*form, t->ui);
        const exchange::ProgressReport progress = bulk.progress();
        progress(1);
        QTest::qWait(100); // past a frame
        progress(2);
        progress(3);
    }
    // Painting happens later in the event loop, so this waits until a paint showing 0 has arrived.
    QTRY_VERIFY(!drawn.isEmpty() && drawn.last().value == 0);
    QList<int> drawnValues;
    for (const Drawn &paint : drawn) {
        QVERIFY(!paint.textVisible);
        QCOMPARE(paint.format, QStringLiteral("%p%"));
        drawnValues << paint.value;
    }
    // Only 2, current at the frame after the 100 ms wait, and the final 0 are painted; 1 and 3 are
    // never drawn.
    QCOMPARE(drawnValues, (QList<int>{2, 0}));
    // Four value changes, 1, 2, 3 and the reset to 0, even though only two of them were painted.
    QCOMPARE(values.size(), 4);
    verifyScreenRestored();
}

void TestExchange::save()
{
    // The cells test quoting of a comma, UTF-8 text in the last column, and a guard cell in row
    // 401 that must not be written.
    fill({{1, 1, "1.5"}, {1, 2, "2"}, {2, 1, "1,5"}, {3, 100, "日本"}, {401, 1, "guard"}});
    setCursor(3, 100);
    form->Text1->setText(QStringLiteral("日本"));
    form->Text2->setText(QStringLiteral("V"));
    t->ui.fileAnswers.push_back(path("sheet.txt"));
    QSignalSpy bar(form->ProgressBar1, &QProgressBar::valueChanged);

    form->mnuSave->trigger();

    // Three written rows then 397 empty ones make 400 lines; "1,5" is quoted because it holds the
    // separator.
    const QString expected = QStringLiteral("1.5,2,") + commas(98) + QStringLiteral("\r\n\"1,5\",") + commas(99)
                             + QStringLiteral("\r\n") + commas(99) + QStringLiteral("日本,\r\n")
                             + EmptyRowLine.repeated(397);
    QCOMPARE(fileBytes(path("sheet.txt")), expected.toUtf8());
    QCOMPARE(t->ui.fileRequests.size(), 1);
    const FileDialogRequest &request = t->ui.fileRequests.first();
    QCOMPARE(request.mode, FileDialogRequest::Mode::Save);
    QCOMPARE(request.nameFilters, (QStringList{"All files - すべてのファイル (*.*)", "Text files - テキスト ファイル (*.txt)"}));
    QCOMPARE(request.selectedFilter, 1);
    QVERIFY(t->ui.messages.isEmpty());
    QCOMPARE(t->cells().selection(), (sheet::CellRect{3, 100, 3, 100}));
    QCOMPARE(form->Text1->text(), QStringLiteral("日本"));
    QCOMPARE(form->Text2->text(), QStringLiteral("V"));
    // One step per saved row, from 1 up to 400.
    verifyBarClimbed(bar, 1, 400);
    verifyScreenRestored();
}

// A first save gives a file to compare against; the second, cancelled in its dialog, must leave it
// byte for byte as it was.
void TestExchange::cancelledSaveWritesNothing()
{
    fill({{1, 1, "first"}});
    t->ui.fileAnswers.push_back(path("sheet.txt"));
    form->mnuSave->trigger();
    const QByteArray saved = fileBytes(path("sheet.txt"));
    fill({{1, 1, "second"}});
    // Cleared so that only busy changes from the cancelled save are seen below.
    t->ui.busyChanges.clear();

    // An empty answer stands for the dialog being cancelled.
    t->ui.fileAnswers.push_back(std::nullopt);
    form->mnuSave->trigger();

    QCOMPARE(fileBytes(path("sheet.txt")), saved);
    QVERIFY(t->ui.messages.isEmpty());
    // A cancelled dialog means the command never went busy at all.
    QVERIFY(t->ui.busyChanges.isEmpty());
}

void TestExchange::saveRemembersItsFolder_data()
{
    QTest::addColumn<bool>("throughNew");
    QTest::newRow("Save") << false;
    QTest::newRow("New with its save") << true;
}

// Runs the same checks through Save and through New's offer to save, so both paths must share one
// remembered folder.
void TestExchange::saveRemembersItsFolder()
{
    QFETCH(bool, throughNew);
    QAction *command = throughNew ? form->mnuNwe : form->mnuSave;
    // New first asks whether to save, so a Yes is queued before the file answer.
    const auto save = [&](const QString &file) {
        if (throughNew)
            t->ui.messageAnswers.push_back(MessageAnswer::Yes);
        t->ui.fileAnswers.push_back(file);
        command->trigger();
    };
    QVERIFY(QDir(path(QString())).mkdir(QStringLiteral("run")));
    save(path(QStringLiteral("run/first.txt")));
    QCOMPARE(t->ui.fileRequests.size(), 1);
    const FileDialogRequest first = t->ui.fileRequests.last();
    // The first dialog gets an empty folder because nothing has been saved yet.
    QCOMPARE(first.folder, QString()); // nothing saved yet: where the dialog opened last
    // The proposed name is "readings-" followed by four digits, two, two and four more, then
    // ".txt".
    QVERIFY2(QRegularExpression(QStringLiteral("^readings-\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.txt$"))
                 .match(first.proposedName)
                 .hasMatch(),
             qPrintable(first.proposedName));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("run/first.txt"))));
    // The save is told in the status line; the caption stays the program's own.
    QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Saved first.txt."));
    QCOMPARE(form->windowTitle(), QStringLiteral("TALM-3"));

    // A failed save leaves the folder as it was.
    save(path(QStringLiteral("missing/second.txt")));
    // The save into a missing folder failed, so the next dialog still opens in "run".
    QCOMPARE(t->ui.fileRequests.last().folder, path(QStringLiteral("run")));
    // This save succeeds in the test folder itself, but its own dialog was asked before it, so it
    // still showed "run".
    save(path(QStringLiteral("third.txt")));
    QCOMPARE(t->ui.fileRequests.last().folder, path(QStringLiteral("run")));
    QCOMPARE(t->ui.fileRequests.size(), 3);
    // Open is no save: it neither proposes a name nor opens in the save folder.
    t->ui.fileAnswers.push_back(std::nullopt);
    form->mnuOpen->trigger();
    QCOMPARE(t->ui.fileRequests.last().folder, QString());
    QCOMPARE(t->ui.fileRequests.last().proposedName, QString());

    // Kept for the next run beside the options, which stay as they were.
    const QString settingsFolder = QFileInfo(t->settingsFile()).absolutePath();
    // After the third save, the remembered folder is the test folder, stored in talm.ini beside
    // the settings file.
    QCOMPARE(QSettings(settingsFolder + QStringLiteral("/talm.ini"), QSettings::IniFormat)
                 .value(QStringLiteral("Save/Folder"))
                 .toString(),
             m_folder->path());
    // No options were stored, so remembering the folder leaves the stored options empty.
    QCOMPARE(t->storedSettings(), (QMap<QString, QString>{}));
    // The status line tells of the last save for a few seconds only.
    QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Saved third.txt."));
    QCOMPARE(form->windowTitle(), QStringLiteral("TALM-3"));
    // Waits for the status message to clear, allowing 2 s beyond SavedMessageMs for timer and
    // event-loop delay.
    QTRY_COMPARE_WITH_TIMEOUT(form->statusBar()->currentMessage(), QString(), SavedMessageMs + 2000);
    QCOMPARE(form->windowTitle(), QStringLiteral("TALM-3"));
}

void TestExchange::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("throughNew");
    QTest::addColumn<QString>("target"); // a name in the test folder, or an absolute path
    QTest::addColumn<QString>("reason"); // the system's, after the path on the message's second line
    QTest::newRow("folder that does not exist") << false << "missing/sheet.txt" << "No such file or directory";
    QTest::newRow("read-only file") << false << "readonly.txt" << "The file is read-only.";
    QTest::newRow("full device") << false << "/dev/full" << "No space left on device";
    QTest::newRow("new, read-only file") << true << "readonly.txt" << "The file is read-only.";
    QTest::newRow("new, full device") << true << "/dev/full" << "No space left on device";
    // Written in place, a FIFO would hold the window until something reads it.
    QTest::newRow("FIFO") << false << "fifo" << "Not a regular file: a FIFO, socket, folder or device.";
    QTest::newRow("new, FIFO") << true << "fifo" << "Not a regular file: a FIFO, socket, folder or device.";
}

// Each failure must name the file and the system's reason, keep the sheet and fields unchanged,
// restore the screen, and leave Save usable afterwards.
void TestExchange::failedSaveKeepsOldFile()
{
    QFETCH(bool, throughNew);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const QString file = target.startsWith(u'/') ? target : path(target);
    // Only the read-only case has an old file whose content can be checked afterwards.
    const bool readOnly = target == QStringLiteral("readonly.txt");
    if (readOnly) {
        writeFile(file, "old");
        // Owner and group may read but nobody may write, so opening for writing is refused.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    // With a reader waiting, a write into the FIFO would not block: only a refusal keeps it empty.
    const bool fifo = target == QStringLiteral("fifo");
    // Opened nonblocking so the test thread does not wait for a writer; having a reader makes a
    // writer's open succeed, so only the program's own refusal keeps the FIFO empty.
    int fifoReader = -1;
    if (fifo) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        fifoReader = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fifoReader >= 0);
    }
    fill({{1, 1, "1.5"}, {400, 100, "9"}});
    setCursor(400, 100);
    form->Text1->setText(QStringLiteral("9"));
    form->Text2->setText(QStringLiteral("V"));
    if (throughNew)
        t->ui.messageAnswers.push_back(MessageAnswer::Yes);
    t->ui.fileAnswers.push_back(file);

    (throughNew ? form->mnuNwe : form->mnuSave)->trigger();

    // Through New, the first message is its save question and the error comes second.
    QCOMPARE(t->ui.messages.size(), throughNew ? 2 : 1);
    const ScriptedInteraction::Message &error = t->ui.messages.last();
    QCOMPARE(error.text.split(u'\n'), (QStringList{QStringLiteral("ファイルエラー"), file + ": " + reason}));
    QCOMPARE(error.title, QStringLiteral("エディタ"));
    QCOMPARE(error.icon, MessageIcon::Warning);
    QCOMPARE(error.buttons, MessageButtons::Ok);
    if (readOnly)
        QCOMPARE(fileBytes(file), QByteArray("old"));
    if (fifo) {
        char byte;
        QVERIFY(::read(fifoReader, &byte, 1) <= 0); // nothing written
        ::close(fifoReader);
    }
    // No file in a missing folder; the device is left a device, the FIFO a FIFO.
    QVERIFY(QFileInfo(file).isFile() == readOnly);
    // The failed save leaves every data cell, the selection and both fields as they were,
    // including after a failed New.
    QCOMPARE(dataCells(), (QStringList{"1,1=1.5", "400,100=9"}));
    QCOMPARE(t->cells().selection(), (sheet::CellRect{400, 100, 400, 100}));
    QCOMPARE(form->Text1->text(), QStringLiteral("9"));
    QCOMPARE(form->Text2->text(), QStringLiteral("V"));
    verifyScreenRestored();

    // A save to a plain file afterwards must succeed and add no message, so the failure left
    // nothing behind that blocks the next command.
    t->ui.fileAnswers.push_back(path("next.txt"));
    form->mnuSave->trigger();
    QVERIFY(fileBytes(path("next.txt")).startsWith("1.5,"));
    QCOMPARE(t->ui.messages.size(), throughNew ? 2 : 1);
}

// New with Yes saves and empties the sheet; Open of that same file must bring every data cell
// back.
void TestExchange::newThenOpenRoundTrip()
{
    const Cells texts{{1, 1, "1.5"},       {2, 1, "1,5"},         {1, 2, "say \"hi\""}, {5, 50, "two\r\nlines"},
                      {6, 50, "lf\nonly"}, {399, 99, "日本語"}, {8, 8, "   lead"},   {9, 9, "at cursor"}};
    fill(texts);
    // Row 0 and row 401 are outside the data cells, so New must keep them and dataCells never
    // lists them.
    fill({{0, 3, "V 3"}, {401, 1, "guard"}});
    setCursor(9, 9);
    form->Text2->setText(QStringLiteral("V"));
    form->Text3->setText(QStringLiteral("5"));
    form->Drow->setText(QStringLiteral("3"));
    // Taken before New, so the cells after Open can be compared with it.
    const QStringList filled = dataCells();
    t->ui.messageAnswers.push_back(MessageAnswer::Yes);
    t->ui.fileAnswers.push_back(path("sheet.txt"));

    form->mnuNwe->trigger();

    QCOMPARE(t->ui.messages.size(), 1);
    const ScriptedInteraction::Message &question = t->ui.messages.first();
    QCOMPARE(question.text.split(u'\n'), (QStringList{QStringLiteral("現在のファイルを保存しますか。"),
                                                      QStringLiteral("Save the sheet to a file before emptying it?")}));
    QCOMPARE(question.title, QStringLiteral("新規作成"));
    QCOMPARE(question.buttons, MessageButtons::YesNoCancel);
    QCOMPARE(question.icon, MessageIcon::None);
    QCOMPARE(t->ui.fileRequests.first().mode, FileDialogRequest::Mode::Save);
    // The file starts with cell (1,1) and then (2,1), so New's save writes column 1 down its rows
    // first, unlike Save's row-per-line file.
    QVERIFY(fileBytes(path("sheet.txt")).startsWith("1.5,\"1,5\",,,"));
    QVERIFY(dataCells().isEmpty());
    QCOMPARE(form->Text1->text(), QString());
    QCOMPARE(form->Text2->text(), QString());
    // Text3 and Drow are not data and keep their values across New.
    QCOMPARE(form->Text3->text(), QStringLiteral("5"));
    QCOMPARE(form->Drow->text(), QStringLiteral("3"));
    QCOMPARE(t->cells().cell(0, 3), QStringLiteral("V 3"));
    QCOMPARE(t->cells().cell(401, 1), QStringLiteral("guard"));
    QCOMPARE(t->cells().selection(), (sheet::CellRect{9, 9, 9, 9}));
    verifyScreenRestored();

    form->Text2->setText(QStringLiteral("V"));
    t->ui.fileAnswers.push_back(path("sheet.txt"));
    form->mnuOpen->trigger();

    QCOMPARE(t->ui.fileRequests.last().mode, FileDialogRequest::Mode::Open);
    QCOMPARE(t->ui.fileRequests.last().selectedFilter, 1);
    QCOMPARE(t->ui.messages.size(), 1);
    QStringList opened = filled;
    // Open drops blanks before an item, so "   lead" comes back as "lead"; the line breaks inside
    // cells come back whole.
    opened.replaceInStrings(QStringLiteral("=   lead"), QStringLiteral("=lead")); // blanks before an item are skipped
    QCOMPARE(dataCells(), opened);
    QCOMPARE(t->cells().selection(), (sheet::CellRect{9, 9, 9, 9}));
    QCOMPARE(form->Text1->text(), QStringLiteral("at cursor"));
    QCOMPARE(form->Text2->text(), QStringLiteral("V"));
}

void TestExchange::newAnswers_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("no") << MessageAnswer::No << true;
    QTest::newRow("cancel") << MessageAnswer::Cancel << false;
    QTest::newRow("yes, dialog cancelled") << MessageAnswer::Yes << false;
}

// Only No empties the sheet; Cancel, or Yes followed by a cancelled dialog, leaves it unchanged
// with no busy phase at all.
void TestExchange::newAnswers()
{
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, emptied);
    fill({{1, 1, "1.5"}, {400, 100, "9"}});
    setCursor(400, 100);
    form->Text1->setText(QStringLiteral("9"));
    form->Text2->setText(QStringLiteral("V"));
    t->ui.messageAnswers.push_back(answer);
    t->ui.fileAnswers.push_back(std::nullopt);

    form->mnuNwe->trigger();

    QCOMPARE(t->ui.messages.size(), 1);
    // Only Yes leads on to the save dialog; No and Cancel never open it.
    QCOMPARE(t->ui.fileRequests.size(), answer == MessageAnswer::Yes ? 1 : 0);
    QCOMPARE(dataCells(), (emptied ? QStringList() : QStringList{"1,1=1.5", "400,100=9"}));
    QCOMPARE(form->Text1->text(), emptied ? QString() : QStringLiteral("9"));
    QCOMPARE(form->Text2->text(), emptied ? QString() : QStringLiteral("V"));
    QCOMPARE(t->cells().selection(), (sheet::CellRect{400, 100, 400, 100}));
    // Emptying is the only busy phase here, so busyChanges is either one busy-then-idle pair or
    // nothing.
    QCOMPARE(t->ui.busyChanges, (emptied ? QList<bool>{true, false} : QList<bool>{}));
}

void TestExchange::newEmptiesTheDataFieldOnAGuardCell_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("no") << MessageAnswer::No;
    QTest::newRow("yes") << MessageAnswer::Yes;
}

// With the cursor on a guard cell, which New keeps, the data field must still be emptied by either
// answer.
void TestExchange::newEmptiesTheDataFieldOnAGuardCell()
{
    QFETCH(MessageAnswer, answer);
    fill({{1, 1, "1.5"}, {401, 3, "guard"}});
    setCursor(401, 3);
    form->Text1->setText(QStringLiteral("guard"));
    t->ui.messageAnswers.push_back(answer);
    t->ui.fileAnswers.push_back(path("sheet.txt"));

    form->mnuNwe->trigger();

    QVERIFY(dataCells().isEmpty());
    // The cursor cell still holds "guard", but the field shows empty.
    QCOMPARE(form->Text1->text(), QString());
    QCOMPARE(t->cells().cell(401, 3), QStringLiteral("guard"));
    QCOMPARE(t->cells().selection(), (sheet::CellRect{401, 3, 401, 3}));
}

void TestExchange::openFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // written to the chosen file unless null
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("loads");
    // One line per column of 400 cells; 100 such lines make a column-major sheet.
    const QByteArray columnLine = QByteArray("a,").repeated(400) + "\r\n";
    QTest::newRow("column-major file") << columnLine.repeated(100) << false << true;
    QTest::newRow("further lines") << columnLine.repeated(100) + "b,b,\r\n" << false << true;
    QTest::newRow("row-major file from Save") << (QByteArray("a,").repeated(100) + "\r\n").repeated(400) << false
                                              << true;
    // One column short of a whole sheet is refused.
    QTest::newRow("short file") << columnLine.repeated(99) << false << false;
    // A non-null empty array writes an empty file, unlike the null arrays below, which write none.
    QTest::newRow("empty file") << QByteArray("") << false << false;
    QTest::newRow("file that does not exist") << QByteArray() << false << false;
    QTest::newRow("dialog cancelled") << QByteArray() << true << false;
}

void TestExchange::openFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, cancelled);
    QFETCH(bool, loads);
    // Null content leaves sheet.txt missing, for the file-that-does-not-exist row.
    if (!content.isNull())
        writeFile(path("sheet.txt"), content);
    fill({{1, 1, "old"}, {101, 1, "old"}});
    setCursor(1, 1);
    form->Text1->setText(QStringLiteral("old"));
    t->ui.fileAnswers.push_back(cancelled ? std::nullopt : std::optional<QString>(path("sheet.txt")));

    form->mnuOpen->trigger();

    // A cancelled dialog is no failure and shows no message.
    const bool failed = !loads && !cancelled;
    QCOMPARE(t->ui.messages.size(), failed ? 1 : 0);
    if (failed) {
        const QString reason = content.isNull() ? QStringLiteral("No such file or directory")
                                                : QStringLiteral("The file does not hold a whole sheet.");
        QCOMPARE(t->ui.messages.first().text,
                 QStringLiteral("ファイルエラー\n") + path("sheet.txt") + QStringLiteral(": ") + reason);
    }
    // On success (1,1) comes from the file; otherwise the old text stays.
    QCOMPARE(t->cells().cell(1, 1), loads ? QStringLiteral("a") : QStringLiteral("old"));
    QCOMPARE(form->Text1->text(), t->cells().cell(1, 1));
    QCOMPARE(t->cells().selection(), (sheet::CellRect{1, 1, 1, 1}));
    if (!cancelled)
        verifyScreenRestored();
}

void TestExchange::openRefusesSpecialAndHugeFiles_data()
{
    QTest::addColumn<QString>("file"); // a name in the test folder, or an absolute path
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO with a writer") << "fifo" << "Not a regular file: a FIFO, socket, folder or device.";
    QTest::newRow("whole sheet and more than a sheet holds")
        << "huge.txt" << "The file is larger than a sheet holds.";
    // A device that never ends is refused by size, not as a special file.
    QTest::newRow("endless device") << "/dev/zero" << "The file is larger than a sheet holds.";
    // /dev/null gives no bytes at all, so it is refused as not holding a whole sheet.
    QTest::newRow("empty device") << "/dev/null" << "The file does not hold a whole sheet.";
}

void TestExchange::openRefusesSpecialAndHugeFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const QString chosen = file.startsWith(u'/') ? file : path(file);
    // MaxSheetFileBytes / 4 extra lines of four bytes each add about MaxSheetFileBytes bytes after
    // a whole sheet, so the file is larger than any sheet can be.
    if (file == "huge.txt")
        writeFile(chosen, WholeSheet + QByteArray("b,\r\n").repeated(MaxSheetFileBytes / 4));
    if (file == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0644), 0);
    fill({{1, 1, "old"}});
    setCursor(1, 1);
    t->ui.fileAnswers.push_back(chosen);
    {
        // The feeder's thread is joined at the closing brace, after Open has returned; if Open
        // never reads, it gives up after one second.
        std::optional<FifoFeeder> feeder;
        if (file == "fifo")
            feeder.emplace(chosen);
        form->mnuOpen->trigger();
    }
    QCOMPARE(t->ui.messages.size(), 1);
    QCOMPARE(t->ui.messages.first().text, QStringLiteral("ファイルエラー\n") + chosen + QStringLiteral(": ") + reason);
    QCOMPARE(dataCells(), QStringList{"1,1=old"});
    verifyScreenRestored();
}

void TestExchange::specialFileWithoutItsOtherEndNeverWaits_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("Open, FIFO without a writer") << "Open" << "fifo";
    QTest::newRow("Save, FIFO without a reader") << "Save" << "fifo";
    QTest::newRow("New's save, FIFO without a reader") << "New" << "fifo";
    QTest::newRow("Open, terminal hung up") << "Open" << "terminal";
    QTest::newRow("Save, terminal hung up") << "Save" << "terminal";
}

// Nothing is on the other end and nothing comes: the command must not wait
// for it, or the window would freeze for good.
void TestExchange::specialFileWithoutItsOtherEndNeverWaits()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    // A pseudo-terminal whose slave side is closed has no other end, like a hung-up terminal.
    PseudoTerminal terminal(PseudoTerminal::Slave::Closed);
    QVERIFY(terminal.isValid());
    // Either a new FIFO in the test folder, or the terminal's slave device.
    const QString chosen = file == QStringLiteral("fifo") ? path(QStringLiteral("fifo")) : terminal.slavePath();
    if (file == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0644), 0);
    fill({{1, 1, "old"}});
    setCursor(1, 1);
    if (command == QStringLiteral("New"))
        t->ui.messageAnswers.push_back(MessageAnswer::Yes);
    t->ui.fileAnswers.push_back(chosen);
    bool held = false;
    {
        // Made on the test thread, which then runs the command itself, so the watch sees whether
        // the command sleeps in the FIFO's open.
        FifoWaitWatch watch(chosen);
        (command == QStringLiteral("Open") ? form->mnuOpen : command == QStringLiteral("Save") ? form->mnuSave
                                                                                               : form->mnuNwe)
            ->trigger();
        // Read before the watch is destroyed; by then the watch has released any wait it saw, so
        // the command returned either way.
        held = watch.held();
    }
    QVERIFY2(!held, "the command waited for the FIFO's other end");
    // For New, the save question comes first and the error second.
    QCOMPARE(t->ui.messages.size(), command == QStringLiteral("New") ? 2 : 1);
    QCOMPARE(t->ui.messages.last().text, QStringLiteral("ファイルエラー\n") + chosen
                                             + QStringLiteral(": Not a regular file: a FIFO, socket, folder or device."));
    QCOMPARE(dataCells(), QStringList{"1,1=old"});
    verifyScreenRestored();
}

// Replacing a file goes through a new file beside it, which a folder the user
// may not write refuses; the file itself the user may write, so it is written
// in place. (As root, the folder is tried with the rights of "nobody".)
void TestExchange::saveInPlaceInAFolderNotWritable()
{
    // Lets other users search the test folder, so the lowered file-system id can reach "locked"
    // within it.
    QVERIFY(QFile::setPermissions(path(QString()), QFile::permissions(path(QString())) | QFileDevice::ExeGroup
                                                       | QFileDevice::ExeOther));
    QVERIFY(QDir(path(QString())).mkdir(QStringLiteral("locked")));
    const QString file = path(QStringLiteral("locked/sheet.txt"));
    writeFile(file, "old");
    // The file itself may be read and written by anyone, so saving in place is allowed.
    const auto readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QVERIFY(QFile::setPermissions(file, readWrite));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    fill({{1, 1, "new"}});
    t->ui.fileAnswers.push_back(file);
    t->ui.fileAnswers.push_back(path(QStringLiteral("locked/other.txt")));
    // setfsuid changes only the id used for file-system checks; as root those checks would pass on
    // a folder that is not writable.
    const bool root = ::geteuid() == 0;
    if (root)
        ::setfsuid(65534);
    form->mnuSave->trigger();
    form->mnuSave->trigger(); // a new file there cannot be made at all
    if (root)
        ::setfsuid(0);
    // Gives write back to the owner so the temporary folder can be removed at cleanup.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                        | QFileDevice::ExeOwner));

    QVERIFY(fileBytes(file).startsWith("new,"));
    QCOMPARE(t->ui.messages.size(), 1);
    QVERIFY(t->ui.messages.first().text.contains(QStringLiteral("other.txt")));
    // No temporary file beside sheet.txt is left behind, and other.txt was never made.
    QCOMPARE(QDir(path(QStringLiteral("locked"))).entryList(QDir::Files), QStringList{"sheet.txt"});
}

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
