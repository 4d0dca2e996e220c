// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/process_state.h"

#include <atomic>

namespace kv {

namespace {
// The acquisition worker reads the version too, so plain atomics rather than globals.
std::atomic<int> gMajor{0};
// Stored apart from gMajor; SetCurrentDeviceVersion writes gMajor first, then gMinor.
std::atomic<int> gMinor{0};
// Starts true: until SetOffline(false) is called, the program counts as having no device
// connected.
std::atomic<bool> gOffline{true};
std::atomic<bool> gUIChangeEvents{true};
std::atomic<bool> gLoadingFile{false};
// Holds only the pointer. The registered object must stay alive until it is replaced or
// unregistered with nullptr.
std::atomic<const IUnitSetting*> gUnitSetting{nullptr};
}  // namespace

void SetCurrentDeviceVersion(int major, int minor) {
  gMajor = major;
  gMinor = minor;
}
int CurrentMajorVersion() { return gMajor; }
int CurrentMinorVersion() { return gMinor; }
TDeviceVersion CurrentDeviceVersion() { return TDeviceVersion{gMajor, gMinor}; }
void SetOffline(bool offline) { gOffline = offline; }
bool Offline() { return gOffline; }
void SetUIChangeEventsEnabled(bool enabled) { gUIChangeEvents = enabled; }
bool UIChangeEventsEnabled() { return gUIChangeEvents; }
void SetLoadingFile(bool loading) { gLoadingFile = loading; }
bool LoadingFile() { return gLoadingFile; }
void RegisterUnitSetting(const IUnitSetting* setting) { gUnitSetting = setting; }
const IUnitSetting* UnitSetting() { return gUnitSetting; }
bool ShowImperialUnits() {
  // Loads the pointer once, so the null check and the call use the same object. With nothing
  // registered the answer is false, and no unit is converted.
  const IUnitSetting* s = gUnitSetting;
  return s && !s->TemperatureIsCelsius();
}

}  // namespace kv
