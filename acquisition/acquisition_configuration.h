// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/data_acquisition_runner.h"
#include "devices/device_properties_list.h"

namespace kv {

// What recording needs of the open configuration: per device its address and parameter
// list (restoring settings files) and its item handlers per kind (the runner).
std::vector<TAcqConfigDevice> AcqConfigDevices(const TDevicePropertiesList& devices);
std::vector<TAcqRunnerDevice> AcqRunnerDevices(const TDevicePropertiesList& devices);

}  // namespace kv
