// SPDX-License-Identifier: GPL-3.0-or-later
// A small update server inside the test process: answers GET for the files it was given
// (404 for anything else) on a free loopback port, and notes every path asked for. It
// answers from the thread's event loop, so the test must keep that running while a
// client waits (QTest::qWaitFor, test::PumpUntil).
#pragma once
#include <QCryptographicHash>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace kv::test {

class THttpTestServer : public QObject {
 public:
  THttpTestServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Answer(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  // "http://127.0.0.1:PORT", the update server's address in the settings.
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }
  void Publish(const QString& path, const QByteArray& body) { FFiles[path] = body; }
  // A version file for `package`: the version, then its checksum (or a wrong one).
  void PublishVersion(const QString& versionPath, const QString& version, const QString& packagePath,
                      const QByteArray& package, bool rightChecksum = true) {
    const QByteArray sha =
        QCryptographicHash::hash(rightChecksum ? package : package + "x", QCryptographicHash::Sha256).toHex();
    Publish(versionPath, version.toUtf8() + "\r\nsha256=" + sha + "\r\n");
    Publish(packagePath, package);
  }
  QStringList Requests() const { return FRequests; }

 private:
  void Answer(QTcpSocket* s) {
    QByteArray& in = FPending[s];
    in += s->readAll();
    if (!in.contains("\r\n\r\n")) return;
    const QList<QByteArray> words = in.left(in.indexOf("\r\n")).split(' ');
    FPending.remove(s);
    const QString path = QString::fromUtf8(words.value(1));
    FRequests << path;
    const bool found = words.value(0) == "GET" && FFiles.contains(path);
    const QByteArray body = found ? FFiles.value(path) : QByteArray("not here");
    s->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
             QByteArray("Content-Type: application/octet-stream\r\nContent-Length: ") + QByteArray::number(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
  }

  QTcpServer FServer;
  QHash<QString, QByteArray> FFiles;
  QHash<QTcpSocket*, QByteArray> FPending;
  QStringList FRequests;
};

}  // namespace kv::test
