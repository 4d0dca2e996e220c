// SPDX-License-Identifier: GPL-3.0-or-later
// The family registry and what each family's description tells the shared operations.
#include <gtest/gtest.h>

#include "devices/device_family_registry.h"
#include "devices/qva/qva_labels.h"
#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/device_info.h"
#include "model/process_state.h"

namespace kv {
namespace {

TEST(FamilyRegistry, NamesKeysTypesAndFactory) {
  struct {
    TDeviceType Type;
    const char* Key;
    const char* Name;
    int TypeID;
  } cases[] = {{dtRDC210, "rdc210", "RDC 210", kDeviceTypeRDC210},
               {dtQVA, "qva", "QVA", kDeviceTypeQVA},
               {dtRDC260, "rdc260", "RDC 260", kDeviceTypeRDC260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(FamilyKey(c.Type), c.Key);
    // The key is matched after trimming and ignoring case, so " RDC210 " still yields dtRDC210.
    EXPECT_EQ(FamilyFromKey(QStringLiteral(" %1 ").arg(c.Key).toUpper()), c.Type);
    EXPECT_EQ(FamilyName(c.Type), c.Name);
    EXPECT_EQ(FamilyOfTypeID(c.TypeID), c.Type);
    const auto p = CreateFamilyProperties(c.Type);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FDeviceType, c.Type);
  }
  // A type ID that no family claims maps to dtUnknown; 99 is just one such ID.
  EXPECT_EQ(FamilyOfTypeID(99), dtUnknown);
  EXPECT_EQ(FamilyName(dtUnknown), "Unknown");
  EXPECT_EQ(CreateFamilyProperties(dtUnknown), nullptr);
  // The factory throws std::invalid_argument for an unknown type, whereas CreateFamilyProperties
  // returns nullptr for it.
  try {
    FamilyFactory()(nullptr, dtUnknown);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Wrong device type!");
  }
  int major = 0, minor = 0;
  NewestSupportedVersion(dtRDC260, major, minor);
  // The RDC 260 reports the RDC210's newest supported version. Versions are compared as
  // major*100+minor, so 2.05 becomes 205.
  EXPECT_EQ(major * 100 + minor, rdc210::kNewestSupportedMajor * 100 + rdc210::kNewestSupportedMinor);
}

TEST(FamilyRegistry, WhatTheFamiliesTellTheOperations) {
  const auto rdc = CreateFamilyProperties(dtRDC210);
  const auto qva = CreateFamilyProperties(dtQVA);
  EXPECT_EQ(rdc->MainSwitchRow(), rdc210::M01);
  EXPECT_EQ(rdc->CommissioningPasswordRow(), rdc210::G09);
  EXPECT_TRUE(rdc->HasIOConfiguration());
  EXPECT_FALSE(rdc->NeedsServiceAccess());
  // A row of -1 means the family has no such row. Here the RDC210 has no configured mark, and the
  // QVA has no main switch or commissioning password.
  EXPECT_EQ(rdc->ConfiguredMarkRow(), -1);
  EXPECT_TRUE(qva->NeedsServiceAccess());
  EXPECT_EQ(qva->MainSwitchRow(), -1);
  EXPECT_EQ(qva->CommissioningPasswordRow(), -1);
  EXPECT_FALSE(qva->HasIOConfiguration());
  EXPECT_EQ(qva->ConfiguredMarkRow(), qva::ID102);
  // The application menu exists from 1.60 on: the description's own version decides.
  rdc->SetVersion({1, 59});
  SetCurrentDeviceVersion(2, 5);
  EXPECT_EQ(rdc->ApplicationMenuRegister(), 0);
  rdc->SetVersion({1, 60});
  SetCurrentDeviceVersion(1, 0);
  EXPECT_EQ(rdc->ApplicationMenuRegister(), kQuickApplMenuRegister);
  // The QVA's write list leaves out its connection settings and its commands.
  for (int l : qva->WriteAllRows()) {
    EXPECT_NE(qva->MBItem(l)->FAddr, 3100) << l;  // the RS-485 block
    EXPECT_NE(qva->MBItem(l)->FAddr, 3180) << l;  // the Ethernet block
  }
}

}  // namespace
}  // namespace kv
