// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace kv {

// Reports serial adapters coming and going. The system sends no notice we could wait on
// without privileges, so the port list is read once a second and compared with the last.
class TpkzUSB : public QObject {
  Q_OBJECT
 public:
  using TPortListSource = std::function<QStringList()>;
  static constexpr int PollInterval = 1000;  // ms

  // The source gives the present port names; by default the system's serial ports. The
  // ports present at creation raise nothing.
  explicit TpkzUSB(QObject* parent = nullptr, TPortListSource source = {});

  // Compares the present ports with the last poll and raises the events; the timer calls
  // it, tests may call it directly.
  void Poll();
  const QTimer& Timer() const { return FTimer; }

 signals:
  void arrived(const QString& port);
  void removed(const QString& port);

 private:
  QStringList ReadPorts();

  TPortListSource FSource;
  QStringList FLast;
  QTimer FTimer;
};

}  // namespace kv
