// SPDX-License-Identifier: GPL-3.0-or-later
// A two-state switch: a track with a knob and the state's caption beside it ("On"/"Off" by
// default; parameter editors use "Yes"/"No", "Open"/"Close", ...). Space and a click flip it.
#pragma once

#include <QAbstractButton>

namespace kv {

class TToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TToggleSwitch(QWidget* parent = nullptr);
  void SetStateCaptions(const QString& on, const QString& off);
  QString OnCaption() const { return FOn; }
  QString OffCaption() const { return FOff; }
  // The caption shown now.
  QString StateText() const { return isChecked() ? FOn : FOff; }
  // Width of the track and knob without the caption.
  static constexpr int kTrackWidth = 38;
  static constexpr int kTrackHeight = 20;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  void UpdateAccessibleText();
  QString FOn, FOff;
};

}  // namespace kv
