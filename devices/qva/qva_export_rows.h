// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "devices/qva/qva_properties.h"

namespace kv::qva {

// The controller's identity shown at the top of the QVA's parameter sheet.
struct TControllerInfo {
  QString SoftwareVersion, HardwareVersion, SerialNumber;
};

// The QVA's parameter sheet: the header row of 15 columns, three rows of controller
// information, then one row per setting the user can change (no alarms, commands,
// read-outs, second registers or serial settings).
std::vector<QStringList> QVAExportRows(const TQVAProperties& qva, const TControllerInfo& info);

}  // namespace kv::qva
