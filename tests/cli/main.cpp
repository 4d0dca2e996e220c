// SPDX-License-Identifier: GPL-3.0-or-later
// The fixtures start child processes through Qt, which wants an application object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The writes of the tests go to a write log of their own, never the user's.
  QTemporaryDir data;
  qputenv("KV_DATA_DIR", data.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
