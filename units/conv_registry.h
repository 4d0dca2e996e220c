// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// The process-wide conversion registry: conversion families, conversion types (each
// with a rule to and from its family's common unit) and the unit symbols of the types.
// Identifiers start at 1; 0 is reserved. Each of the three lists has its own
// reader/writer lock, so any thread may convert while another registers.
namespace kv {

using TConvFamily = uint16_t;
using TConvType = uint16_t;
using TConversionProc = std::function<double(double)>;

// Raised by registration and by ConvertBetweenTypes.
class EConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TConvFamilyInfo {
 public:
  TConvFamilyInfo(TConvFamily family, std::string description)
      : FConvFamily(family), FDescription(std::move(description)) {}
  TConvFamily ConvFamily() const { return FConvFamily; }
  const std::string& Description() const { return FDescription; }

 private:
  TConvFamily FConvFamily;
  std::string FDescription;
};

class TConvTypeInfo {
 public:
  TConvTypeInfo(TConvFamily family, std::string description)
      : FConvFamily(family), FDescription(std::move(description)) {}
  virtual ~TConvTypeInfo() = default;
  virtual double ToCommon(double value) const = 0;
  virtual double FromCommon(double value) const = 0;
  TConvFamily ConvFamily() const { return FConvFamily; }
  TConvType ConvType() const { return FConvType; }
  const std::string& Description() const { return FDescription; }

 private:
  friend struct TConvRegistryAccess;
  TConvFamily FConvFamily;
  TConvType FConvType = 0;
  std::string FDescription;
};

// value in common unit = value × factor
class TConvTypeFactor : public TConvTypeInfo {
 public:
  TConvTypeFactor(TConvFamily family, std::string description, double factor)
      : TConvTypeInfo(family, std::move(description)), FFactor(factor) {}
  double ToCommon(double value) const override { return value * FFactor; }
  double FromCommon(double value) const override { return value / FFactor; }
  double Factor() const { return FFactor; }

 private:
  double FFactor;
};

class TConvTypeProcs : public TConvTypeInfo {
 public:
  TConvTypeProcs(TConvFamily family, std::string description, TConversionProc toCommon, TConversionProc fromCommon)
      : TConvTypeInfo(family, std::move(description)), FToCommon(std::move(toCommon)), FFromCommon(std::move(fromCommon)) {}
  double ToCommon(double value) const override { return FToCommon(value); }
  double FromCommon(double value) const override { return FFromCommon(value); }

 private:
  TConversionProc FToCommon, FFromCommon;
};

struct TConvUnitInfo {
  std::string FUnitStr;
};

// Registration (write side). Families are told apart by description without regard to
// case; types by description within their family.
TConvFamily AddConvFamily(const std::string& description);
TConvType AddConvTypeByFactor(TConvFamily family, const std::string& description, const std::string& symbol,
                              double factor);
TConvType AddConvTypeByProcs(TConvFamily family, const std::string& description, TConversionProc toCommon,
                             const std::string& symbol, TConversionProc fromCommon);
// Removes a family with its types and their symbols; identifiers are not handed out again.
void UnregisterConvFamily(TConvFamily family);

// Lookups (read side).
double ConvertBetweenTypes(TConvType from, TConvType to, double value);
// The same without an exception: false for unknown or incompatible types.
bool TryConvertBetweenTypes(TConvType from, TConvType to, double value, double& result);
std::string ConvTypeDescription(TConvType type);
std::string ConvFamilyDescription(TConvFamily family);
std::string ConvTypeSymbol(TConvType type, bool addBrackets = false);
bool ConvTypeExists(TConvType type);
// The family a type belongs to, 0 when the type is unknown.
TConvFamily ConvTypeFamily(TConvType type);
// Type with that description in that family, 0 when there is none.
TConvType FindConvType(TConvFamily family, const std::string& description);
TConvFamily FindConvFamily(const std::string& description);

}  // namespace kv
