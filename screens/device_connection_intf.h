// SPDX-License-Identifier: GPL-3.0-or-later
// What a device frame needs of the connection page it hosts: the page's events, answered
// by the device frame, and the few settings the frame passes on to it.
#pragma once
#include <functional>

namespace kv {

class IFrameDeviceConnection {
 public:
  virtual ~IFrameDeviceConnection() = default;

  // The connected device runs this software.
  std::function<void(int major, int minor)> OnDeviceVersionChanged;
  std::function<void()> OnStartTransaction;
  std::function<void()> OnEndTransaction;
  std::function<void(bool connected)> OnConnectionStatusChanged;
  // The connected device runs software this program cannot configure.
  std::function<void()> OnWrongDeviceSW;
  std::function<void()> OnInitParameterRequest;
  std::function<void()> OnDoneParameterRequest;
  std::function<void()> OnSetUIParameters;

  virtual bool Connected() const = 0;
  virtual void EnableReadWrite(bool enabled) = 0;
  virtual void SetNoAutoUpdate(bool noAutoUpdate) = 0;
  virtual void SetAutomaticUpdates(bool automaticUpdates) = 0;
};

}  // namespace kv
