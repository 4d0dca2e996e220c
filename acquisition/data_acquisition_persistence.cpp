// SPDX-License-Identifier: GPL-3.0-or-later
// The devices and curves of a recording in its description and settings files.
#include "acquisition/data_acquisition_device.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/translate.h"
#include "model/day_count.h"
#include "model/translate_qt.h"

namespace kv {

namespace {

// Bounds on what a description file may ask for: a bus has at most 247 servers, and
// no recording has thousands of curves per device.
constexpr int kMaxDevices = 256;
// The per-device cap applies when NumCurves is read; the cap in the next line limits the curves of
// all devices in one description file together.
constexpr int kMaxCurvesPerDevice = 1024;
constexpr int kMaxCurvesInFile = 4096;

std::string Str(const QString& s) { return s.toStdString(); }
QString QStr(const std::string& s) { return QString::fromStdString(s); }
std::string DeviceSection(int i) { return "Device_" + std::to_string(i); }
std::string CurveSection(int i, int k) { return DeviceSection(i) + "_Curve_" + std::to_string(k); }

}  // namespace

// Swaps the low and the high byte, keeps the middle one and drops the top byte: 0x112233 becomes
// 0x332211.
uint32_t RgbToFileColor(uint32_t rgb) {
  return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}
// The mask to 24 bits comes first, so a stored value with high bits set still gives a colour; the
// swap undoes itself.
uint32_t FileColorToRgb(uint32_t color) { return RgbToFileColor(color & 0xFFFFFFu); }

// Only curves tied to a Modbus item are written, and k counts only these, so the curve sections
// are numbered without gaps and NumCurves matches them.
void TDataAcquisitionDevice::WriteSettingsConfig(TIniFile& ini, int i) const {
  int k = 0;
  for (const auto& c : FItems) {
    if (!c->FModbusItem) continue;
    const std::string s = CurveSection(i, k++);
    ini.WriteString(s, "MBLabel", Str(c->FModbusItem->FWPXLabel));
    ini.WriteInt64(s, "Color", RgbToFileColor(c->Color()));
    ini.WriteInteger(s, "Width", c->LineWidth());
  }
  // The list wrote the key first so that the section stands before its curves.
  ini.WriteInteger(DeviceSection(i), "NumCurves", k);
}

// The items are cleared even when params is null; the count is then read but no curve is added.
void TDataAcquisitionDevice::ReadSettingsConfig(const TIniFile& ini, int i, TModbusParameterList* params) {
  ClearItems();
  const int n = std::clamp(ini.ReadInteger(DeviceSection(i), "NumCurves", 0), 0, kMaxCurvesPerDevice);
  if (!params) return;
  for (int k = 0; k < n; ++k) {
    const std::string s = CurveSection(i, k);
    const QString label = QStr(ini.ReadString(s, "MBLabel", ""));
    // A curve is matched to the parameter by its label; a blank or unknown label is skipped, so
    // the device can end with fewer curves than NumCurves.
    const int idx = label.trimmed().isEmpty() ? -1 : params->IndexOfLabel(label);
    if (idx < 0) continue;  // the configuration no longer has it
    TModbusItem* item = params->Items(idx);
    item->FInDataAcquision = true;
    TDataAcquisitionItem* c = AddItem(item);
    // A missing key keeps the colour the new curve already has.
    c->SetColor(FileColorToRgb(uint32_t(ini.ReadInt64(s, "Color", RgbToFileColor(c->Color())))));
    c->SetLineWidth(ini.ReadInteger(s, "Width", c->LineWidth()));
  }
}

// Every curve is written here, with its title and active flag, and NumCurves is written before the
// curves.
void TDataAcquisitionDevice::WriteDataConfig(TIniFile& ini, int i) const {
  const std::string d = DeviceSection(i);
  ini.WriteInt64(d, "DeviceAddress", FDeviceAddress);
  ini.WriteInteger(d, "DeviceIndex", FDeviceIndex);
  ini.WriteString(d, "DeviceName", Str(FDeviceName));
  ini.WriteInteger(d, "NumCurves", Count());
  for (int k = 0; k < Count(); ++k) {
    const TDataAcquisitionItem* c = FItems[size_t(k)].get();
    const std::string s = CurveSection(i, k);
    ini.WriteString(s, "Title", Str(c->Title()));
    ini.WriteInt64(s, "Color", RgbToFileColor(c->Color()));
    ini.WriteInteger(s, "Width", c->LineWidth());
    ini.WriteBool(s, "Active", c->Active());
  }
}

// The curves are made without a Modbus item; a missing key gives width 2, active, and the new
// curve's own title and colour.
void TDataAcquisitionDevice::ReadDataConfig(const TIniFile& ini, int i) {
  ClearItems();
  const std::string d = DeviceSection(i);
  FDeviceAddress = uint32_t(ini.ReadInt64(d, "DeviceAddress", 0));
  FDeviceIndex = ini.ReadInteger(d, "DeviceIndex", 0);
  FDeviceName = QStr(ini.ReadString(d, "DeviceName", ""));
  const int n = std::clamp(ini.ReadInteger(d, "NumCurves", 0), 0, kMaxCurvesPerDevice);
  for (int k = 0; k < n; ++k) {
    TDataAcquisitionItem* c = AddItem(nullptr);
    const std::string s = CurveSection(i, k);
    c->SetTitle(QStr(ini.ReadString(s, "Title", Str(c->Title()))));
    c->SetColor(FileColorToRgb(uint32_t(ini.ReadInt64(s, "Color", RgbToFileColor(c->Color())))));
    c->SetLineWidth(ini.ReadInteger(s, "Width", 2));
    c->SetActive(ini.ReadBool(s, "Active", true));
  }
}

bool TDataAcquisitionDeviceList::WriteDataConfig(const QString& fileName) {
  TIniFile ini(Str(fileName));
  // Clearing keeps no sections left over from an earlier, longer list.
  ini.Clear();  // the file is written whole
  ini.WriteInteger("General", "NumDevices", Count());
  ini.WriteString("General", "ProjectName", Str(FProjectName));
  ini.WriteString("General", "NewFileEvery", NewFileEveryName(FNewFileEvery));
  for (int i = 0; i < Count(); ++i) FDevices[size_t(i)]->WriteDataConfig(ini, i);
  // The callback can add its own sections before the file is written.
  if (FOnWriteDataConfig) FOnWriteDataConfig(this, ini);
  std::string err;
  if (!ini.UpdateFile(&err)) {
    FLastError = QStr(err);
    return false;
  }
  return true;
}

// After a load error the list is left as it was; otherwise ReadDataConfig replaces it.
bool TDataAcquisitionDeviceList::ReadDataConfig(const QString& fileName) {
  TIniFile ini(Str(fileName));
  if (!ini.LoadError().empty()) {
    FLastError = QStr(ini.LoadError());
    return false;
  }
  ReadDataConfig(ini);
  return true;
}

void TDataAcquisitionDeviceList::ReadDataConfig(const TIniFile& ini) {
  Clear();
  // A missing ProjectName or NewFileEvery keeps the current value.
  int n = std::clamp(ini.ReadInteger("General", "NumDevices", 0), 0, kMaxDevices);
  FProjectName = QStr(ini.ReadString("General", "ProjectName", Str(FProjectName)));
  FNewFileEvery = NewFileEveryFromName(ini.ReadString("General", "NewFileEvery", ""), FNewFileEvery);
  int curves = 0;
  for (int i = 0; i < n && curves < kMaxCurvesInFile; ++i) {
    TDataAcquisitionDevice* d = Add(0, QString(), 0);
    d->ReadDataConfig(ini, i);
    while (curves + d->Count() > kMaxCurvesInFile) d->Delete(d->Count() - 1);
    curves += d->Count();
  }
  if (FOnReadDataConfig) FOnReadDataConfig(this, ini);
}

void TDataAcquisitionDeviceList::WriteSettingsConfig(TIniFile& ini) const {
  ini.WriteInteger("General", "NumDevices", Count());
  ini.WriteString("General", "NewFileEvery", NewFileEveryName(FNewFileEvery));
  for (int i = 0; i < Count(); ++i) {
    // A zero is written first and the device then overwrites it with its real count.
    ini.WriteInteger(DeviceSection(i), "NumCurves", 0);  // keeps the device section before its curves
    FDevices[size_t(i)]->WriteSettingsConfig(ini, i);
  }
}

// The devices come from config: their number is the smaller of NumDevices and config.size(), a
// negative count gives none, and the addresses come from config with the names "Device 1", "Device
// 2" and so on.
void TDataAcquisitionDeviceList::ReadSettingsConfig(const std::vector<TAcqConfigDevice>& config, const TIniFile& ini) {
  Clear();
  const int n = ini.ReadInteger("General", "NumDevices", 0);
  FNewFileEvery = NewFileEveryFromName(ini.ReadString("General", "NewFileEvery", ""), FNewFileEvery);
  const int count = std::clamp(n, 0, int(config.size()));
  for (int i = 0; i < count; ++i) {
    TDataAcquisitionDevice* d = Add(config[size_t(i)].Address, QStringLiteral("Device %1").arg(i + 1), i);
    d->ReadSettingsConfig(ini, i, config[size_t(i)].Params);
  }
}

}  // namespace kv
