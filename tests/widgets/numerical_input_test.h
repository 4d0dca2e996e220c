// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace kv::test {

// A shown, active window with one more edit that takes the focus when a field is left
// with Tab: focus changes only reach widgets of the active window.
struct TFocusWindow {
  QWidget Window;
  QLineEdit* Other;
  explicit TFocusWindow(int width = 320, int height = 200) {
    Window.resize(width, height);
    Other = new QLineEdit(&Window);
    Other->setObjectName(QStringLiteral("Other"));
    Other->setGeometry(200, 160, 100, 24);
  }
  void Show() {
    Window.show();
    Window.activateWindow();
    [[maybe_unused]] bool active = QTest::qWaitForWindowActive(&Window);
  }
};

inline void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The user clicks into the field (tabbing in), types, and tabs out.
inline void TypeAndLeave(QWidget* field, const QString& keys) {
  field->setFocus(Qt::TabFocusReason);
  Settle();
  QTest::keyClicks(field, keys);
  QTest::keyClick(field, Qt::Key_Tab);
  Settle();
}

}  // namespace kv::test
