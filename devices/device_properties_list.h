// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "devices/device_properties.h"

namespace kv {

class TDevicePropertiesList;

// Makes a new description of a family; nullptr (or an exception) when it cannot.
using TCreateDevicePropertiesObjectEvent =
    std::function<std::unique_ptr<TDeviceProperties>(TDevicePropertiesList* sender, TDeviceType deviceType)>;

// Limits that keep a file that is no configuration from costing unbounded memory or time.
// A Modbus line addresses at most 247 servers, so no set-up has more devices. A device
// has five sections; an RDC 210 or RDC 260 writes about 980 keys (452 of them in its
// parameter section), a QVA fewer. The limits leave room for the rows of newer software
// and for sections of other programs, and no more: every key held costs memory.
constexpr int kMaxPanelCount = 247;
constexpr qint64 kMaxConfigFileSize = 16 * 1024 * 1024;
constexpr int kMaxConfigSections = 5 * kMaxPanelCount + 64;
constexpr int kMaxConfigKeysPerSection = 1024;
constexpr int kMaxConfigKeysPerDevice = 1536;
constexpr int kMaxConfigKeys = kMaxPanelCount * kMaxConfigKeysPerDevice + kMaxConfigKeysPerSection;

// The descriptions of all devices of one family that the user works on at once, read
// and written as one configuration file. A member's position + 1 is its device address
// after a multi-device file was loaded.
class TDevicePropertiesList {
 public:
  TDevicePropertiesList(TDeviceType deviceType, TCreateDevicePropertiesObjectEvent onCreate, bool ownsObjects = true);
  ~TDevicePropertiesList();
  TDevicePropertiesList(const TDevicePropertiesList&) = delete;
  TDevicePropertiesList& operator=(const TDevicePropertiesList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TDeviceProperties* Items(int i) const { return FItems.at(size_t(i)); }
  TDeviceProperties* operator[](int i) const { return Items(i); }
  TDeviceType DeviceType() const { return FDeviceType; }
  void SetDeviceType(TDeviceType t) { FDeviceType = t; }
  bool OwnsObjects() const { return FOwnsObjects; }

  // A new description made by the factory for the list's family (set up and appended);
  // nullptr when the factory made none.
  TDeviceProperties* AddDevice();
  // Appends a description made elsewhere: owned when the list owns its objects.
  void Add(std::unique_ptr<TDeviceProperties> props);
  // Appends a reference (lists that do not own their objects).
  void Add(TDeviceProperties* props);
  void Delete(int i);
  void Clear();

  // Loads a configuration file. False with a message when the file cannot be read, is
  // no configuration file or names no family (and `forceDeviceType` is dtUnknown).
  bool LoadFromFile(const QString& fileName, TDeviceType forceDeviceType, QString* error = nullptr);
  // Writes every member; the file is replaced atomically, so a failed save leaves the
  // previous file as it was. What an existing file holds besides the devices' own keys
  // (sections and keys of other programs or newer versions) is kept.
  bool SaveToFile(const QString& fileName, QString* error = nullptr) const;

  bool OneParamVisible(int idx) const;
  bool AllParamsVisible(int idx) const;
  bool EqualParamValue(int idx) const;
  // Scaled parameters whose static range does not fit a signed register.
  void CheckMaxMinLimitsForFloats(QStringList& list) const;
  bool LoadAdditionalParams(const QString& fileName, QString* error = nullptr);
  void ClearAdditionalParams();

  // The family stored in a configuration file (dtUnknown when none can be found).
  static TDeviceType ReadDeviceType(const QString& fileName);
  // The number of devices in a configuration file, 0 counted as 1.
  static int ReadPanelCount(const QString& fileName);

  // The family of a parsed configuration: "DeviceType_str", else the older "DeviceType".
  static TDeviceType DeviceTypeOf(const TIniFile& ini);
  // Parses a configuration file within the limits above.
  static bool ReadConfigFile(const QString& fileName, TIniFile& ini, QString* error);

  TCreateDevicePropertiesObjectEvent FOnCreateDevicePropertiesObject;

 private:
  std::unique_ptr<TDeviceProperties> Create(TDeviceType t, QString* error);
  // Copies into `ini` what the existing file holds that the devices do not write.
  void KeepForeignContent(const QString& fileName, TIniFile& ini) const;

  TDeviceType FDeviceType;
  bool FOwnsObjects;
  std::vector<TDeviceProperties*> FItems;
  std::vector<std::unique_ptr<TDeviceProperties>> FOwned;
};

}  // namespace kv
