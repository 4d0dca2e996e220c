// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QVector>
#include <QWidget>

#include <functional>

#include "screens/frame_parameters.h"

namespace kv {

class TDeviceProperties;

// What the RDC210/RDC260 device frame asks of each of its parameter pages (the valve
// configuration page, Quick setup, Actions and the detail pages). The frame knows its
// pages only through this class; a page overrides what concerns it and keeps the rest.
class TFrameRDC210Page : public TFrameParameters {
 public:
  using TFrameParameters::TFrameParameters;
  ~TFrameRDC210Page() override;

  // The description of the device shown; given before SetupControls and again whenever
  // another device (another file, another address) is shown. Not owned.
  virtual void SetDeviceProperties(TDeviceProperties* properties) { FDeviceProperties = properties; }
  TDeviceProperties* DeviceProperties() const { return FDeviceProperties; }

  // The connection came or went: parts that depend on it refresh (mode lists, read and
  // write buttons of the System page).
  virtual void ConnectionChanged(bool connected) { (void)connected; }
  // Raises the change events of controls whose effects follow from other controls again
  // (the defrost-by-digital-input check box), after a read or a load.
  virtual void ForceUIUpdate() {}
  // The defrost-sequence rows were changed elsewhere: their controls follow.
  virtual void UpdateDefrostSequence() {}
  // Whether the page may talk to the controller (Actions and System pages).
  virtual void SetReadWriteEnabled(bool enabled) { (void)enabled; }
  // The application's temperature unit may have changed (System page after a read).
  virtual void RefreshTemperatureUnit() {}
  // The control the parameter information dialog moves to for a row the page shows in a
  // control of its own (the System page's connection group for G11-G13); none otherwise.
  virtual QWidget* ControlForRow(int row) const { (void)row; return nullptr; }

  // Set by the frame.
  // A page reset rows to their factory values itself; every page shows the rows again.
  std::function<void(TFrameRDC210Page* sender)> OnFactoryReset;
  // Actions page: run the commands of these rows at once (main switch must be on; no
  // password check on this path).
  std::function<void(const QList<int>& rows)> OnExecuteActions;
  // Actions page: whether a row is enabled (its visibility).
  std::function<bool(int row)> OnIsRowEnabled;
  // Actions page: set a boolean row.
  std::function<void(int row, bool value)> OnSetBoolRow;
  // System page: read these rows from the controller and wait; false after an error.
  std::function<bool(const QList<int>& rows)> OnReadRows;
  // System page: write raw words from a start register, behind the commissioning password
  // and the main-switch question; false when refused, cancelled or failed.
  std::function<bool(int startRegister, const QVector<quint16>& words)> OnWriteWords;

 // Actions page: how long both forced-cooling buttons stay locked after one was pressed
  // (a setting of the program; 15 minutes unless the frame says otherwise).
  virtual void SetForcedCoolingLockMinutes(int minutes) { (void)minutes; }
  // Quick setup and Defrost sequence pages: set the defrost-sequence rows shared by both
  // reset buttons to their factory values (nothing is written to the controller).
  virtual void ResetToFactory() {}
  // The program's settings file, where pages keep the sizes of their undocked tabs
  // (Evaporator control); given once after SetupControls.
  virtual void SetSettingsFile(const QString& fileName) { (void)fileName; }

 private:
  TDeviceProperties* FDeviceProperties = nullptr;
};

}  // namespace kv
