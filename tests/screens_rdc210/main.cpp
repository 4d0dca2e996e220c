// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Nothing a test does opens a viewer, a browser or a mail window.
  kv::test::InstallRecordedOutsidePrograms();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
