#include "app/Program.h"
#include "options/IniSettingsStore.h"
#include "platform/UserInteraction.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    IniSettingsStore store;
    QtUserInteraction ui;
    Program program(store, ui, [] { QCoreApplication::exit(0); });
    program.start();
    return app.exec();
}
