// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <unistd.h>

namespace kv {

namespace {
constexpr const char kRaise[] = "raise\n";

// A folder only this user uses: the runtime folder, else the application-data folder,
// else the temporary folder with the user's id in the names.
QString InstanceFolder(QString& userTag) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) {
    dir = QDir::tempPath();
    userTag = QStringLiteral("-%1").arg(getuid());
  }
  return dir;
}
}  // namespace

TSingleInstance::TSingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  QString userTag;
  const QString dir = InstanceFolder(userTag);
  FLockFileName = dir + QLatin1Char('/') + key + userTag + QStringLiteral(".lock");
  // A full path: Qt would otherwise put the socket into the shared temporary folder.
  FServerName = dir + QLatin1Char('/') + key + userTag + QStringLiteral(".socket");
  FLock = std::make_unique<QLockFile>(FLockFileName);
  // Only a lock whose process is gone is stale: the first instance may run for weeks.
  FLock->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() {
  if (FServer) FServer->close();
  if (FLock->isLocked()) FLock->unlock();
}

bool TSingleInstance::Start() {
  if (FFirst) return true;
  if (FLock->tryLock(0)) {
    FFirst = true;
    Listen();
    return true;
  }
  if (FLock->error() != QLockFile::LockFailedError) {
    // The lock cannot be made at all (no writable folder): better two instances than
    // none, so this one runs.
    FFirst = true;
    Listen();
    return true;
  }
  // Another instance holds the lock (a crashed one was taken over by tryLock already).
  SendRaise();
  return false;
}

void TSingleInstance::Listen() {
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket file left here belongs to a crashed instance.
  QLocalServer::removeServer(FServerName);
  FServer->listen(FServerName);
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = FServer->nextPendingConnection()) {
      // A later start writes its request and goes away at once: the data may already
      // wait when the connection is taken, or arrive together with the hang-up.
      auto take = [this, s] {
        if (s->property("kvDone").toBool()) return;
        const QByteArray data = s->readAll();
        // Only the request counts; whatever else a client sends is ignored.
        if (data.contains("raise")) {
          s->setProperty("kvDone", true);
          emit RaiseRequested();
        }
      };
      connect(s, &QLocalSocket::readyRead, this, take);
      connect(s, &QLocalSocket::disconnected, this, [s, take] {
        take();
        s->deleteLater();
      });
      take();
      if (s->state() == QLocalSocket::UnconnectedState) s->deleteLater();
    }
  });
}

bool TSingleInstance::SendRaise() {
  // The first instance may be starting right now and not listen yet: try for a moment.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 3000) {
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    if (socket.waitForConnected(500)) {
      socket.write(kRaise);
      const bool ok = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
      return ok;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace kv
