// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/device_clock.h"

#include <memory>

#include "modbus/real_time_clock_handler.h"

namespace kv {

namespace {
// Builds a clock handler from the family's four clock registers on the link's connection handler.
// A family without clock registers gets a usage error before anything is sent.
std::unique_ptr<TRealTimeClockHandler> ClockOf(const TDeviceProperties& device, TDeviceLink& link) {
  const std::optional<TClockRegisters> r = device.ClockRegisters();
  if (!r) throw EOperationError(osUsage, QStringLiteral("the %1 has no clock").arg(link.DeviceText()));
  return std::make_unique<TRealTimeClockHandler>(r->Read1, r->Read2, r->Write1, r->Write2, &link.Handler());
}
}  // namespace

QDateTime ReadDeviceClock(const TDeviceProperties& device, TDeviceLink& link) {
  auto clock = ClockOf(device, link);
  clock->ReadTime();
  WaitOrFail(*clock, link, QStringLiteral("reading the clock"), 10000);
  return clock->RealTimeClock();
}

QDateTime SetDeviceClock(const TDeviceProperties& device, TDeviceLink& link, QDateTime time) {
  auto clock = ClockOf(device, link);
  // An invalid time, which is the default argument, stands for the PC's current local time.
  clock->SetRealTimeClock(time.isValid() ? time : QDateTime::currentDateTime());
  clock->WriteTime();
  WaitOrFail(*clock, link, QStringLiteral("setting the clock"), 10000);
  // Reads back after the write, so the caller gets the time the device now keeps rather than the
  // value sent.
  clock->ReadTime();
  WaitOrFail(*clock, link, QStringLiteral("reading the clock"), 10000);
  return clock->RealTimeClock();
}

}  // namespace kv
