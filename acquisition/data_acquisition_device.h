// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "acquisition/data_acquisition_item.h"
#include "acquisition/sample_file.h"
#include "acquisition/sample_store.h"
#include "base/ini_file.h"
#include "base/multicast_event.h"
#include "model/modbus_item_list.h"

namespace kv {

enum TNewFileEvery { nfeNever, nfeDay, nfeWeek };
// "Never", "Every day at approximately 00:00", "Every Monday at approximately 00:00".
QString NewFileEveryText(TNewFileEvery e);
const char* NewFileEveryName(TNewFileEvery e);
// The member for its name (case-insensitive); `def` for an unknown or empty name.
TNewFileEvery NewFileEveryFromName(const std::string& name, TNewFileEvery def);

// Text forms of date-times kept as days since 1899-12-30, as the file names use them.
QString DaysToFileDateTime(double days);  // YYYY-MM-DD HH_NN
QString DaysToFileDate(double days);      // YYYY-MM-DD
// Monday 1 .. Sunday 7.
int DayOfTheWeek(double days);
double NowAsDays();

// Colours in the acquisition files are 0x00BBGGRR; curves keep 0xRRGGBB.
uint32_t RgbToFileColor(uint32_t rgb);
uint32_t FileColorToRgb(uint32_t color);

// What the device list needs of a device of the open configuration: its bus address
// and the parameters whose labels the settings file names.
struct TAcqConfigDevice {
  uint32_t Address = 0;
  TModbusParameterList* Params = nullptr;  // not owned
};

using TGetSimulationValueEvent = std::function<void(TDataAcquisitionDevice* device, int curve, float& value)>;

// The curves of one device and its sample file while recording.
class TDataAcquisitionDevice {
 public:
  TDataAcquisitionDevice(uint32_t address, const QString& name, int index);
  ~TDataAcquisitionDevice();
  TDataAcquisitionDevice(const TDataAcquisitionDevice&) = delete;
  TDataAcquisitionDevice& operator=(const TDataAcquisitionDevice&) = delete;

  uint32_t FDeviceAddress;
  int FDeviceIndex;
  QString FDeviceName;
  double FCurrentTime = 0;
  bool FSaveToFile = false;
  std::unique_ptr<TSampleFileWriter> FFileStream;
  int FBufferSize = 0;
  bool FRunning = false;
  bool FLoading = false;
  bool FSimulating = false;
  TGetSimulationValueEvent FOnGetSimulationValue;

  // The curves, in column order of the sample file.
  int Count() const { return static_cast<int>(FItems.size()); }
  TDataAcquisitionItem* Items(int i) const { return FItems.at(size_t(i)).get(); }
  TDataAcquisitionItem* AddItem(TModbusItem* item);
  void Delete(int i);
  void ClearItems();
  const TDeviceSamples& Samples() const { return FSamples; }
  // Drops every recorded row (all curves share them).
  void ClearSamples() { FSamples.Clear(); }

  // False with LastError() when the sample file cannot be created.
  bool Start(bool save, const QString& sampleFileName, int samplesBetweenFlush);
  bool Stop();
  bool NewTime(bool newFile, const QString& newSampleFileName, double time);
  // False when the file cannot be read; a short last record is dropped silently.
  bool LoadFile(const QString& sampleFileName);
  // Loading several devices' files together (LoadSampleFiles): the file into this
  // device's store, then what is left to do once the store holds its rows (the last
  // values, the error of `load`, false when it failed, and not loading any more).
  TSampleFileLoad SampleFileLoad(const QString& sampleFileName);
  bool FinishLoad(const TSampleFileLoad& load);
  const std::vector<TModbusItemGroup*>& GetReadParamGroupList(TModbusItemType kind) const {
    return FReadParamGroupList[kind];
  }
  // Takes over every edited value (their registers to write in `registers`); true when
  // any was taken over, whose note then waits for ValuesWritten.
  bool GetChangedValues(TLabelList& registers);
  void ValuesWritten(bool written);
  void CheckIfValuesChanged();
  void SetSimulating(bool b);
  int IndexOfMBLabel(const QString& label) const;
  const QString& LastError() const { return FLastError; }

