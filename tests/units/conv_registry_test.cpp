// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "units/conv_registry.h"
#include "units/unit_families.h"

namespace kv {
namespace {

// Runs f and returns the message of any EConversionError it throws, or "no error" when it throws
// none; other exceptions pass through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EConversionError& e) {
    return e.what();
  }
  return "no error";
}

// Descriptions are compared ignoring letter case, as the rejected "TEST DISTANCE" and "test meter"
// show.
TEST(ConvRegistry, HandsOutConsecutiveIdentifiersAndRejectsDuplicates) {
  TConvFamily a = AddConvFamily("Test distance");
  TConvFamily b = AddConvFamily("Test weight");
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(ErrorOf([] { AddConvFamily("TEST DISTANCE"); }), "Conversion family (TEST DISTANCE) already registered");

  TConvType m = AddConvTypeByFactor(a, "Test meter", "tm", 1);
  TConvType km = AddConvTypeByFactor(a, "Test kilometer", "tkm", 1000);
  EXPECT_EQ(km, m + 1);
  EXPECT_EQ(ErrorOf([&] { AddConvTypeByFactor(a, "test meter", "x", 2); }),
            "Conversion type (test meter) already registered in Test distance");
  // The rejected type was discarded: the next one takes the following identifier.
  TConvType g = AddConvTypeByFactor(b, "Test meter", "tg", 1);  // another family may reuse a description
  // Type identifiers form one sequence across families: g, in family b, follows km of family a.
  EXPECT_EQ(g, km + 1);

  // Conversion goes through the factor to the common unit, so 2.5 tkm times 1000, divided by 1,
  // gives 2500 tm.
  EXPECT_DOUBLE_EQ(ConvertBetweenTypes(km, m, 2.5), 2500);
  EXPECT_EQ(ErrorOf([&] { ConvertBetweenTypes(km, g, 1); }),
            "Incompatible conversion types [Test kilometer, Test meter]");
  // A type with no registration is shown as "[$" followed by its identifier in eight hexadecimal
  // digits.
  EXPECT_EQ(ErrorOf([&] { ConvertBetweenTypes(km, 0xFFF0, 1); }),
            "Incompatible conversion types [Test kilometer, [$0000FFF0]]");

  // Identifier 0 names no type and no family.
  EXPECT_EQ(ConvTypeDescription(0), "Illegal type");
  EXPECT_EQ(ConvTypeDescription(0xABCD), "[$0000ABCD]");
  EXPECT_EQ(ConvFamilyDescription(0), "Illegal family");
  EXPECT_EQ(ConvTypeSymbol(km), "tkm");
  EXPECT_EQ(ConvTypeSymbol(km, true), "[tkm]");
  EXPECT_EQ(ConvTypeSymbol(0xFFF0), "-");  // beyond the symbol list

  // Once family a is unregistered, m is formatted the same way as any identifier that was never
  // registered.
  UnregisterConvFamily(a);
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "[$%.8X]", unsigned(m));
  EXPECT_EQ(ConvTypeDescription(m), unknown);
  EXPECT_FALSE(ConvTypeExists(m));
  EXPECT_EQ(ConvTypeSymbol(m), "");  // a gap now
  EXPECT_NE(AddConvFamily("Test distance"), a);  // identifiers are not handed out again
}

// Temperature types convert through procedures rather than plain factors: 300 K is 26.85 °C, and
// 26.85 × 1.8 + 32 gives 80.33 °F.
TEST(ConvRegistry, ProceduresConvertThroughTheCommonUnit) {
  TConvType k = StandardConvType("Temperature", "Kelvin");
  TConvType f = StandardConvType("Temperature", "degree Fahrenheit");
  ASSERT_NE(k, 0);
  EXPECT_NEAR(ConvertBetweenTypes(k, f, 300), 80.33, 1e-9);
  EXPECT_EQ(ConvTypeSymbol(f), "°F");
  EXPECT_EQ(StandardConvType("Temperature", "no such unit"), 0);
}

// Readers convert and look up descriptions and symbols while a writer registers and
// removes families: nothing may crash, deadlock or return a wrong number.
TEST(ConvRegistry, ReadersRunWhileAnotherThreadRegisters) {
  TConvType bar = StandardConvType("Pressure", "Bar");
  TConvType psi = StandardConvType("Pressure", "Pound-force per square inch");
  std::atomic<bool> stop{false};
  std::atomic<int> lastType{0};
  std::atomic<long> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 200000 && !stop; ++i) {
        // The expected value is 100000 Pa per bar divided by 6894.757 Pa per psi.
        if (std::fabs(ConvertBetweenTypes(bar, psi, 1) - 100000 / 6894.757) > 1e-9) ++wrong;
        if (ConvTypeSymbol(bar) != "bar") ++wrong;
        // lastType may name a type whose family was just unregistered, so converting it to itself
        // may fail. Only a successful conversion that changes the value counts as wrong.
        int newest = lastType;
        double r;
        if (newest && TryConvertBetweenTypes(newest, newest, 3, r) && r != 3) ++wrong;
        ConvTypeDescription(static_cast<TConvType>(newest));
        // newest + 1 may not exist yet, so lookups also land just past the registered range.
        ConvTypeSymbol(static_cast<TConvType>(newest + 1));
      }
    });
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i) {
      TConvFamily f = AddConvFamily("Stress family " + std::to_string(i));
      for (int j = 0; j < 3; ++j)
        lastType = AddConvTypeByFactor(f, "Stress type " + std::to_string(j), std::to_string(j), j + 1.0);
      if (i % 3 == 0) UnregisterConvFamily(f);
    }
  });
  writer.join();
  // Each reader stops after 200000 rounds or once the writer has finished, whichever comes first.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kv
