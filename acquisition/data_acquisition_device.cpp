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
#include "model/day_count.h"

namespace kv {

namespace {

std::string Str(const QString& s) { return s.toStdString(); }
QString QStr(const std::string& s) { return QString::fromStdString(s); }
// The width is a minimum, so 3 gives "03" and 12 gives "12", while 123 stays "123".
QString TwoDigits(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TDataAcquisitionDevice

TDataAcquisitionDevice::TDataAcquisitionDevice(uint32_t address, const QString& name, int index)
    : FDeviceAddress(address), FDeviceIndex(index), FDeviceName(name) {}

// Destruction goes through Stop, so a sample file still open is closed; its Close result is
// dropped here.
TDataAcquisitionDevice::~TDataAcquisitionDevice() { Stop(); }

// Each curve gets a fresh column from the store and the device's simulating flag. FRow is rebuilt
// to one zeroed float per curve, because NewTime fills it by index and hands its data to the store
// and the writer.
TDataAcquisitionItem* TDataAcquisitionDevice::AddItem(TModbusItem* item) {
  auto it = std::make_unique<TDataAcquisitionItem>(item, this);
  it->SetColumn(FSamples.AddCurve());
  it->FSimulating = FSimulating;
  FItems.push_back(std::move(it));
  FRow.assign(FItems.size(), 0.0f);
  return FItems.back().get();
}

// An out-of-range index is ignored. After the column is removed, the remaining curves are
// renumbered in order, so deleting curve 1 of 3 moves the former curve 2 to column 1.
void TDataAcquisitionDevice::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  FSamples.RemoveCurve(FItems[size_t(i)]->Column());
  FItems.erase(FItems.begin() + i);
  for (int k = 0; k < Count(); ++k) FItems[size_t(k)]->SetColumn(k);
  FRow.assign(FItems.size(), 0.0f);
}

// Deleting from the back removes every curve and its column, then drops any rows left in the
// store.
void TDataAcquisitionDevice::ClearItems() {
  while (Count()) Delete(Count() - 1);
  FSamples.Clear();
}

// Splits the items of each kind into runs of consecutive addresses. Addresses 10, 11, 12 and 20
// give the groups {10,11,12} and {20}; a duplicate 10, 10 starts a second group, because 10 is not
// 10 + 1. Items without a Modbus item are skipped.
void TDataAcquisitionDevice::BuildReadGroups() {
  // FGroups owns the groups that the per-kind lists point to, so clearing it frees them; every
  // list is then cleared before it is refilled.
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
      // On the first item of a kind, group is still null, so items[k - 1] is never evaluated.
      if (!group || items[k]->AddrToUse() != uint32_t(items[k - 1]->AddrToUse()) + 1) {
        FGroups.push_back(std::make_unique<TModbusItemGroup>());
        group = FGroups.back().get();
        list.push_back(group);
      }
      group->push_back(items[k]);
    }
  }
}

// A record is 8 bytes of time plus 4 per curve. Flushing every 120 samples with 3 curves gives
// FBufferSize 2400 and 2400 / 20 = 120 records; at least 1 is used. On failure the writer is
// dropped, so FFileStream is null.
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

// Samples are cleared and each curve's edit state is reset, even when loading. Loading skips the
// read groups and the file. FBufferSize must be set before OpenSampleFile, which divides it into
// records.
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

// Returns true when no file was open. FSaveToFile is cleared in every case.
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

// The time is stored even while loading. When a new file is due, a failed open leaves FFileStream
// null, so the writes below are skipped until the next new file.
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
      // Without a callback a simulated sample stays 0.
      if (FOnGetSimulationValue) FOnGetSimulationValue(this, i, v);
    } else {
      v = c->GetDataValue();
    }
    FRow[size_t(i)] = v;
    // The item keeps the sample as its simulated value, so it always holds the last one.
    c->AddTimeY(v, FCurrentTime);
  }
  FSamples.AppendRow(FCurrentTime, FRow.data());
  if (FSaveToFile && FFileStream && !FFileStream->WriteRecord(FCurrentTime, FRow.data())) {
    FLastError = QStr(FFileStream->LastError());
    ok = false;
  }
  // Raised only after the row is in the store and the file, so handlers can read the row.
  for (int i = 0; i < Count(); ++i) FItems[size_t(i)]->FOnNewValue.Invoke(FItems[size_t(i)].get(), FRow[size_t(i)]);
  return ok;
}

// A single device goes through the same batch loader as the list.
bool TDataAcquisitionDevice::LoadFile(const QString& sampleFileName) {
  std::vector<TSampleFileLoad> one{SampleFileLoad(sampleFileName)};
  LoadSampleFiles(one);
  return FinishLoad(one[0]);
}

TSampleFileLoad TDataAcquisitionDevice::SampleFileLoad(const QString& sampleFileName) {
  TSampleFileLoad load;
  load.Path = Str(sampleFileName);
  load.Store = &FSamples;
  return load;
}

