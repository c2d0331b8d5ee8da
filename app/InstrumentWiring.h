#pragma once
// The chosen instrument profile at work in the program: the profiles the
// Communication dialog lists, the stored choice applied at start and at the
// dialog's OK, the queries written to the port, the rows only the log gets,
// and a word in the status bar while the instrument does not answer.

#include <QObject>
#include <QString>
#include <memory>

struct Context;
class Acquisition;
class PortControl;
class RunLog;
class QLabel;

class InstrumentWiring : public QObject {
    Q_OBJECT
public:
    InstrumentWiring(Context &context, Acquisition &acquisition, PortControl &portControl, RunLog &runLog);
    ~InstrumentWiring() override;

    // Applies the stored choice; reports profile files that could not be read.
    void start();

    static const QString NotAnsweringText;

    // The profile in use: its name, and whether it asks for each reading.
    QString profileName() const;
    bool profileAsks() const;
    // The status bar's word on a silent instrument; null until first needed.
    QLabel *statusLabel() const { return m_status; }

private:
    void choose(const QString &name);

    // Kept out of this header: the profiles' namespace and POSIX link() cannot meet in one file.
    struct Parts;
    Context &m_context;
    std::unique_ptr<Parts> m_parts;
    QLabel *m_status = nullptr; // the main window's, kept beside the rest of its status line
};
