// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_properties_list.h"
#include "model/translate_qt.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/atomic_file.h"
#include "base/number_text.h"
#include "base/translate.h"

namespace kv {

namespace {


// Used both when a factory produces no description and when a loaded file names no family that
// `forceDeviceType` can replace.
QString UnknownTypeMessage() { return TrQ("Unknown device type in file you are attempting to load."); }

// Counts section headers and key lines so that text far beyond any configuration is
// refused before it is parsed.
bool WithinStructureLimits(std::string_view text) {
  // `keys` counts key lines within the current section and restarts at each header, while
  // `allKeys` runs over the whole text; key lines before the first header count toward the first
  // `keys` run.
  int sections = 0, keys = 0, allKeys = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimView(text.substr(pos, end - pos));
    // A "\r\n" pair ends the line at '\r'; the '\n' then yields an empty line, which the next pass
    // skips.
    pos = end + 1;
    if (line.empty()) continue;
    // Any line starting with '[' counts as a section header and any other line holding '=' as a
    // key; all other lines cost nothing here.
    if (line[0] == '[') {
      if (++sections > kMaxConfigSections) return false;
      keys = 0;
    } else if (line.find('=') != std::string_view::npos) {
      // The scan stops as soon as any counter passes its limit, so an oversized text is refused
      // without ever reaching the INI parser.
      if (++keys > kMaxConfigKeysPerSection || ++allKeys > kMaxConfigKeys) return false;
    }
  }
  return true;
}

}  // namespace

TDevicePropertiesList::TDevicePropertiesList(TDeviceType deviceType, TCreateDevicePropertiesObjectEvent onCreate,
                                             bool ownsObjects)
    : FOnCreateDevicePropertiesObject(std::move(onCreate)), FDeviceType(deviceType), FOwnsObjects(ownsObjects) {}

TDevicePropertiesList::~TDevicePropertiesList() { Clear(); }

std::unique_ptr<TDeviceProperties> TDevicePropertiesList::Create(TDeviceType t, QString* error) {
  std::unique_ptr<TDeviceProperties> p;
  if (FOnCreateDevicePropertiesObject) {
    try {
      // A factory exception becomes the error text and a nullptr result; without a factory `p`
      // stays empty and the unknown-type message applies.
      p = FOnCreateDevicePropertiesObject(this, t);
    } catch (const std::exception& e) {
      if (error) *error = QString::fromUtf8(e.what());
      return nullptr;
    }
  }
  if (!p) {
    if (error) *error = UnknownTypeMessage();
    return nullptr;
  }
  // Setup runs here so that every description leaving Create has its handlers; a later Setup from
  // Add does nothing.
  p->Setup();
  return p;
}

TDeviceProperties* TDevicePropertiesList::AddDevice() {
  auto p = Create(FDeviceType, nullptr);
  if (!p) return nullptr;
  TDeviceProperties* raw = p.get();
  FOwned.push_back(std::move(p));  // made here: always ours to free
  FItems.push_back(raw);
  return raw;
}

void TDevicePropertiesList::Add(std::unique_ptr<TDeviceProperties> props) {
  if (!props) return;
  // Calling Setup again on an already set-up description does nothing, so descriptions from
  // Create<T> can be passed in too.
  props->Setup();
  FItems.push_back(props.get());
  FOwned.push_back(std::move(props));
}

void TDevicePropertiesList::Add(TDeviceProperties* props) {
  if (!props) return;
  props->Setup();
  FItems.push_back(props);
  // Without ownership only the pointer is kept; the caller must keep the description alive while
  // it is in the list.
  if (FOwnsObjects) FOwned.emplace_back(props);
}

void TDevicePropertiesList::Delete(int i) {
  // at() throws for a bad index before anything is erased; an owned description is destroyed when
  // its unique_ptr leaves FOwned.
  TDeviceProperties* p = FItems.at(size_t(i));
  FItems.erase(FItems.begin() + i);
  auto it = std::find_if(FOwned.begin(), FOwned.end(), [p](const auto& o) { return o.get() == p; });
  if (it != FOwned.end()) FOwned.erase(it);
}

void TDevicePropertiesList::Clear() {
  // Clearing FItems first means no raw pointer outlives the owned descriptions freed on the next
  // line; descriptions that are not owned are left alone.
  FItems.clear();
  FOwned.clear();
}

