// Publishes the readings logs of a folder until it is killed, as the program
// does: publish-folder FOLDER URL PREFIX. Says each status on standard output.

#include "publish/core/Publisher.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    publish::PublishSettings settings;
    settings.url = arguments[2];
    settings.topicPrefix = arguments[3];
    publish::Publisher publisher(settings, arguments[1], QStringLiteral("bench"), QStringLiteral("ttyTEST"));
    QObject::connect(&publisher, &publish::Publisher::statusChanged, [](bool connected, qint64 waiting) {
        QTextStream(stdout) << (connected ? "connected " : "disconnected ") << waiting << Qt::endl;
    });
    publisher.start();
    return app.exec();
}
