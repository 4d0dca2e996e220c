// SPDX-License-Identifier: GPL-3.0-or-later
// The journeys run in a private temporary home (settings, per-user folders, documents);
// nothing they do opens a viewer, a browser or a mail window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <clocale>

#include "shell/data_module_main.h"
#include "tests/shell_ui/shell_ui_test_support.h"
#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  kv::test::SetPrivateHome(home.path());
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  kv::test::InstallRecordedOutsidePrograms();
  kv::TDataModuleMain dataModule;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