bool TDevicePropertiesList::ReadConfigFile(const QString& fileName, TIniFile& ini, QString* error) {
  auto fail = [error](const QString& m) {
    if (error) *error = m;
    return false;
  };
  const QFileInfo info(fileName);
  if (!info.exists()) return fail(TrQ("File not found: ") + fileName);
  // The size is checked before reading, and the read itself is capped at the same limit in case
  // the file grows in between.
  if (info.size() > kMaxConfigFileSize) return fail(TrQ("The file is too large to be a configuration file."));
  std::string text, readError;
  if (!ReadWholeFile(fileName.toStdString(), text, &readError, size_t(kMaxConfigFileSize)))
    return fail(QString::fromStdString(readError));
  // Structure is checked before SetText so the parser never sees more sections or keys than the
  // limits allow.
  if (!WithinStructureLimits(text)) return fail(TrQ("The file is not a configuration file."));
  ini.SetText(text);
  return true;
}

TDeviceType TDevicePropertiesList::DeviceTypeOf(const TIniFile& ini) {
  // When this key is present it decides alone; an unknown name gives dtUnknown without falling
  // back to the older key.
  if (ini.ValueExists("General", "DeviceType_str")) {
    // A name that is no family counts as no family, so that the caller's choice applies.
    return DeviceTypeFromEnumName(QString::fromStdString(ini.ReadString("General", "DeviceType_str")))
        .value_or(dtUnknown);
  }
  // The older key holds a bare family name, compared trimmed and case-insensitively, e.g. " rdc260
  // " gives dtRDC260.
  const std::string old = Trim(ini.ReadString("General", "DeviceType"));
  if (SameText(old, "RDC210")) return dtRDC210;
  if (SameText(old, "RDC260")) return dtRDC260;
  if (SameText(old, "QVA")) return dtQVA;
  return dtUnknown;
}

TDeviceType TDevicePropertiesList::ReadDeviceType(const QString& fileName) {
  TIniFile ini;
  if (!ReadConfigFile(fileName, ini, nullptr)) return dtUnknown;
  return DeviceTypeOf(ini);
}

int TDevicePropertiesList::ReadPanelCount(const QString& fileName) {
  TIniFile ini;
  if (!ReadConfigFile(fileName, ini, nullptr)) return 1;
  const int64_t n = ini.ReadInt64("General", "PanelCount", 0);
  // A missing key reads as 0 and counts as 1; larger counts are capped, e.g. 500 gives 247.
  return n < 1 ? 1 : static_cast<int>(std::min<int64_t>(n, kMaxPanelCount));
}

bool TDevicePropertiesList::LoadFromFile(const QString& fileName, TDeviceType forceDeviceType, QString* error) {
  TIniFile ini;
  if (!ReadConfigFile(fileName, ini, error)) return false;
  // The list is cleared only after the file parsed, so an unreadable file leaves the current
  // devices in place; a file without a family still ends with an empty list.
  Clear();
  TDeviceType family = DeviceTypeOf(ini);
  if (family == dtUnknown) family = forceDeviceType;
  if (family == dtUnknown) {
    if (error) *error = UnknownTypeMessage();
    return false;
  }
  // Only a missing count means an older single-device file: a count that is there but
  // reads as no number must not turn the file into one device of factory values.
  int64_t panelCount = 0;
  if (ini.ValueExists("General", "PanelCount")) {
    const std::string text = ini.ReadString("General", "PanelCount");
    const std::optional<int64_t> v = ParseInt64(text);
    // Non-numbers, negatives and counts above kMaxPanelCount are refused, e.g. "abc", "-2" or
    // "300"; the message shows at most 40 characters of the text.
    if (!v || *v < 0 || *v > kMaxPanelCount) {
      if (error)
        *error = TrQ("The file gives an invalid number of devices: %1 (allowed: 0 to %2).")
                     .arg(QString::fromStdString(text).left(40))
                     .arg(kMaxPanelCount);
      return false;
    }
    panelCount = *v;
  }
  // A count of 0 means one device read from unprefixed sections.
  const int n = panelCount == 0 ? 1 : static_cast<int>(panelCount);
  for (int i = 0; i < n; ++i) {
    auto p = Create(family, error);
    if (!p) {
      // A failed description discards those already made, so the list is either complete or empty.
      Clear();
      return false;
    }
    if (panelCount == 0) {
      // Older single-device files keep their sections without prefix.
      p->LoadFromFile(ini, QString());
    } else {
      p->LoadFromFile(ini, QStringLiteral("Properties_%1").arg(i));
      // With PanelCount=3 the devices read Properties_0 to Properties_2 and get addresses 1, 2 and
      // 3.
      p->FDeviceAddress = static_cast<uint32_t>(i + 1);
    }
    TDeviceProperties* raw = p.get();
    FOwned.push_back(std::move(p));
    FItems.push_back(raw);
  }
  FDeviceType = family;
  return true;
}

