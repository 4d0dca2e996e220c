// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/data_acquisition_device.h"
#include "model/translate_qt.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/translate.h"
#include "model/device_info.h"

namespace kv {

namespace {

const QDate kDayZero(1899, 12, 30);
// Bounds on what a description file may ask for: a bus has at most 247 servers, and
// no recording has thousands of curves per device.
constexpr int kMaxDevices = 256;
constexpr int kMaxCurvesPerDevice = 1024;
constexpr int kMaxCurvesInFile = 4096;

std::string Str(const QString& s) { return s.toStdString(); }
QString QStr(const std::string& s) { return QString::fromStdString(s); }
std::string DeviceSection(int i) { return "Device_" + std::to_string(i); }
std::string CurveSection(int i, int k) { return DeviceSection(i) + "_Curve_" + std::to_string(k); }
QString TwoDigits(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

// The date and the minutes of the day of a time stamp.
void SplitDays(double days, QDate& date, int& minutes) {
  QTime time;
  kv::SplitDays(days, date, time);
  minutes = time.msecsSinceStartOfDay() / 60000;
}

}  // namespace

QString NewFileEveryText(TNewFileEvery e) {
  switch (e) {
    case nfeNever: return TrQ("Never");
    case nfeDay: return TrQ("Every day at approximately 00:00");
    case nfeWeek: return TrQ("Every Monday at approximately 00:00");
  }
  return {};
}

const char* NewFileEveryName(TNewFileEvery e) {
  switch (e) {
    case nfeNever: return "nfeNever";
    case nfeDay: return "nfeDay";
    case nfeWeek: return "nfeWeek";
  }
  return "nfeDay";
}

TNewFileEvery NewFileEveryFromName(const std::string& name, TNewFileEvery def) {
  for (TNewFileEvery e : {nfeNever, nfeDay, nfeWeek})
    if (SameText(Trim(name), NewFileEveryName(e))) return e;
  return def;
}

QString DaysToFileDateTime(double days) {
  QDate d;
  int m;
  SplitDays(days, d, m);
  return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + TwoDigits(m / 60) + QLatin1Char('_') +
         TwoDigits(m % 60);
}

QString DaysToFileDate(double days) {
  QDate d;
  int m;
  SplitDays(days, d, m);
  return d.toString(QStringLiteral("yyyy-MM-dd"));
}

int DayOfTheWeek(double days) {
  // 1899-12-30 was a Saturday.
  qint64 d = qint64(std::floor(days));
  return int(((d + 5) % 7 + 7) % 7) + 1;
}

double NowAsDays() { return DateTimeToDays(QDateTime::currentDateTime()); }

uint32_t RgbToFileColor(uint32_t rgb) {
  return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}
uint32_t FileColorToRgb(uint32_t color) { return RgbToFileColor(color & 0xFFFFFFu); }

// ---------------------------------------------------------------------------------------
// TDataAcquisitionDevice

TDataAcquisitionDevice::TDataAcquisitionDevice(uint32_t address, const QString& name, int index)
    : FDeviceAddress(address), FDeviceIndex(index), FDeviceName(name) {}

TDataAcquisitionDevice::~TDataAcquisitionDevice() { Stop(); }

TDataAcquisitionItem* TDataAcquisitionDevice::AddItem(TModbusItem* item) {
  auto it = std::make_unique<TDataAcquisitionItem>(item, this);
  it->FColumn = FSamples.AddCurve();
  it->FSimulating = FSimulating;
  FItems.push_back(std::move(it));
  FRow.assign(FItems.size(), 0.0f);
  return FItems.back().get();
}

void TDataAcquisitionDevice::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  FSamples.RemoveCurve(FItems[size_t(i)]->FColumn);
  FItems.erase(FItems.begin() + i);
  for (int k = 0; k < Count(); ++k) FItems[size_t(k)]->FColumn = k;
  FRow.assign(FItems.size(), 0.0f);
}

void TDataAcquisitionDevice::ClearItems() {
  while (Count()) Delete(Count() - 1);
  FSamples.Clear();
}

void TDataAcquisitionDevice::BuildReadGroups() {
  FGroups.clear();
  for (int kind = 0; kind < kModbusItemTypeCount; ++kind) {
    std::vector<TModbusItem*> items;
    for (const auto& c : FItems)
      if (c->FModbusItem && c->FItemType == kind) {
        c->FModbusItem->FUseAltAddr = false;  // reads use the primary address
        items.push_back(c->FModbusItem);
      }
    std::stable_sort(items.begin(), items.end(), TModbusItemAddressComparer());
    auto& list = FReadParamGroupList[size_t(kind)];
    list.clear();
    TModbusItemGroup* group = nullptr;
    for (size_t k = 0; k < items.size(); ++k) {
      if (!group || items[k]->AddrToUse() != uint32_t(items[k - 1]->AddrToUse()) + 1) {
        FGroups.push_back(std::make_unique<TModbusItemGroup>());
        group = FGroups.back().get();
        list.push_back(group);
      }
      group->push_back(items[k]);
    }
  }
}

bool TDataAcquisitionDevice::OpenSampleFile(const QString& name) {
  FFileStream = std::make_unique<TSampleFileWriter>();
  std::string err;
  const int records = FBufferSize / (8 + 4 * Count());
  if (!FFileStream->Open(Str(name), Count(), std::max(records, 1), &err)) {
    FLastError = QStr(err);
    FFileStream.reset();
    return false;
  }
  return true;
}

bool TDataAcquisitionDevice::Start(bool save, const QString& sampleFileName, int samplesBetweenFlush) {
  FLastError.clear();
  FSamples.Clear();
  for (auto& c : FItems) c->Start();
  FRunning = true;
  if (FLoading) {
    FSaveToFile = false;
    return true;
  }
  BuildReadGroups();
  FSaveToFile = save;
  FBufferSize = samplesBetweenFlush * (Count() * 4 + 8);
  if (save && !OpenSampleFile(sampleFileName)) {
    FSaveToFile = false;
    return false;
  }
  return true;
}

bool TDataAcquisitionDevice::Stop() {
  bool ok = true;
  if (FFileStream) {
    ok = FFileStream->Close();
    if (!ok) FLastError = QStr(FFileStream->LastError());
    FFileStream.reset();
  }
  FSaveToFile = false;
  return ok;
}

bool TDataAcquisitionDevice::NewTime(bool newFile, const QString& newSampleFileName, double time) {
  FCurrentTime = time;
  if (FLoading) return true;
  bool ok = true;
  if (FSaveToFile && newFile) {
    if (FFileStream && !FFileStream->Close()) ok = false;
    if (!OpenSampleFile(newSampleFileName)) ok = false;
  }
  for (int i = 0; i < Count(); ++i) {
    TDataAcquisitionItem* c = FItems[size_t(i)].get();
    float v = 0;
    if (FSimulating) {
      if (FOnGetSimulationValue) FOnGetSimulationValue(this, i, v);
    } else {
      v = c->GetDataValue();
    }
    c->AddTimeY(v, FCurrentTime);
  }
  FSamples.AppendRow(FCurrentTime, FRow.data());
  if (FSaveToFile && FFileStream && !FFileStream->WriteRecord(FCurrentTime, FRow.data())) {
    FLastError = QStr(FFileStream->LastError());
    ok = false;
  }
  for (int i = 0; i < Count(); ++i) FItems[size_t(i)]->FOnNewValue.Invoke(FItems[size_t(i)].get(), FRow[size_t(i)]);
  return ok;
}

bool TDataAcquisitionDevice::LoadFile(const QString& sampleFileName) {
  std::string err;
  size_t records = 0;
  bool ok = LoadSampleFile(Str(sampleFileName), FSamples, &err, &records);
  if (!ok) FLastError = QStr(err);
  if (FSamples.Count()) {
    FCurrentTime = FSamples.LastTime();
    for (int i = 0; i < Count(); ++i) FItems[size_t(i)]->FSimulatedValue = FSamples.LastValue(i);
  }
  FLoading = false;
  FRunning = false;
  return ok;
}

void TDataAcquisitionDevice::GetChangedValues(TLabelList& registers) {
  registers.clear();
  for (auto& c : FItems)
    if (c->FValueChanged) {
      c->UpdateToNew();
      if (c->FModbusItem) registers.push_back(c->FModbusItem->FWPXIndex);
    }
}

void TDataAcquisitionDevice::CheckIfValuesChanged() {
  for (auto& c : FItems) c->CheckIfValueChanged();
}

void TDataAcquisitionDevice::SetSimulating(bool b) {
  FSimulating = b;
  for (auto& c : FItems) c->FSimulating = b;
}

int TDataAcquisitionDevice::IndexOfMBLabel(const QString& label) const {
  for (int i = 0; i < Count(); ++i) {
    const TModbusItem* m = FItems[size_t(i)]->FModbusItem;
    if (m && m->FWPXLabel.compare(label, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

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

void TDataAcquisitionDevice::ReadSettingsConfig(const TIniFile& ini, int i, TModbusParameterList* params) {
  ClearItems();
  const int n = std::clamp(ini.ReadInteger(DeviceSection(i), "NumCurves", 0), 0, kMaxCurvesPerDevice);
  if (!params) return;
  for (int k = 0; k < n; ++k) {
    const std::string s = CurveSection(i, k);
    const QString label = QStr(ini.ReadString(s, "MBLabel", ""));
    const int idx = label.trimmed().isEmpty() ? -1 : params->IndexOfLabel(label);
    if (idx < 0) continue;  // the configuration no longer has it
    TModbusItem* item = params->Items(idx);
    item->FInDataAcquision = true;
    TDataAcquisitionItem* c = AddItem(item);
    c->SetColor(FileColorToRgb(uint32_t(ini.ReadInt64(s, "Color", RgbToFileColor(c->Color())))));
    c->SetLineWidth(ini.ReadInteger(s, "Width", c->LineWidth()));
  }
}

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

// ---------------------------------------------------------------------------------------
// TDataAcquisitionDeviceList

TDataAcquisitionDeviceList::TDataAcquisitionDeviceList() = default;
TDataAcquisitionDeviceList::~TDataAcquisitionDeviceList() = default;

TDataAcquisitionDevice* TDataAcquisitionDeviceList::Add(uint32_t address, const QString& name, int index) {
  FDevices.push_back(std::make_unique<TDataAcquisitionDevice>(address, name, index));
  TDataAcquisitionDevice* d = FDevices.back().get();
  d->SetSimulating(FSimulate);
  return d;
}

void TDataAcquisitionDeviceList::Delete(int i) {
  if (i >= 0 && i < Count()) FDevices.erase(FDevices.begin() + i);
}

void TDataAcquisitionDeviceList::Clear() { FDevices.clear(); }

void TDataAcquisitionDeviceList::NextFileTime() {
  if (FNewFileEvery == nfeDay) {
    FDNextFileTime = 1;
    FNextFileTime = std::floor(FCurTime) + 1;
  } else if (FNewFileEvery == nfeWeek) {
    FDNextFileTime = 7;
    FNextFileTime = std::floor(FCurTime) - DayOfTheWeek(FCurTime) + 1 + 7;
  }
}

QString TDataAcquisitionDeviceList::RollOverBaseName(double from) const {
  return FProjectName + QStringLiteral(". From ") + DaysToFileDateTime(from) + QStringLiteral(" To ") +
         DaysToFileDate(FNextFileTime);
}

void TDataAcquisitionDeviceList::NameFiles(const QString& fileName) {
  if (FAutoStoreData) {
    FCurTime = FNow();
    FFilePath = FAutoStoreFolder.isEmpty() ? QString() : QDir::fromNativeSeparators(FAutoStoreFolder);
    if (!FFilePath.isEmpty() && !FFilePath.endsWith(QLatin1Char('/'))) FFilePath += QLatin1Char('/');
    if (FNewFileEvery != nfeNever) {
      NextFileTime();
      FBaseFileName = RollOverBaseName(FCurTime);
    } else {
      const QString dt = DaysToFileDateTime(FCurTime);
      FBaseFileName = FProjectName + QStringLiteral(". ") + dt.left(10) + QStringLiteral(". ") + dt.mid(11);
    }
    FFileName = FFilePath + FBaseFileName + QStringLiteral(".kvacq");
  } else {
    FCurTime = FNow();
    FFileName = fileName;
    QFileInfo fi(fileName);
    FFilePath = fi.path() == QStringLiteral(".") && !fileName.startsWith(QStringLiteral("./"))
                    ? QString()
                    : fi.path() + QLatin1Char('/');
    FBaseFileName = fi.completeBaseName();
    FNewFileEvery = nfeNever;
  }
}

QString TDataAcquisitionDeviceList::SampleFileName(int i) const {
  return FFilePath + FBaseFileName + QStringLiteral(". ") + TwoDigits(i) + QStringLiteral(".kvsmp");
}

bool TDataAcquisitionDeviceList::Start(bool save, const QString& fileName, int samplesBetweenFlush) {
  FLastError.clear();
  bool ok = true;
  FSaveToFile = save;
  if (save) {
    NameFiles(fileName);
    if (!WriteDataConfig(FFileName)) ok = false;
    if (FOnFileNameChanged) FOnFileNameChanged(this);
  }
  for (int i = 0; i < Count(); ++i) {
    if (!FDevices[size_t(i)]->Start(save, save ? SampleFileName(i) : QString(), samplesBetweenFlush)) {
      if (FLastError.isEmpty()) FLastError = FDevices[size_t(i)]->LastError();
      ok = false;
    }
  }
  FOnStart.Invoke(this);
  return ok;
}

bool TDataAcquisitionDeviceList::Stop() {
  bool ok = true;
  for (auto& d : FDevices)
    if (!d->Stop()) {
      if (FLastError.isEmpty()) FLastError = d->LastError();
      ok = false;
    }
  FOnStop.Invoke(this);
  if (FSaveToFile) FOnDoneSaving.Invoke(this, FFileName);
  return ok;
}

bool TDataAcquisitionDeviceList::NewTime(double time) {
  bool ok = true;
  bool newFile = false;
  if (FSaveToFile && FNewFileEvery != nfeNever && time >= FNextFileTime) {
    const double boundary = FNextFileTime;
    FNextFileTime += FDNextFileTime;
    FBaseFileName = RollOverBaseName(boundary);
    FFileName = FFilePath + FBaseFileName + QStringLiteral(".kvacq");
    if (!WriteDataConfig(FFileName)) ok = false;
    if (FOnFileNameChanged) FOnFileNameChanged(this);
    newFile = true;
  }
  for (int i = 0; i < Count(); ++i)
    if (!FDevices[size_t(i)]->NewTime(newFile, newFile ? SampleFileName(i) : QString(), time)) {
      if (FLastError.isEmpty()) FLastError = FDevices[size_t(i)]->LastError();
      ok = false;
    }
  FOnNewTime.Invoke(this, time);
  return ok;
}

bool TDataAcquisitionDeviceList::WriteDataConfig(const QString& fileName) {
  TIniFile ini(Str(fileName));
  ini.Clear();  // the file is written whole
  ini.WriteInteger("General", "NumDevices", Count());
  ini.WriteString("General", "ProjectName", Str(FProjectName));
  ini.WriteString("General", "NewFileEvery", NewFileEveryName(FNewFileEvery));
  for (int i = 0; i < Count(); ++i) FDevices[size_t(i)]->WriteDataConfig(ini, i);
  if (FOnWriteDataConfig) FOnWriteDataConfig(this, ini);
  std::string err;
  if (!ini.UpdateFile(&err)) {
    FLastError = QStr(err);
    return false;
  }
  return true;
}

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
    ini.WriteInteger(DeviceSection(i), "NumCurves", 0);  // keeps the device section before its curves
    FDevices[size_t(i)]->WriteSettingsConfig(ini, i);
  }
}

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

bool TDataAcquisitionDeviceList::LoadFile(const QString& fileName) {
  FLastError.clear();
  if (!ReadDataConfig(fileName)) return false;
  for (auto& d : FDevices) d->FLoading = true;
  Start(false, QString(), 120);
  const QFileInfo fi(fileName);
  const QString base = (fi.path() == QStringLiteral(".") ? QString() : fi.path() + QLatin1Char('/')) + fi.completeBaseName();
  for (int i = 0; i < Count(); ++i) {
    TDataAcquisitionDevice* d = FDevices[size_t(i)].get();
    if (!d->LoadFile(base + QStringLiteral(". ") + TwoDigits(i) + QStringLiteral(".kvsmp"))) {
      // A missing sample file ends the load at that device.
      for (int k = i; k < Count(); ++k) {
        FDevices[size_t(k)]->FLoading = false;
        FDevices[size_t(k)]->FRunning = false;
      }
      break;
    }
  }
  FOnDoneLoading.Invoke(this);
  return true;
}

int TDataAcquisitionDeviceList::IndexOfDeviceAddress(uint32_t address) const {
  for (int i = 0; i < Count(); ++i)
    if (FDevices[size_t(i)]->FDeviceAddress == address) return i;
  return -1;
}

void TDataAcquisitionDeviceList::CheckIfValuesChanged() {
  for (auto& d : FDevices) d->CheckIfValuesChanged();
}

void TDataAcquisitionDeviceList::SetSimulate(bool b) {
  FSimulate = b;
  for (auto& d : FDevices) d->SetSimulating(b);
}

void TDataAcquisitionDeviceList::SetOnGetSimulationValue(const TGetSimulationValueEvent& callback) {
  for (auto& d : FDevices) d->FOnGetSimulationValue = callback;
}

}  // namespace kv
