// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "update/product_version.h"

using namespace kv;

TEST(ProductVersion, NumbersAndTexts) {
  // Pinned so the texts do not depend on a locale left behind by another test.
  QLocale::setDefault(QLocale::c());
  struct Case { const char* build; double version; const char* display; const char* shortText; };
  const Case cases[] = {
      {"3.1.0.12", 3.10, "3.1.0", "3.1.0"},
      {"3.123.4.5", 3.12, "3.123.4", "3.123.4"},
      {"2.5", 2.50, "2.5.0", "2"},
      {"v7-rc", 7.00, "7.0.0", "7"},
  };
  for (const auto& c : cases) {
    TProductVersionInfo v(c.build, "Orrimet", "Kelvanto Pro");
    EXPECT_DOUBLE_EQ(v.Version(), c.version) << c.build;
    EXPECT_EQ(v.DisplayVersion(), c.display);
    EXPECT_EQ(v.ShortVersion(), c.shortText);
  }
  TProductVersionInfo v("1.2.3.4", "Orrimet", "Kelvanto \tPro");
  // ProductFileName drops the space and tab, while ApplicationTitle keeps them after the company
  // name.
  EXPECT_EQ(v.ProductFileName(), "KelvantoPro");
  EXPECT_EQ(v.ApplicationTitle(), "Orrimet Kelvanto \tPro");
  EXPECT_EQ(v.VerBuild, 4);
  // The compiled-in version has four numbers.
  TProductVersionInfo built;
  EXPECT_EQ(built.BuildVersion.count('.'), 3);
  EXPECT_EQ(built.ProductName, "Kelvanto");
}

TEST(ProductVersion, FoldersAreCreatedBelowTheUsersFolders) {
  QTemporaryDir home;
  // XDG_DATA_HOME moves the data folder into the temporary home, and asking for the ini name
  // creates the company/product folder below it.
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/docs").toUtf8());
  TProductVersionHandler h("1.0.0.0", "Orrimet", "Kelvanto");
  QString ini = h.GetIniFileName();
  EXPECT_EQ(ini, home.path() + "/data/Orrimet/Kelvanto/Kelvanto.ini");
  EXPECT_TRUE(QDir(home.path() + "/data/Orrimet/Kelvanto").exists());
  EXPECT_TRUE(h.GetProductDocDir().endsWith("/Orrimet/Kelvanto/"));
  EXPECT_TRUE(QDir(h.GetProductDocDir()).exists());
}
