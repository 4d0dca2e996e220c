// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/ui/pkz_usb.h"

#include <QDebug>

#include <exception>

#include "modbus/ui/com_info_list.h"

namespace kv {

TpkzUSB::TpkzUSB(QObject* parent, TPortListSource source)
    : QObject(parent), FSource(source ? std::move(source) : TPortListSource(&SerialPortNames)) {
  FLast = ReadPorts();
  FTimer.setInterval(PollInterval);
  connect(&FTimer, &QTimer::timeout, this, &TpkzUSB::Poll);
  FTimer.start();
}

QStringList TpkzUSB::ReadPorts() {
  try {
    return FSource();
  } catch (const std::exception& e) {
    // A failed read is no change: the next poll tries again.
    qWarning() << "Reading the serial port list failed:" << e.what();
    return FLast;
  }
}

void TpkzUSB::Poll() {
  const QStringList now = ReadPorts();
  const QStringList before = FLast;
  // Remembered first: a handler that polls again must not see the same change twice.
  FLast = now;
  for (const QString& p : before) {
    if (now.contains(p)) continue;
    try {
      emit removed(p);
    } catch (const std::exception& e) {
      // An error in one handler must not stop the notices that follow.
      qWarning() << "USB removal handler failed:" << e.what();
    }
  }
  for (const QString& p : now) {
    if (before.contains(p)) continue;
    try {
      emit arrived(p);
    } catch (const std::exception& e) {
      qWarning() << "USB arrival handler failed:" << e.what();
    }
  }
}

}  // namespace kv