namespace {

constexpr std::string_view kDeviceSectionKinds[] = {"Parameters", "IO_DI", "IO_DO", "IO_AI", "IO_AO"};

// Whether a section is one of a device's own sections: "Properties_<i>_<kind>" (index i)
// or, in older single-device files, "<kind>" alone (index -1).
bool IsDeviceSection(std::string_view name, int& index, std::string_view& kind) {
  for (std::string_view k : kDeviceSectionKinds) {
    if (SameText(name, k)) {
      index = -1;
      kind = k;
      return true;
    }
  }
  constexpr std::string_view prefix = "Properties_";
  if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) return false;
  size_t pos = prefix.size(), digits = 0;
  int i = 0;
  // At most six digits are read, so the index always fits an int; a seventh digit is not '_' and
  // rejects the name.
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && digits < 6) {
    i = i * 10 + (name[pos] - '0');
    ++pos;
    ++digits;
  }
  // "Properties_12_IO_AI" gives index 12 and kind "IO_AI"; "Properties_IO_AI" and "Properties_12"
  // are rejected.
  if (digits == 0 || pos >= name.size() || name[pos] != '_') return false;
  for (std::string_view k : kDeviceSectionKinds) {
    if (SameText(name.substr(pos + 1), k)) {
      index = i;
      // `kind` is the table's spelling, so target section names use that case whatever the file
      // wrote.
      kind = k;
      return true;
    }
  }
  return false;
}

bool IsOwnedGeneralKey(std::string_view key) {
  // These keys are written fresh by SaveToFile, so old values are never copied over them; the
  // older "DeviceType" key is dropped.
  return SameText(key, "PanelCount") || SameText(key, "DeviceType_str") || SameText(key, "DeviceType");
}

void CopySection(const TIniFile& from, const std::string& section, TIniFile& to, const std::string& target) {
  // Every key of the source section is written into the target section, replacing keys of the same
  // name already there.
  for (const std::string& key : from.ReadSection(section)) to.WriteString(target, key, from.ReadString(section, key));
}

}  // namespace

void TDevicePropertiesList::KeepForeignContent(const QString& fileName, TIniFile& ini) const {
  // A missing path or a directory means there is nothing to keep.
  if (!QFileInfo(fileName).isFile()) return;
  TIniFile old;
  if (!ReadConfigFile(fileName, old, nullptr)) return;  // no configuration: nothing of it is kept
  // Keys of another family's devices would only mislead the next load.
  const TDeviceType oldFamily = DeviceTypeOf(old);
  // A file with no recognisable family or a list with no devices counts as the same family; the
  // next check still drops device sections when the list is empty.
  const bool sameFamily =
      oldFamily == dtUnknown || FItems.empty() || oldFamily == FItems.front()->FDeviceType;
  const std::vector<std::string> sections = old.ReadSections();
  auto has = [&](const std::string& name) { return old.SectionExists(name); };
  for (const std::string& section : sections) {
    if (SameText(section, "General")) {
      for (const std::string& key : old.ReadSection(section))
        if (!IsOwnedGeneralKey(key)) ini.WriteString("General", key, old.ReadString(section, key));
      continue;
    }
    int index = 0;
    std::string_view kind;
    if (!IsDeviceSection(section, index, kind)) {
      CopySection(old, section, ini, section);  // e.g. what the customer noted
      continue;
    }
    // A device's own sections keep the keys this program does not know (rows of newer
    // software); the device then writes its own keys over them. Sections of devices
    // that are no longer in the list go.
    if (!sameFamily || FItems.empty()) continue;
    // An old-style section such as "IO_DO" is moved to "Properties_0_IO_DO", the name the first
    // device now writes.
    const std::string target = "Properties_" + std::to_string(index < 0 ? 0 : index) + "_" + std::string(kind);
    if (index < 0 && has(target)) continue;  // a stray old-style section beside the new one
    // Device sections whose index has no member in the list (e.g. Properties_5_* when Count() is
    // 3) are dropped.
    if (index >= Count()) continue;
    CopySection(old, section, ini, target);
  }
}

