#include "support/TestProgram.h"

#include "forms/Form1.h"
#include "forms/OptionDialog.h"
#include "sheet/SheetGrid.h"

#include <QSettings>

static const QString Application = QStringLiteral("KAV-2");

TestProgram::TestProgram(const QMap<QString, QString> &stored)
{
    {
        QSettings seed(settingsFile(), QSettings::IniFormat);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            seed.setValue(QStringLiteral("Startup/") + it.key(), it.value());
    }
    m_store = std::make_unique<IniSettingsStore>(m_folder.path());
    m_program = std::make_unique<Program>(*m_store, ui, [this] { ++endCount; });
}

TestProgram::~TestProgram() = default;

void TestProgram::start()
{
    m_program->start();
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
    return result;
}
