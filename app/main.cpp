#include "app/Program.h"
#include "options/core/IniSettingsStore.h"
#include "platform/UserInteraction.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/app/icons/talm.png")));
    IniSettingsStore store;
    QtUserInteraction ui;
    Program program(store, ui, [] { QCoreApplication::exit(0); });
    program.start();
    return app.exec();
}
