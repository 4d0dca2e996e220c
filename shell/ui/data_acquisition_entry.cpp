// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's ways into the recording workspace: a device screen's "Data
// Acquisition" button, "Open Data Acquisition File..." and the hidden simulation key.
#include <QFileInfo>
#include <QPointer>

#include "acquisition/export_data_options.h"
#include "acquisition/sample_store.h"
#include "acquisition/ui/frame_data_acquisition.h"
#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "devices/device_properties_list.h"
#include "screens/frame_device_base.h"
#include "screens/frame_device_connection.h"
#include "shell/main_settings.h"
#include "shell/ui/form_kelvanto.h"
#include "update/product_version.h"

namespace kv {

void TFormKelvanto::OpenDataAcquisition(QObject* sender, bool openFileMode, bool simulation) {
  if (!FCurrentDeviceList || !FDeviceConnection) return;
  auto* frame = qobject_cast<TFrameDeviceBase*>(sender);
  if (!frame) frame = FCurrentFrame;

  // Last out: the memory the recordings leave for the next one goes back to the system.
  struct TReleaseKept {
    ~TReleaseKept() { ReleaseKeptSampleMemory(); }
  } releaseKept;
  TDataAcquisitionDeviceList list;
  const QString doc = FOpenSave.FileName();
  list.FProjectName = doc.isEmpty() ? QString() : QFileInfo(doc).completeBaseName();

  // The export options live in the settings file beside the other keys.
  TExportDataOptions options;
  const QString settingsFile = MainSettingsFileName();
  options.ReadFromIni(TIniFile(settingsFile.toStdString()));

  TWorkspaceConnection conn;
  TFrameDeviceConnection* dc = FDeviceConnection;
  conn.Acq.Link = dc->ConnectionHandler();
  conn.Acq.SetDataAqDeviceAddress = [dc](uint32_t a) { dc->SetDataAqDeviceAddress(a); };
  conn.Connected = [dc] { return dc->Connected(); };
  conn.AddressToStr = [dc](quint32 a) { return dc->DeviceAddressToStr(a); };
  conn.StrToAddress = [dc](const QString& t) { return dc->StrToDeviceAddress(t); };

  TDataAcquisitionDlg dlg(this);
  TFrameDataAcquisition* w = dlg.Frame();
  w->SetDefaultDataFolder(FSettings.DefaultDataFolder);
  w->SetDefaultAqSettingsFolder(FSettings.DefaultAqSettingsFolder);
  w->SetAllowAdditionalParams(FSettings.AllowAdditionalParams);
  w->SetMinSampleTime(FSettings.MinSampleTime);
  w->SetExportDataOptions(&options);
  const TDeviceFamily* family = FindDeviceFamily(FCurrentDeviceList->DeviceType());
  if (family)
    w->SetAdditionalParamsFile(TProductVersionHandler::Instance().GetProductAppDataDir() + QString::fromUtf8(family->Name) +
                               QStringLiteral(".addparams"));
  w->SetupDataAcq(&conn, &list, frame && !openFileMode ? &frame->AdditionalParamDict : nullptr,
                  frame && !openFileMode ? frame->GetDataAcqStatusVars() : nullptr, FCurrentDeviceList);
  if (frame && !openFileMode) {
    // The screen that asked decides whether the recording may read and write (the
    // evaporator controller asks for its commissioning password before a write).
    QPointer<TFrameDeviceBase> asker(frame);
    w->SetOnValidUserLevelRead([asker](QObject*, bool& allowed) { allowed = !asker || asker->DataAcqReadCheck(); });
    w->SetOnValidUserLevelWrite([asker](QObject*, bool& allowed) { allowed = asker && asker->DataAcqWriteCheck(); });
  }
  w->SetOpenFileMode(openFileMode);
  w->SetSimulation(simulation);
  dlg.exec();

  FCurrentDeviceList->ClearAdditionalParams();
  FSettings.DefaultDataFolder = w->GetDefaultDataFolder();
  FSettings.DefaultAqSettingsFolder = w->GetDefaultAqSettingsFolder();
  FSettings.AllowAdditionalParams = w->GetAllowAdditionalParams();
  FSettings.MinSampleTime = w->GetMinSampleTime();
  TIniFile ini(settingsFile.toStdString());
  options.WriteToIni(ini);
  ini.UpdateFile();
  if (!openFileMode && FActiveDevice >= 0 && FActiveDevice < FCurrentDeviceList->Count()) ActivateDevice(FActiveDevice);
}

}  // namespace kv
