/*
 * Builds the whole program over a temporary folder. Settings are seeded into an INI file under the
 * Startup group, then the store is opened on that folder and the program is made with the scripted
 * interaction, an exit that counts ends, and the test's clock when given. start then verifies the
 * port, and storedSettings reads the file back.
 */
#include "support/TestProgram.h"

#include "forms/Form1.h"
#include "forms/OptionDialog.h"
#include "platform/core/SerialComm.h"
#include "sheet/SheetGrid.h"

#include <QSettings>

static const QString Application = QStringLiteral("KAV-2");

TestProgram::TestProgram(const QMap<QString, QString> &stored, StoredPort port, timing::Clock *clock)
{
    QMap<QString, QString> seeded = stored;
    // A Comport the test stored itself wins; the pseudo-terminal only fills the gap, and AsGiven
    // never adds one.
    if (port == StoredPort::PseudoTerminal && !seeded.contains(QStringLiteral("Comport"))) {
        // qFatal ends the test program at once rather than let it fall back on a real device.
        if (!pty.isValid())
            qFatal("no pseudo-terminal for the program's port");
        seeded.insert(QStringLiteral("Comport"), pty.slavePath());
        m_portIsPty = true;
    }
    {
        // The writer lives in its own scope so it is destroyed, writing the file, before the store
        // is made.
        QSettings seed(settingsFile(), QSettings::IniFormat);
        for (auto it = seeded.begin(); it != seeded.end(); ++it)
            seed.setValue(QStringLiteral("Startup/") + it.key(), it.value());
    }
    m_store = std::make_unique<IniSettingsStore>(m_folder.path());
    // Without a clock the program is built through its constructor that takes none.
    m_program = clock ? std::make_unique<Program>(*m_store, ui, [this] { ++endCount; }, *clock)
                      : std::make_unique<Program>(*m_store, ui, [this] { ++endCount; });
}

TestProgram::~TestProgram() = default;

void TestProgram::start()
{
    m_program->start();
    // A test that went on would open whatever the port names now, /dev/ttyS0 perhaps.
    if (m_portIsPty && form1().Comm1->devicePath() != pty.slavePath())
        qFatal("start-up put the port on %s instead of the stored pseudo-terminal %s",
               qPrintable(form1().Comm1->devicePath()), qPrintable(pty.slavePath()));
}

Form1 &TestProgram::form1() { return m_program->form1(); }
Form2 &TestProgram::form2() { return m_program->forms().form2(); }
Form3 &TestProgram::form3() { return m_program->forms().form3(); }
Form4 &TestProgram::form4() { return m_program->forms().form4(); }
sheet::SheetCells &TestProgram::cells() { return form1().MSFlexGrid1->cells(); }

QString TestProgram::settingsFile() const
{
    return m_folder.path() + QLatin1Char('/') + Application + QLatin1String(".ini");
}

QMap<QString, QString> TestProgram::storedSettings() const
{
    QSettings reader(settingsFile(), QSettings::IniFormat);
    reader.beginGroup(QStringLiteral("Startup"));
    QMap<QString, QString> result;
    for (const QString &key : reader.childKeys())
        result.insert(key, reader.value(key).toString());
    // Comport is dropped only when the test seeded it and it still names the pseudo-terminal; a
    // port the program changed stays in the result.
    if (m_portIsPty && result.value(QStringLiteral("Comport")) == pty.slavePath())
        result.remove(QStringLiteral("Comport"));
    return result;
}
