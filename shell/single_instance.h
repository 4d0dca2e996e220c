// SPDX-License-Identifier: GPL-3.0-or-later
// One running desktop program per user: the first start holds a lock file and listens on
// a local socket; a later start asks it to raise its window and must then end. A file on
// the later start's command line is not passed on.
#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace kv {

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // `key` names the lock and the socket (default "Kelvanto"); tests use their own. Both
  // live in the user's runtime folder (or the application-data folder without one), so
  // they are per user.
  explicit TSingleInstance(const QString& key = QStringLiteral("Kelvanto"), QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True: this is the first instance; it holds the lock and listens until destroyed.
  // False: another instance runs; it was asked to raise its window (as far as it could
  // be reached) and this process must end. A lock left by a crashed instance is taken
  // over.
  bool Start();
  bool IsFirst() const { return FFirst; }

  QString LockFileName() const { return FLockFileName; }
  QString ServerName() const { return FServerName; }

 signals:
  // In the first instance, when a later start asked for the window.
  void RaiseRequested();

 private:
  bool SendRaise();
  void Listen();

  QString FLockFileName;
  QString FServerName;
  std::unique_ptr<QLockFile> FLock;
  QLocalServer* FServer = nullptr;
  bool FFirst = false;
};

}  // namespace kv