bool TDevicePropertiesList::SaveToFile(const QString& fileName, QString* error) const {
  TIniFile ini;
  // The header keys go in first, then the kept content, then each device's keys, so the devices'
  // own values win over anything copied from the old file.
  ini.WriteInteger("General", "PanelCount", Count());
  if (Count() > 0)
    ini.WriteString("General", "DeviceType_str", DeviceTypeEnumName(FItems.front()->FDeviceType).toStdString());
  KeepForeignContent(fileName, ini);
  for (int i = 0; i < Count(); ++i) FItems[size_t(i)]->SaveToFile(ini, QStringLiteral("Properties_%1").arg(i));
  std::string err;
  // The text is only written after it is complete, and atomically, so a failure leaves the old
  // file intact.
  if (!WriteFileAtomically(fileName.toStdString(), ini.GetText(), &err)) {
    if (error) *error = QString::fromStdString(err);
    return false;
  }
  return true;
}

// True when at least one device has row `idx` visible, included and not an alarm; devices without
// that row are skipped.
bool TDevicePropertiesList::OneParamVisible(int idx) const {
  for (TDeviceProperties* d : FItems) {
    TModbusParameterList* params = d->Params();
    if (idx < 0 || idx >= params->Count()) continue;
    TModbusItem* p = params->Items(idx);
    if (p->Visible(params, true) && p->FIncluded && !p->FIsAlarm) return true;
  }
  return false;
}

// False when any device lacks the row or has it excluded or as an alarm; an empty list gives true.
bool TDevicePropertiesList::AllParamsVisible(int idx) const {
  for (TDeviceProperties* d : FItems) {
    TModbusParameterList* params = d->Params();
    if (idx < 0 || idx >= params->Count()) return false;
    const TModbusItem* p = params->Items(idx);
    if (!p->FIncluded || p->FIsAlarm) return false;
  }
  return true;
}

bool TDevicePropertiesList::EqualParamValue(int idx) const {
  if (FItems.empty()) return true;
  // Values are compared case-insensitively against the first device; excluded and alarm rows show
  // "-", so they match one another. An empty list gives true.
  const QString first = FItems.front()->ParamStr(idx);
  for (TDeviceProperties* d : FItems)
    if (d->ParamStr(idx).compare(first, Qt::CaseInsensitive) != 0) return false;
  return true;
}

void TDevicePropertiesList::CheckMaxMinLimitsForFloats(QStringList& list) const {
  for (TDeviceProperties* d : FItems) {
    TModbusParameterList* params = d->Params();
    for (int i = 0; i < params->Count(); ++i) {
      const TModbusItem* p = params->Items(i);
      if (p->FParamType != mptScaledFloat) continue;
      // The range is scaled the way the register holds it, e.g. Max 4000 with 1 decimal gives
      // 40000, outside -32768 to 32767, and is reported.
      const double scale = std::pow(10.0, p->FDecimals);
      const double maxI = RoundHalfEven(double(p->FMax) * scale);
      // Half-even rounding decides exact halves: 3276.75 with 1 decimal becomes 32767.5, which
      // rounds to 32768 and is reported.
      const double minI = RoundHalfEven(double(p->FMin) * scale);
      auto report = [&](const QString& which, const QString& bound, float value, double scaled) {
        // Messages are appended; `list` is never cleared, so the caller can collect across calls.
        list << p->WPXLabel() + QStringLiteral(" - ") + p->Name() + QStringLiteral(": ") + which +
                    TrQ(" is out of range. ") + bound + QString::fromStdString(FloatToStr(value)) +
                    TrQ(". Num decimals = ") + QString::number(p->FDecimals) + TrQ(". Which gives SmallInt of ") +
                    QString::fromStdString(FloatToStr(scaled));
      };
      if (maxI > 32767 || maxI < -32768) report(TrQ("Maximum"), TrQ("Max = "), p->FMax, maxI);
      if (minI > 32767 || minI < -32768) report(TrQ("Minimum"), TrQ("Min = "), p->FMin, minI);
    }
  }
}

bool TDevicePropertiesList::LoadAdditionalParams(const QString& fileName, QString* error) {
  bool ok = true;
  // The load is called before && so every device loads even after one failed; `ok` stays false
  // once any device fails.
  for (TDeviceProperties* d : FItems) ok = d->ParamHandler()->LoadAdditionalParams(fileName, error) && ok;
  return ok;
}

void TDevicePropertiesList::ClearAdditionalParams() {
  for (TDeviceProperties* d : FItems) d->ParamHandler()->ClearAdditionalParams();
}

}  // namespace kv
