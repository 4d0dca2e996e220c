// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QTabWidget>

#include "modbus/modbus_connection_handler.h"
#include "modbus/ui/modbus_connection_edit_dlg.h"
#include "modbus/ui/modbus_tcpip_connection_editor_dlg.h"
#include "widgets/visual_style.h"

namespace kv {
namespace {

// Screenshots for a person to look at: KV_SCREENSHOT_DIR names the folder.
TEST(LinkDialogScreenshots, BothDialogsInBothStyles) {
  const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
  // Without the variable the test is skipped, so ordinary runs write no files.
  if (dir.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  TModbusConnectionHandler link;
  link.SetSerialPort("/dev/ttyUSB0");
  for (const char* style : {kStyleLight, kStyleDark}) {
    ASSERT_TRUE(ApplyVisualStyle(style));
    // Spaces are removed from the style name so it can go into the file names.
    const QString tag = QString::fromLatin1(style).remove(QLatin1Char(' '));
    TModbusConnectionEditDlg serial(link, "Connection settings");
    serial.show();
    // The tab widget is looked up by its object name; each page is grabbed in turn and saved as
    // serial_<style>_<page index>.png.
    auto* pages = serial.findChild<QTabWidget*>("PageControl");
    for (int i = 0; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      // save returns false when the image cannot be written, which fails the expectation without
      // stopping the loop.
      EXPECT_TRUE(serial.grab().save(dir + QStringLiteral("/serial_%1_%2.png").arg(tag).arg(i)));
    }
    TModbusTCPIPConnectionEditorDlg tcp(link);
    tcp.show();
    EXPECT_TRUE(tcp.grab().save(dir + QStringLiteral("/tcp_%1.png").arg(tag)));
  }
}

}  // namespace
}  // namespace kv
