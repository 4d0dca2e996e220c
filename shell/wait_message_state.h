// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the process-wide wait message, apart from the window that shows them:
// one instance with two lines and a usage count; while the start-up splash exists the
// text goes to the splash's status line instead.
#pragma once
#include <QString>
#include <functional>

namespace kv {

class TWaitMessageState {
 public:
  // Whether the start-up splash is present right now; unset: never.
  std::function<bool()> SplashPresent;
  // Shows a text in the splash's status line.
  std::function<void(const QString& text)> OnSplashStatus;
  // After every change: the window is created, destroyed or repainted from
  // Exists()/Visible()/Line1()/Line2().
  std::function<void()> OnChanged;

  // Instance present: only line 2 changes. Otherwise it is created (count + 1): with a
  // splash present the text goes to the splash and the window stays hidden; else line 1 is
  // the text, line 2 empty, and the window is shown.
  void Show(const QString& text);
  // Lowers the count; above zero only line 2 is cleared, at zero the instance goes away.
  // Does nothing without an instance.
  void Hide();

  bool Exists() const { return FExists; }
  bool Visible() const { return FVisible; }
  int UsageCount() const { return FCount; }
  const QString& Line1() const { return FLine1; }
  const QString& Line2() const { return FLine2; }

 private:
  void Changed();

  bool FExists = false;
  bool FVisible = false;
  int FCount = 0;
  QString FLine1;
  QString FLine2;
};

}  // namespace kv
