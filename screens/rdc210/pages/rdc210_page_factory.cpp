// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/rdc210_page_factory.h"

#include "model/translate_qt.h"
#include "screens/rdc210/pages/frame_actions.h"
#include "screens/rdc210/pages/frame_air_temperature_control.h"
#include "screens/rdc210/pages/frame_alarm_settings.h"
#include "screens/rdc210/pages/frame_defrost_options.h"
#include "screens/rdc210/pages/frame_defrost_sequence.h"
#include "screens/rdc210/pages/frame_defrost_start.h"
#include "screens/rdc210/pages/frame_defrost_stop.h"
#include "screens/rdc210/pages/frame_emergency_cooling.h"
#include "screens/rdc210/pages/frame_evaporator_control.h"
#include "screens/rdc210/pages/frame_external_reference.h"
#include "screens/rdc210/pages/frame_fan_control.h"
#include "screens/rdc210/pages/frame_miscellaneous.h"
#include "screens/rdc210/pages/frame_quick_setup.h"
#include "screens/rdc210/pages/frame_system.h"

namespace kv {


// Gives the translated caption of each page kind. The switch has a case for every enumerator, so
// the empty string after it is returned only for a value outside the enumeration, such as an
// integer cast to TRDC210PageKind. A new kind needs a case here and in CreateRDC210Page, and its
// caption has to match the name the page table uses for that page.
QString RDC210PageCaption(TRDC210PageKind kind) {
  switch (kind) {
    case TRDC210PageKind::QuickSetup: return TrQ("Quick setup");
    case TRDC210PageKind::Actions: return TrQ("Actions");
    case TRDC210PageKind::EvaporatorControl: return TrQ("Evaporator control");
    case TRDC210PageKind::AirTemperatureControl: return TrQ("Air temperature control");
    case TRDC210PageKind::DefrostOptions: return TrQ("Defrost options");
    case TRDC210PageKind::DefrostStart: return TrQ("Defrost start");
    case TRDC210PageKind::DefrostStop: return TrQ("Defrost stop");
    case TRDC210PageKind::DefrostSequence: return TrQ("Defrost sequence");
    case TRDC210PageKind::FanControl: return TrQ("Fan control");
    case TRDC210PageKind::AlarmSettings: return TrQ("Alarm settings");
    case TRDC210PageKind::Miscellaneous: return TrQ("Miscellaneous");
    case TRDC210PageKind::EmergencyCooling: return TrQ("Emergency cooling");
    case TRDC210PageKind::ExternalReference: return TrQ("External reference");
    case TRDC210PageKind::System: return TrQ("System");
  }
  return {};
}

// Creates the concrete page class for the kind and passes the parent through, so the Qt parent
// owns the new widget. Controls are not built yet; the caller hooks its events and then calls
// SetupControls. Like RDC210PageCaption, it falls through to nullptr only for a value outside the
// enumeration, so callers that cast integers must check the result.
TFrameRDC210Page* CreateRDC210Page(TRDC210PageKind kind, QWidget* parent) {
  switch (kind) {
    case TRDC210PageKind::QuickSetup: return new TFrameQuickSetup(parent);
    case TRDC210PageKind::Actions: return new TFrameActions(parent);
    case TRDC210PageKind::EvaporatorControl: return new TFrameEvaporatorControl(parent);
    case TRDC210PageKind::AirTemperatureControl: return new TFrameAirTemperatureControl(parent);
    case TRDC210PageKind::DefrostOptions: return new TFrameDefrostOptions(parent);
    case TRDC210PageKind::DefrostStart: return new TFrameDefrostStart(parent);
    case TRDC210PageKind::DefrostStop: return new TFrameDefrostStop(parent);
    case TRDC210PageKind::DefrostSequence: return new TFrameDefrostSequence(parent);
    case TRDC210PageKind::FanControl: return new TFrameFanControl(parent);
    case TRDC210PageKind::AlarmSettings: return new TFrameAlarmSettings(parent);
    case TRDC210PageKind::Miscellaneous: return new TFrameMiscellaneous(parent);
    case TRDC210PageKind::EmergencyCooling: return new TFrameEmergencyCooling(parent);
    case TRDC210PageKind::ExternalReference: return new TFrameExternalReference(parent);
    case TRDC210PageKind::System: return new TFrameSystem(parent);
  }
  return nullptr;
}

}  // namespace kv