  void WriteSettingsConfig(TIniFile& ini, int i) const;
  void ReadSettingsConfig(const TIniFile& ini, int i, TModbusParameterList* params);
  void WriteDataConfig(TIniFile& ini, int i) const;
  void ReadDataConfig(const TIniFile& ini, int i);

 private:
  void BuildReadGroups();
  bool OpenSampleFile(const QString& name);

  std::vector<std::unique_ptr<TDataAcquisitionItem>> FItems;
  TDeviceSamples FSamples;
  std::vector<float> FRow;  // the row being built by NewTime
  std::array<std::vector<TModbusItemGroup*>, kModbusItemTypeCount> FReadParamGroupList;
  std::vector<std::unique_ptr<TModbusItemGroup>> FGroups;  // owns what the lists point to
  QString FLastError;
};

// All devices of one acquisition: names the files, records, rolls over and loads.
class TDataAcquisitionDeviceList {
 public:
  TDataAcquisitionDeviceList();
  ~TDataAcquisitionDeviceList();

  TMulticastEvent<TDataAcquisitionDeviceList*> FOnStart;
  TMulticastEvent<TDataAcquisitionDeviceList*> FOnStop;
  std::function<void(TDataAcquisitionDeviceList*)> FOnFileNameChanged;
  TMulticastEvent<TDataAcquisitionDeviceList*, double> FOnNewTime;
  TMulticastEvent<TDataAcquisitionDeviceList*> FOnDoneLoading;
  QString FFilePath;
  QString FBaseFileName;
  QString FProjectName;
  bool FSaveToFile = false;
  QString FFileName;
  TNewFileEvery FNewFileEvery = nfeDay;
  double FNextFileTime = 0;
  double FDNextFileTime = 0;
  QString FAutoStoreFolder;
  bool FAutoStoreData = true;
  double FCurTime = 0;
  bool FSimulate = false;
  std::function<void(TDataAcquisitionDeviceList*, TIniFile&)> FOnWriteDataConfig;
  std::function<void(TDataAcquisitionDeviceList*, const TIniFile&)> FOnReadDataConfig;
  TMulticastEvent<TDataAcquisitionDeviceList*, const QString&> FOnDoneSaving;
  // The clock in days since 1899-12-30, local time; tests set their own.
  std::function<double()> FNow = NowAsDays;

  int Count() const { return static_cast<int>(FDevices.size()); }
  TDataAcquisitionDevice* Items(int i) const { return FDevices.at(size_t(i)).get(); }
  TDataAcquisitionDevice* Add(uint32_t address, const QString& name, int index);
  void Delete(int i);
  void Clear();

  // False with LastError() when a file cannot be written.
  bool Start(bool save, const QString& fileName, int samplesBetweenFlush);
  bool Stop();
  bool NewTime(double time);
  // False with LastError() when the description file cannot be read.
  bool LoadFile(const QString& fileName);
  bool WriteDataConfig(const QString& fileName);
  bool ReadDataConfig(const QString& fileName);
  // The same over an INI already read (replaces all devices and curves).
  void ReadDataConfig(const TIniFile& ini);
  void WriteSettingsConfig(TIniFile& ini) const;
  void ReadSettingsConfig(const std::vector<TAcqConfigDevice>& config, const TIniFile& ini);
  int IndexOfDeviceAddress(uint32_t address) const;
  void CheckIfValuesChanged();
  void SetSimulate(bool b);
  void SetOnGetSimulationValue(const TGetSimulationValueEvent& callback);
  // The sample file of device i for the current base name.
  QString SampleFileName(int i) const;
  const QString& LastError() const { return FLastError; }

 private:
  void NameFiles(const QString& fileName);
  void NextFileTime();
  QString RollOverBaseName(double from) const;

  std::vector<std::unique_ptr<TDataAcquisitionDevice>> FDevices;
  QString FLastError;
};

}  // namespace kv
