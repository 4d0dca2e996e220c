// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/frame_device_base.h"

#include <QApplication>

#include "base/ini_file.h"
#include "devices/device_properties.h"
#include "model/process_state.h"
#include "screens/device_connection_intf.h"
#include "screens/frame_parameters.h"
#include "screens/frame_rules.h"
#include "widgets/undock_dlg.h"

namespace kv {

TFrameDeviceBase::TFrameDeviceBase(QWidget* parent)
    : TFrameCommonBase(parent), UndockDlgList(std::make_unique<TUndockDlgList>()) {}

TFrameDeviceBase::~TFrameDeviceBase() {
  // The connection page is our child or outlives us: either way it is still there, and
  // it must not call into a frame that is going.
  if (DeviceConnection) {
    DeviceConnection->OnDeviceVersionChanged = nullptr;
    DeviceConnection->OnStartTransaction = nullptr;
    DeviceConnection->OnEndTransaction = nullptr;
    DeviceConnection->OnConnectionStatusChanged = nullptr;
    DeviceConnection->OnWrongDeviceSW = nullptr;
    DeviceConnection->OnInitParameterRequest = nullptr;
    DeviceConnection->OnDoneParameterRequest = nullptr;
    DeviceConnection->OnSetUIParameters = nullptr;
  }
  // Sizes are taken when a window closes, so dock everything back before keeping them.
  UndockDlgList->DockAll();
  // An empty SettingsFileName, as in tests, saves no sizes at all.
  if (!SettingsFileName.isEmpty()) {
    TIniFile ini(SettingsFileName.toStdString());
    // A settings file that exists but cannot be read is left alone rather than replaced
    // by one that holds only the undock sizes.
    if (ini.LoadError().empty()) {
      SaveUndockSizes(ini);
      ini.UpdateFile();
    }
  }
}

void TFrameDeviceBase::WaitForTransactionsToFinish(TModbusItemHandler* handler) {
  // Without a handler from the main window, nothing waits.
  if (OnWaitForTransactionsToFinish) OnWaitForTransactionsToFinish(handler);
}

void TFrameDeviceBase::EnableWrite(bool enabled) {
  if (OnEnableWrite) OnEnableWrite(this, enabled);
}

void TFrameDeviceBase::EnableReadWrite(bool enabled) {
  // The connection page is switched first, then the main window is told with this frame as sender.
  if (DeviceConnection) DeviceConnection->EnableReadWrite(enabled);
  if (OnEnableReadWrite) OnEnableReadWrite(this, enabled);
}

void TFrameDeviceBase::DeviceVersionChanged(int major, int minor) {
  // Rows of the shown description are judged by its own version; items of no
  // description (information block, acquisition lists) by the active device's.
  if (DeviceProperties) DeviceProperties->SetVersion(TDeviceVersion{major, minor});
  SetCurrentDeviceVersion(major, minor);
}

void TFrameDeviceBase::ConnectionStatusChanged(bool connected) {
  (void)connected;
  // The flag passed in is ignored and the state is asked of the page again. Without a page, read
  // and write stay disabled.
  EnableReadWrite(DeviceConnection && DeviceConnection->Connected());
}

// This disables both the page's controls and the main window's read and write.
void TFrameDeviceBase::WrongDeviceSW() { EnableReadWrite(false); }

TParameterHandler* TFrameDeviceBase::ParamHandler() const {
  // Until the description is set up there is no handler, and AddParamControl then binds nothing.
  return DeviceProperties && DeviceProperties->IsSetUp() ? DeviceProperties->ParamHandler() : nullptr;
}

void TFrameDeviceBase::AddParamControl(int index, const TParameterControls& mainControls,
                                       const TParameterControls& others) {
  if (TParameterHandler* h = ParamHandler()) {
    // Catching here lets the remaining controls of the page still be bound, with the failure
    // listed in UIErrList.
    try {
      h->SetUIControls(index, mainControls, others);
    } catch (const EParameterBinding& e) {
      // A control of the wrong kind is a fault of the page: report it with the rest, and
      // keep the frame working.
      UIErrList << QString::fromUtf8(e.what());
    }
  }
  // The control check runs even without a handler, so binding problems are collected before
  // FinishPages shows them.
  UIErrList << ParamControlCheckLines(mainControls, others);
}

void TFrameDeviceBase::SetupDevice(IFrameDeviceConnection* deviceConnection,
                                   TWaitForTransactionsEvent waitForTransactions, TEnableEvent enableReadWrite,
                                   TEnableEvent enableWrite, QProgressBar* pbModbus, bool noAutoUpdate,
                                   bool automaticUpdates) {
  OnWaitForTransactionsToFinish = std::move(waitForTransactions);
  OnEnableReadWrite = std::move(enableReadWrite);
  OnEnableWrite = std::move(enableWrite);
  PBModbus = pbModbus;
  // The lists are created before InitStatusVars and InitActionVars, which a family's frame uses to
  // fill them. Clearing UIErrList drops errors of an earlier set-up.
  StatusVars = std::make_unique<TLabelList>();
  ActionVars = std::make_unique<TLabelList>();
  InitStatusVars();
  InitActionVars();
  UIErrList.clear();
  DeviceConnection = deviceConnection;
  // Without a connection page, no events are hooked and the update settings are not passed on.
  if (!DeviceConnection) return;
  DeviceConnection->OnDeviceVersionChanged = [this](int major, int minor) { DeviceVersionChanged(major, minor); };
  DeviceConnection->OnStartTransaction = [this] { StartTransaction(); };
  DeviceConnection->OnEndTransaction = [this] { EndTransaction(); };
  DeviceConnection->OnConnectionStatusChanged = [this](bool connected) { ConnectionStatusChanged(connected); };
  DeviceConnection->OnWrongDeviceSW = [this] { WrongDeviceSW(); };
  DeviceConnection->OnInitParameterRequest = [this] { InitParameterRequest(); };
  DeviceConnection->OnDoneParameterRequest = [this] { DoneParameterRequest(); };
  DeviceConnection->OnSetUIParameters = [this] { SetUIParameters(); };
  DeviceConnection->SetNoAutoUpdate(noAutoUpdate);
  DeviceConnection->SetAutomaticUpdates(automaticUpdates);
}

void TFrameDeviceBase::InitProgress(int maxEvents, const QString& progressText) {
  if (ProgressBar) {
    ProgressBar->setMaximum(maxEvents);
    ProgressBar->setValue(0);
  }
  if (ProgressLabel) {
    ProgressLabel->setText(progressText);
    ProgressLabel->repaint();
  }
  // Processing events lets the bar and label paint during long work while user input is withheld.
  // That way no click reaches a control mid-build.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrameDeviceBase::StepProgress(const QString& progressText) {
  // The value is capped at the maximum, so extra steps beyond maxEvents leave the bar full.
  if (ProgressBar) ProgressBar->setValue(std::min(ProgressBar->value() + 1, ProgressBar->maximum()));
  if (ProgressLabel) {
    ProgressLabel->setText(progressText);
    ProgressLabel->repaint();
  }
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrameDeviceBase::DoneProgress(const QString& progressText) {
  // The bar is reset to 0 and events are not processed, so the label text appears at the next
  // regular repaint.
  if (ProgressBar) ProgressBar->setValue(0);
  if (ProgressLabel) ProgressLabel->setText(progressText);
}

void TFrameDeviceBase::AddFrame(TFrameParameters* page) {
  // A page's messages go to the host's handler with the page as sender. Without one, this frame
  // shows them itself.
  page->OnMessageDlg = [this](QObject* sender, const QString& msg, int helpCtx, QMessageBox::StandardButtons buttons,
                              QMessageBox::Icon type) {
    if (OnMessageDlg) return OnMessageDlg(sender, msg, helpCtx, buttons, type);
    return ShowMessageDlg(msg, type, buttons, helpCtx);
  };
  page->OnAddParamControl = [this](int index, const TParameterControls& mainControls,
                                   const TParameterControls& others) { AddParamControl(index, mainControls, others); };
  page->SetDeviceName(DeviceName);
  // A page's position in Frames is the index its undock size is kept under.
  Frames.append(page);
}

void TFrameDeviceBase::FinishPages(const TIniFile* settings) {
  // All binding problems collected since SetupDevice are shown in one critical message. A null
  // settings pointer skips the sizes.
  if (!UIErrList.isEmpty()) ShowMessageDlg(UIErrorMessage(UIErrList), QMessageBox::Critical);
  if (settings) LoadUndockSizes(*settings);
}

void TFrameDeviceBase::LoadUndockSizes(const TIniFile& ini) {
  // Sizes are looked up by DeviceName, kind and index. Reordering pages or panels moves a kept
  // size to another one.
  for (int i = 0; i < Frames.size(); ++i) SetUndockSize(Frames[i], ReadUndockSize(ini, DeviceName, ukFrame, i));
  for (int j = 0; j < AdditionalDockCtrls.size(); ++j)
    SetUndockSize(AdditionalDockCtrls[j], ReadUndockSize(ini, DeviceName, ukAdditionalControl, j));
}

void TFrameDeviceBase::SaveUndockSizes(TIniFile& ini) const {
  // The same keys as LoadUndockSizes are used, so sizes saved here come back to the same pages and
  // panels.
  for (int i = 0; i < Frames.size(); ++i) WriteUndockSize(ini, DeviceName, ukFrame, i, UndockSize(Frames[i]));
  for (int j = 0; j < AdditionalDockCtrls.size(); ++j)
    WriteUndockSize(ini, DeviceName, ukAdditionalControl, j, UndockSize(AdditionalDockCtrls[j]));
}

}  // namespace kv
