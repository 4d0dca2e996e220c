// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "devices/device_properties.h"
#include "devices/device_properties_list.h"
#include "modbus/device_info_handler.h"

namespace kv {

// One device family this program describes: how files and options name it, what the
// device-type register says for it, the newest software it knows, and its factory.
struct TDeviceFamily {
  TDeviceType Type = dtUnknown;
  QString Key;            // "rdc210", "qva", "rdc260"
  const char* Name = "";  // untranslated: "RDC 210", "QVA", "RDC 260"
  int TypeID = 0;         // the device-type register's value
  int NewestMajor = 0, NewestMinor = 0;
  std::function<std::unique_ptr<TDeviceProperties>()> Create;
  // The handler of the family's information block.
  std::function<std::unique_ptr<TDeviceInfoHandler>(TModbusConnectionHandler*)> CreateInfoHandler;
};

// Every family, in the order of the type enumeration.
const std::vector<TDeviceFamily>& DeviceFamilies();
// The family of a type; nullptr for dtUnknown.
const TDeviceFamily* FindDeviceFamily(TDeviceType t);

// "rdc210", "rdc260", "qva" (empty for dtUnknown) and back (case and blanks ignored).
QString FamilyKey(TDeviceType t);
TDeviceType FamilyFromKey(const QString& key);
// The translated name of a family: "RDC 210", "QVA", "RDC 260", "Unknown".
QString FamilyName(TDeviceType t);
TDeviceType FamilyOfTypeID(int typeID);
// The newest device software this program supports for a family.
void NewestSupportedVersion(TDeviceType t, int& major, int& minor);

// The information-block handler of a family; devices of no known family answer with
// the controllers' block.
std::unique_ptr<TDeviceInfoHandler> CreateInfoHandler(TDeviceType t, TModbusConnectionHandler* link);

// A family's description, set up; nullptr for dtUnknown. Without a version it starts
// with the active device's.
std::unique_ptr<TDeviceProperties> CreateFamilyProperties(TDeviceType t);
std::unique_ptr<TDeviceProperties> CreateFamilyProperties(TDeviceType t, TDeviceVersion version);
// The factory of device lists: a description of the list's family; any other type
// throws std::invalid_argument("Wrong device type!").
TCreateDevicePropertiesObjectEvent FamilyFactory();

}  // namespace kv
