// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/service_access.h"
#include "model/translate_qt.h"

#include <memory>

#include "base/translate.h"
#include "devices/device_family_registry.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_update_mode.h"

namespace kv {

namespace {
// "Service"; "Orrimet Admin" (3) is above it.
constexpr int kServiceLevel = 2;
constexpr int kMaxInvalidAttempts = 4;
}  // namespace

QString TQVAServiceAccess::TooManyAttemptsText() {
  return TrQ("Too many attempts reading/writing from/to QVA with invalid Service password");
}

int TQVAServiceAccess::ReadLevel(TDeviceLink& link) {
  // A description of its own, so that the values being read or written stay as they are.
  std::unique_ptr<TDeviceProperties> live = CreateFamilyProperties(dtQVA);
  live->SetMBHandler(&link.Handler());
  TParameterHandler* lh = live->ParamHandler();
  lh->ClearErrors();
  lh->ReadValueFromDevice(qva::ID254);
  WaitOrFail(*lh, link, QStringLiteral("reading the access level"));
  return lh->IntVal(qva::ID254);
}

bool TQVAServiceAccess::TryPassword(TDeviceLink& link, uint32_t password) {
  std::unique_ptr<TDeviceProperties> live = CreateFamilyProperties(dtQVA);
  live->SetMBHandler(&link.Handler());
  TParameterHandler* lh = live->ParamHandler();
  lh->ClearErrors();
  // High word first, to the two password registers.
  lh->WriteValueToDevice(qva::kServicePasswordRegister, password, true);
  WaitOrFail(*lh, link, QStringLiteral("sending the service password"));
  return ReadLevel(link) >= kServiceLevel;
}

TQVAServiceAccess::TResult TQVAServiceAccess::Obtain(TDeviceLink& link) {
  if (FInvalidWriteAttempts >= kMaxInvalidAttempts) return sarTooManyAttempts;
  if (ReadLevel(link) >= kServiceLevel) return sarGranted;
  if (FServicePassword != 0) {
    if (TryPassword(link, FServicePassword)) return sarGranted;
    // Changed on the device since: ask again rather than keep sending it.
    FServicePassword = 0;
  }
  link.Progress(QStringLiteral("Obtaining service access..."));
  while (FInvalidWriteAttempts < kMaxInvalidAttempts) {
    const std::optional<uint32_t> entered = OnAskPassword ? OnAskPassword(FInvalidWriteAttempts) : std::nullopt;
    if (!entered) break;
    if (TryPassword(link, *entered)) {
      FServicePassword = *entered;
      return sarGranted;
    }
    ++FInvalidWriteAttempts;
  }
  return FInvalidWriteAttempts >= kMaxInvalidAttempts ? sarTooManyAttempts : sarRefused;
}

}  // namespace kv
