// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/modbus_item_list.h"
#include "modbus/parameter_handler.h"
#include "screens/frame_common_base.h"

namespace kv {

class IFrameDeviceConnection;
class TDeviceProperties;
class TFrameParameters;
class TIniFile;
class TModbusItemHandler;
class TUndockDlgList;

// The contract between the main window and the frame that configures one device type:
// set-up, read, write, transactions, export, saving, progress and undocking, and the
// answers to the connection page's events. Every family's frame derives from it.
class TFrameDeviceBase : public TFrameCommonBase {
  Q_OBJECT
 public:
  using TWaitForTransactionsEvent = std::function<void(TModbusItemHandler* handler)>;
  using TEnableEvent = std::function<void(QObject* sender, bool enabled)>;

  explicit TFrameDeviceBase(QWidget* parent = nullptr);
  // Docks every undocked page back, then keeps the undock sizes in the settings file
  // (when one was given).
  ~TFrameDeviceBase() override;

  // Not owned; replaced by UpdateUIFromProperties.
  TDeviceProperties* DeviceProperties = nullptr;
  // Rows polled for the status display; created in SetupDevice.
  std::unique_ptr<TLabelList> StatusVars;
  // Rows that are manual-action commands; created in SetupDevice.
  std::unique_ptr<TLabelList> ActionVars;
  // Errors of the last parameter transfer.
  QStringList ParamErrors;
  // Set by the main window; may be absent.
  QPointer<QProgressBar> ProgressBar;
  QPointer<QLabel> ProgressLabel;
  // Controls that stand for a row without being bound to it (combined selectors, buttons).
  QHash<int, QWidget*> AdditionalParamDict;
  // The parameter pages in creation order.
  QList<TFrameParameters*> Frames;
  // Further panels that can be undocked.
  QList<QWidget*> AdditionalDockCtrls;
  std::unique_ptr<TUndockDlgList> UndockDlgList;
  // Display name of the device type; also the settings section of the undock sizes.
  QString DeviceName;
  IFrameDeviceConnection* DeviceConnection = nullptr;
  TWaitForTransactionsEvent OnWaitForTransactionsToFinish;
  TEnableEvent OnEnableReadWrite;
  TEnableEvent OnEnableWrite;
  QPointer<QProgressBar> PBModbus;
  // Problems found while binding controls.
  QStringList UIErrList;
  std::function<void(QObject* sender)> OnDataAcquisition;
  // The settings file the undock sizes are written to when the frame goes; none in tests
  // that do not want it.
  QString SettingsFileName;

  virtual void InitStatusVars() = 0;
  virtual void InitActionVars() = 0;
  // Called with no handler before a batch of Modbus operations, and with the item
  // handler after issuing it.
  virtual void WaitForTransactionsToFinish(TModbusItemHandler* handler);
  virtual void EnableWrite(bool enabled);
  virtual void EnableReadWrite(bool enabled);
  // The connected device's software: the description's and the active device's version.
  virtual void DeviceVersionChanged(int major, int minor);
  virtual void EndTransaction() {}
  virtual void StartTransaction() {}
  virtual void ConnectionStatusChanged(bool connected);
  virtual void WrongDeviceSW();
  virtual void DoneParameterRequest() {}
  virtual void InitParameterRequest() {}
  virtual void SetUIParameters() {}
  virtual TLabelList* GetDataAcqStatusVars() { return StatusVars.get(); }
  // What the recording asks (on this thread) before it reads from or writes to the device
  // this screen opened it for: the screen's own check of the user's access level.
  virtual bool DataAcqReadCheck() { return true; }
  virtual bool DataAcqWriteCheck() { return true; }
  // Binds controls to a row through the parameter handler and notes every control that
  // lacks the handler its kind needs.
  virtual void AddParamControl(int index, const TParameterControls& mainControls, const TParameterControls& others);
  virtual void UpdatePropertiesFromUI() = 0;
  virtual void UpdateUIFromProperties(TDeviceProperties* properties, bool defaultIOConfig, bool loadedFromFile) = 0;
  virtual bool ValidInput() = 0;
  virtual void ExportToExcel(const QString& fileName, int deviceNum, bool lastDevice) = 0;
  virtual void PrepareForSave() = 0;
  virtual void DoneTransaction() = 0;
  virtual bool InitTransaction(bool globalTransAction, bool checkValidPassword) = 0;
  virtual bool ReadParameters() = 0;
  virtual bool WriteParameters(bool turnOffAutomatically) = 0;
  // The base part; a family's frame runs it first and then builds its pages.
  virtual void SetupDevice(IFrameDeviceConnection* deviceConnection, TWaitForTransactionsEvent waitForTransactions,
                           TEnableEvent enableReadWrite, TEnableEvent enableWrite, QProgressBar* pbModbus,
                           bool noAutoUpdate, bool automaticUpdates);
  // Whether the main window may configure several devices of this family at once.
  virtual bool AllowMultiConfig() const { return false; }
  virtual bool CanPerformDeviceSoftwareUpdate() { return true; }
  virtual void AfterDeviceSoftwareUpdate() {}
  virtual void StyleChanged(const QString& styleName) { (void)styleName; }

  // Progress while pages are built and during transfers; each does nothing without a
  // bar or label.
  void InitProgress(int maxEvents, const QString& progressText);
  void StepProgress(const QString& progressText);
  void DoneProgress(const QString& progressText);

  // Hooks a page's events to this frame (messages, bindings) and appends it to Frames.
  void AddFrame(TFrameParameters* page);
  // After all pages exist: shows the binding problems in one message and gives pages and
  // panels their kept undock sizes.
  void FinishPages(const TIniFile* settings);
  void LoadUndockSizes(const TIniFile& ini);
  void SaveUndockSizes(TIniFile& ini) const;

 protected:
  // The parameter handler of the shown device; nullptr without one.
  TParameterHandler* ParamHandler() const;
};

}  // namespace kv
