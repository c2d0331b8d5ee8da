/*
 * Owns a Publisher moved onto a dedicated QThread and hands every call to it through that thread's
 * event queue, so the calls run there in the order made; the publisher's statusChanged and error
 * signals are relayed back as this object's own.
 */
#include "publish/core/PublisherThread.h"

#include "publish/core/Publisher.h"

namespace publish {

PublisherThread::PublisherThread(const PublishSettings &settings, const QString &logFolder, const QString &hostName,
                                 const QString &portName, QObject *parent)
    : QObject(parent), m_publisher(new Publisher(settings, logFolder, hostName, portName))
{
    m_thread.setObjectName(QStringLiteral("publishing"));
    m_publisher->moveToThread(&m_thread);
    // The publisher is deleted on its own thread once the loop ends, which the destructor brings
    // about with quit and wait.
    connect(&m_thread, &QThread::finished, m_publisher, &QObject::deleteLater);
    connect(m_publisher, &Publisher::statusChanged, this, &PublisherThread::statusChanged);
    connect(m_publisher, &Publisher::error, this, &PublisherThread::error);
    m_thread.start();
}

PublisherThread::~PublisherThread()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

void PublisherThread::start()
{
    QMetaObject::invokeMethod(m_publisher, &Publisher::start, Qt::QueuedConnection);
}

void PublisherThread::stop()
{
    QMetaObject::invokeMethod(m_publisher, &Publisher::stop, Qt::BlockingQueuedConnection);
}

void PublisherThread::setSettings(const PublishSettings &settings)
{
    // The lambda captures the settings by value, so the queued call holds its own copy after this
    // call returns.
    QMetaObject::invokeMethod(m_publisher, [publisher = m_publisher, settings] { publisher->setSettings(settings); },
                              Qt::QueuedConnection);
}

void PublisherThread::rowsLogged()
{
    m_publisher->rowsLogged(); // safe from any thread
}

} // namespace publish
