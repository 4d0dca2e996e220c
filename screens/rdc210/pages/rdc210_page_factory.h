// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QWidget>

#include "screens/rdc210/pages/rdc210_page.h"

namespace kv {

// The parameter pages of the RDC210/RDC260 device frame, in the order the frame creates
// them (Quick setup and Actions have tabs of their own; the rest are detail pages).
enum class TRDC210PageKind {
  QuickSetup,
  Actions,
  EvaporatorControl,
  AirTemperatureControl,
  DefrostOptions,
  DefrostStart,
  DefrostStop,
  DefrostSequence,
  FanControl,
  AlarmSettings,
  Miscellaneous,
  EmergencyCooling,
  ExternalReference,
  System,
};

// The page's caption, which is also its name in the page table ("Quick setup", ...).
QString RDC210PageCaption(TRDC210PageKind kind);
// A new page of that kind, its controls not yet created (the frame calls SetupControls
// after hooking its events).
TFrameRDC210Page* CreateRDC210Page(TRDC210PageKind kind, QWidget* parent);

}  // namespace kv
