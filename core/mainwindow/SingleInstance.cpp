/*
 * Keeps one running copy per folder and name by pairing a lock file with a local socket. The
 * constructor tries the lock. The instance that gets it starts a QLocalServer and emits
 * `activationRequested` whenever a client sends the raise request. Any other instance uses
 * `activateFirst` to send that request. The destructor stops listening, and releases the lock only
 * when this instance holds it.
 */
#include "core/mainwindow/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::mainwindow {

namespace {

const QByteArray raiseRequest = "raise\n";

}  // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &name, QObject *parent) : QObject(parent)
{
    // Sockets live in one namespace per user; the folder's hash keeps two installations (or a
    // test's scratch folder) apart.
    const QByteArray folderHash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    m_socketName = u"PREVINST-%1-%2"_s.arg(name, QString::fromLatin1(folderHash));
    m_lock = std::make_unique<QLockFile>(folder + u"PREVINST-"_s + name + u".lock"_s);
    m_lock->setStaleLockTime(0);  // a lock is stale only when its process is gone
    m_first = m_lock->tryLock(0);
    if (!m_first)
        return;
    m_server = new QLocalServer(this);
    QLocalServer::removeServer(m_socketName);  // a crashed first instance leaves its socket behind
    m_server->listen(m_socketName);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection, since one newConnection signal may stand for several.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Matching the trimmed request means a message without the trailing newline still
                // counts.
                if (socket->readAll().contains(raiseRequest.trimmed()))
                    emit activationRequested();
                socket->disconnectFromServer();
            });
            // Each socket deletes itself once disconnected, so served connections do not pile up
            // under the server.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_first)
        m_lock->unlock();
}

bool SingleInstance::activateFirst(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    // False when nothing answers within the timeout, for instance when the lock holder has not
    // started its server yet.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(raiseRequest);
    return socket.waitForBytesWritten(timeoutMs);
}

void raiseProgramWindow(QWidget *mainWindow)
{
    if (!mainWindow)
        return;
    // A minimised window is only restored; nothing else happens on this path.
    if (mainWindow->isMinimized()) {
        mainWindow->showNormal();
        return;
    }
    mainWindow->raise();
    mainWindow->activateWindow();
    QWidget *popup = QApplication::activeModalWidget();
    // The modal dialog is raised after the main window so it ends up on top of it and takes the
    // activation.
    if (popup && popup != mainWindow && popup->isVisible() && popup->isEnabled()) {
        popup->raise();
        popup->activateWindow();
    }
}

}  // namespace twq::core::mainwindow
