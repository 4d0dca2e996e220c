// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include "devices/device_properties.h"

class QPushButton;
class QToolButton;

namespace kv {

// The start-up family chooser: borderless, centred, a one-pixel frame; a picture and a
// button per family. A click on either closes it with that family; closing it otherwise
// (Escape) gives dtUnknown.
class TSelectInitialDeviceDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TSelectInitialDeviceDlg(bool withRDC260, QWidget* parent = nullptr);
  TDeviceType Selected() const { return FSelected; }

  // Runs the dialog; the chosen family or dtUnknown.
  static TDeviceType Execute(bool withRDC260, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Choose(TDeviceType t);
  TDeviceType FSelected = dtUnknown;
};

}  // namespace kv