// The last row's time becomes the current time and each curve's last value its simulated value.
// FLoading and FRunning are cleared even when the load failed.
bool TDataAcquisitionDevice::FinishLoad(const TSampleFileLoad& load) {
  const bool ok = load.Error.empty();
  if (!ok) FLastError = QStr(load.Error);
  if (FSamples.Count()) {
    FCurrentTime = FSamples.LastTime();
    for (int i = 0; i < Count(); ++i) FItems[size_t(i)]->FSimulatedValue = FSamples.LastValue(i);
  }
  FLoading = false;
  FRunning = false;
  return ok;
}

// A changed curve without a Modbus item still makes the result true, but adds no register.
bool TDataAcquisitionDevice::GetChangedValues(TLabelList& registers) {
  registers.clear();
  bool any = false;
  for (auto& c : FItems)
    if (c->FValueChanged) {
      c->UpdateToNew();
      any = true;
      if (c->FModbusItem) registers.push_back(c->FModbusItem->FWPXIndex);
    }
  return any;
}

void TDataAcquisitionDevice::ValuesWritten(bool written) {
  for (auto& c : FItems) c->ValueWritten(written);
}

void TDataAcquisitionDevice::CheckIfValuesChanged() {
  for (auto& c : FItems) c->CheckIfValueChanged();
}

void TDataAcquisitionDevice::SetSimulating(bool b) {
  FSimulating = b;
  for (auto& c : FItems) c->FSimulating = b;
}

// First case-insensitive match, or -1.
int TDataAcquisitionDevice::IndexOfMBLabel(const QString& label) const {
  for (int i = 0; i < Count(); ++i) {
    const TModbusItem* m = FItems[size_t(i)]->FModbusItem;
    if (m && m->FWPXLabel.compare(label, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// TDataAcquisitionDeviceList

TDataAcquisitionDeviceList::TDataAcquisitionDeviceList() = default;
TDataAcquisitionDeviceList::~TDataAcquisitionDeviceList() = default;

// A new device takes the list's simulate flag.
TDataAcquisitionDevice* TDataAcquisitionDeviceList::Add(uint32_t address, const QString& name, int index) {
  FDevices.push_back(std::make_unique<TDataAcquisitionDevice>(address, name, index));
  TDataAcquisitionDevice* d = FDevices.back().get();
  d->SetSimulating(FSimulate);
  return d;
}

// An out-of-range index is ignored; the destroyed device's destructor runs Stop.
void TDataAcquisitionDeviceList::Delete(int i) {
  if (i >= 0 && i < Count()) FDevices.erase(FDevices.begin() + i);
}

void TDataAcquisitionDeviceList::Clear() { FDevices.clear(); }

// The description file is written before the devices open their sample files. Every device is
// started even after a failure; the first error is kept, and FOnStart fires in all cases.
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

// Every device is stopped even after one fails. FOnDoneSaving gets the description file name only
// when saving.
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
  // The file is named after the boundary passed, not the tick's time. The boundary advances by one
  // FDNextFileTime step only, so after a jump of several steps the following ticks roll over
  // again.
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

bool TDataAcquisitionDeviceList::LoadFile(const QString& fileName) {
  FLastError.clear();
  if (!ReadDataConfig(fileName)) return false;
  // Set before Start, so Start skips read groups and files.
  for (auto& d : FDevices) d->FLoading = true;
  Start(false, QString(), 120);
  const QFileInfo fi(fileName);
  // A bare file name keeps no "./" prefix. For "data/run.kvacq", device 3 reads "data/run.
  // 03.kvsmp".
  const QString base = (fi.path() == QStringLiteral(".") ? QString() : fi.path() + QLatin1Char('/')) + fi.completeBaseName();
  // All devices' sample files at once, side by side.
  std::vector<TSampleFileLoad> loads;
  for (int i = 0; i < Count(); ++i)
    loads.push_back(FDevices[size_t(i)]->SampleFileLoad(base + QStringLiteral(". ") + TwoDigits(i) + QStringLiteral(".kvsmp")));
  LoadSampleFiles(loads);
  for (int i = 0; i < Count(); ++i) {
    // True is returned even when a sample file failed; only an unreadable description returns
    // false.
    if (!FDevices[size_t(i)]->FinishLoad(loads[size_t(i)])) {
      // A missing sample file ends the load at that device: the devices after it stay
      // empty.
      for (int k = i + 1; k < Count(); ++k) {
        FDevices[size_t(k)]->ClearSamples();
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

// Only the devices present now get the callback; devices added later do not.
void TDataAcquisitionDeviceList::SetOnGetSimulationValue(const TGetSimulationValueEvent& callback) {
  for (auto& d : FDevices) d->FOnGetSimulationValue = callback;
}

}  // namespace kv
