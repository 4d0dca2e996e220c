// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/acquisition_configuration.h"

namespace kv {

std::vector<TAcqConfigDevice> AcqConfigDevices(const TDevicePropertiesList& devices) {
  std::vector<TAcqConfigDevice> out;
  for (int i = 0; i < devices.Count(); ++i) out.push_back({devices[i]->FDeviceAddress, devices[i]->Params()});
  return out;
}

std::vector<TAcqRunnerDevice> AcqRunnerDevices(const TDevicePropertiesList& devices) {
  std::vector<TAcqRunnerDevice> out;
  for (int i = 0; i < devices.Count(); ++i) {
    TDeviceProperties* d = devices[i];
    TAcqRunnerDevice r;
    // Curves of parameters read through the parameter handler, I/O curves through the
    // handler of their kind (the order of TModbusItemType).
    r.Handlers[mitParam] = d->ParamHandler();
    r.Handlers[mitDI] = d->IOHandler(ioDigitalIn);
    r.Handlers[mitDO] = d->IOHandler(ioDigitalOut);
    r.Handlers[mitAI] = d->IOHandler(ioAnalogIn);
    r.Handlers[mitAO] = d->IOHandler(ioAnalogOut);
    out.push_back(r);
  }
  return out;
}

}  // namespace kv
