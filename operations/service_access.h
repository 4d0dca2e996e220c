// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "operations/device_link.h"

namespace kv {

// The QVA's service access, kept for as long as the frame (or command) that owns it.
//
// The QVA takes settings and commands only at the service level (2) or above. Obtain
// reads the level; below it, a password that worked before is sent again, and only then
// is the user asked (OnAskPassword: the dialog, or the environment in the CLI). Four
// rejected passwords end it for good: every later attempt is refused at once, without a
// word to the device. The password stays in memory only.
class TQVAServiceAccess {
 public:
  enum TResult { sarGranted, sarRefused, sarTooManyAttempts };

  // Asks for the service password; nothing when the user cancels. `invalidAttempts` is
  // the number of rejected passwords so far.
  std::function<std::optional<uint32_t>(int invalidAttempts)> OnAskPassword;

  // An operation error when the device does not answer.
  TResult Obtain(TDeviceLink& link);
  int InvalidAttempts() const { return FInvalidWriteAttempts; }
  bool HasPassword() const { return FServicePassword != 0; }
  // "Too many attempts reading/writing from/to QVA with invalid Service password".
  static QString TooManyAttemptsText();

 private:
  // Sends the password and reads the access level again; true at service level.
  bool TryPassword(TDeviceLink& link, uint32_t password);
  int ReadLevel(TDeviceLink& link);

  uint32_t FServicePassword = 0;
  int FInvalidWriteAttempts = 0;
};

}  // namespace kv
