// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_family_registry.h"
#include "model/translate_qt.h"

#include <stdexcept>

#include "base/translate.h"
#include "devices/qva/qva_catalogue.h"
#include "devices/qva/qva_properties.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/device_info.h"

namespace kv {

namespace {
// Creates the controllers' information handler. Both controller families use it, and so does
// CreateInfoHandler for an unknown type.
std::unique_ptr<TDeviceInfoHandler> WPXInfo(TModbusConnectionHandler* link) {
  return std::make_unique<TWPXControllerInfoHandler>(link);
}
}  // namespace

const std::vector<TDeviceFamily>& DeviceFamilies() {
  // A function-local static is built once on first use, with initialization that is thread-safe
  // since C++11, so pointers into it stay valid for the life of the program. RDC 260 reuses the
  // RDC 210 version limits and factory, passing its own type.
  static const std::vector<TDeviceFamily> families = {
      {dtRDC210, QStringLiteral("rdc210"), "RDC 210", kDeviceTypeRDC210, rdc210::kNewestSupportedMajor,
       rdc210::kNewestSupportedMinor, [] { return CreateRDC210FamilyProperties(dtRDC210); }, WPXInfo},
      {dtQVA, QStringLiteral("qva"), "QVA", kDeviceTypeQVA, qva::kNewestSupportedMajor, qva::kNewestSupportedMinor,
       []() -> std::unique_ptr<TDeviceProperties> { return TQVAProperties::New(); },
       [](TModbusConnectionHandler* link) -> std::unique_ptr<TDeviceInfoHandler> {
         return std::make_unique<TQVAInfoHandler>(link);
       }},
      {dtRDC260, QStringLiteral("rdc260"), "RDC 260", kDeviceTypeRDC260, rdc210::kNewestSupportedMajor,
       rdc210::kNewestSupportedMinor, [] { return CreateRDC210FamilyProperties(dtRDC260); }, WPXInfo},
  };
  return families;
}

// A linear search over the table. nullptr is returned for any type without an entry, dtUnknown
// included.
const TDeviceFamily* FindDeviceFamily(TDeviceType t) {
  for (const TDeviceFamily& f : DeviceFamilies())
    if (f.Type == t) return &f;
  return nullptr;
}

QString FamilyKey(TDeviceType t) {
  const TDeviceFamily* f = FindDeviceFamily(t);
  return f ? f->Key : QString();
}

TDeviceType FamilyFromKey(const QString& key) {
  // Keys are stored lower-case, so " RDC210 " matches "rdc210" and gives dtRDC210. No match gives
  // dtUnknown.
  const QString k = key.trimmed().toLower();
  for (const TDeviceFamily& f : DeviceFamilies())
    if (f.Key == k) return f.Type;
  return dtUnknown;
}

QString FamilyName(TDeviceType t) {
  const TDeviceFamily* f = FindDeviceFamily(t);
  // Translated on each call, so the result follows the current language; no family gives the
  // translation of "Unknown".
  return TrQ(f ? f->Name : "Unknown");
}

TDeviceType FamilyOfTypeID(int typeID) {
  for (const TDeviceFamily& f : DeviceFamilies())
    if (f.TypeID == typeID) return f.Type;
  return dtUnknown;
}

void NewestSupportedVersion(TDeviceType t, int& major, int& minor) {
  // A device of no known family is held to the controllers' newest software.
  const TDeviceFamily* f = FindDeviceFamily(t);
  // dtRDC210 has a table entry, so f is non-null from here on.
  if (!f) f = FindDeviceFamily(dtRDC210);
  major = f->NewestMajor;
  minor = f->NewestMinor;
}

std::unique_ptr<TDeviceInfoHandler> CreateInfoHandler(TDeviceType t, TModbusConnectionHandler* link) {
  const TDeviceFamily* f = FindDeviceFamily(t);
  // Types with no family get the controllers' information handler rather than nullptr.
  return f ? f->CreateInfoHandler(link) : WPXInfo(link);
}

std::unique_ptr<TDeviceProperties> CreateFamilyProperties(TDeviceType t) {
  const TDeviceFamily* f = FindDeviceFamily(t);
  return f ? f->Create() : nullptr;
}

std::unique_ptr<TDeviceProperties> CreateFamilyProperties(TDeviceType t, TDeviceVersion version) {
  std::unique_ptr<TDeviceProperties> p = CreateFamilyProperties(t);
  // The version is applied after the family's own setup, so SetVersion re-lays out analog inputs
  // only when the layout actually changes.
  if (p) p->SetVersion(version);
  return p;
}

TCreateDevicePropertiesObjectEvent FamilyFactory() {
  // The list argument is ignored. A type without a family throws instead of returning nullptr.
  return [](TDevicePropertiesList*, TDeviceType t) {
    std::unique_ptr<TDeviceProperties> p = CreateFamilyProperties(t);
    if (!p) throw std::invalid_argument("Wrong device type!");
    return p;
  };
}

}  // namespace kv
