// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of every parameter page for a person to look at: KV_SCREENSHOT_DIR names
// the folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QTabWidget>

#include "devices/rdc210/rdc210_labels.h"
#include "tests/screens_rdc210/page_test_support.h"
#include "widgets/visual_style.h"

using namespace kv;
using namespace kv::test;

// Saves one PNG for each page and style, or one for each tab of a tabbed page, and checks only
// that each file could be written.
TEST(RDC210PageScreenshots, EveryPageInBothStyles) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  // With no folder named, the test is skipped rather than failed, so ordinary runs write no files.
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  TPageHost host;
  host.Start(dtRDC260);
  // DX control with hot-gas defrost and schedules: most rows apply.
  host.SetRows({{rdc210::R01, 2}, {rdc210::R1A, 2}, {rdc210::D1A, 1}, {rdc210::D15, 1}, {rdc210::R20, 25}});
  for (const char* style : {kStyleLight, kStyleDark}) {
    ASSERT_TRUE(ApplyVisualStyle(style));
    // Spaces are taken out of the style name so that it can become part of a file name.
    const QString tag = QString::fromLatin1(style).remove(QLatin1Char(' '));
    // Visits every page kind numbered from 0 through System.
    for (int k = 0; k <= int(TRDC210PageKind::System); ++k) {
      auto* page = host.Open(TRDC210PageKind(k));
      const QString name = RDC210PageCaption(TRDC210PageKind(k)).remove(QLatin1Char(' ')).toLower();
      if (QTabWidget* tabs = page->Tabs()) {
        for (int i = 0; i < tabs->count(); ++i) {
          tabs->setCurrentIndex(i);
          // Lets the newly selected tab lay out and paint before it is grabbed.
          QApplication::processEvents();
          EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/page_%1_%2_%3.png").arg(name, tag).arg(i)));
        }
      } else {
        // A page without tabs is grabbed by its content, resized first to its own size hint so
        // that nothing is clipped.
        page->Content()->adjustSize();
        EXPECT_TRUE(page->Content()->grab().save(dir + QStringLiteral("/page_%1_%2.png").arg(name, tag)));
      }
      // The page is hidden before the next kind is opened over the same window.
      page->hide();
    }
  }
}
