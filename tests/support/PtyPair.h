#pragma once
// A pseudo-terminal pair standing in for a serial line: the program opens the
// slave by its path, the test writes instrument records to the master.

#include <QByteArray>
#include <QString>

class PtyPair {
public:
    // The slave is made raw so nothing written early is translated or echoed.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    void write(const QByteArray &bytes);
    // Like unplugging the device.
    void closeMaster();

private:
    int m_master = -1;
    int m_slaveKeepOpen = -1; // keeps the slave configured between the program's opens
    QString m_slavePath;
};
