// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <stdexcept>
#include <string>

namespace kv {

// Errors of the diagram renderer. Lintrace prints an escaped error as
// "<class name>: <message>", so every error carries its class name.
class EDiagramError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* ClassName() const { return "EDiagramError"; }
};

// A page or connection number outside the page's range.
class ERangeError : public EDiagramError {
 public:
  using EDiagramError::EDiagramError;
  const char* ClassName() const override { return "ERangeError"; }
};

// Picture data that cannot be decoded.
class EInvalidGraphic : public EDiagramError {
 public:
  using EDiagramError::EDiagramError;
  const char* ClassName() const override { return "EInvalidGraphic"; }
};

// A file that cannot be created or written.
class EFCreateError : public EDiagramError {
 public:
  using EDiagramError::EDiagramError;
  const char* ClassName() const override { return "EFCreateError"; }
};

}  // namespace kv
