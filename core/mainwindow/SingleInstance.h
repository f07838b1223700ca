#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace twq::core::mainwindow {

// One running copy of a program per user. The first instance holds a lock file and listens on a
// local socket; a later start finds the lock taken, asks the first to come forward, and ends.
// The lock of a copy that crashed is recognised as stale (its process is gone) and taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SingleInstance)

public:
    // `folder`: the per-user folder holding the lock; `name`: the program's name ("PREVINST:"
    // and the program file's base name in the lock's and socket's names).
    SingleInstance(const QString &folder, const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    bool isFirst() const { return m_first; }
    // In a later instance: asks the first one to raise its window; true when it answered.
    bool activateFirst(int timeoutMs = 3000) const;

signals:
    // In the first instance: a later start asked for the window.
    void activationRequested();

private:
    QString m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
};

// Brings the program forward as a second start asks: a minimised window is restored; otherwise
// the window is raised and activated, and so is its open modal dialog when there is one.
void raiseProgramWindow(QWidget *mainWindow);

}  // namespace twq::core::mainwindow
