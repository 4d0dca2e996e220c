// SPDX-License-Identifier: GPL-3.0-or-later
// A button showing a colour swatch; a click opens the colour dialog. The default colour
// (the one at opening, offered as "Original") is kept so the user can go back to it.
#pragma once

#include <QColor>
#include <QPushButton>

namespace kv {

class TColorPickerButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TColorPickerButton(QWidget* parent = nullptr);
  void SetColor(const QColor& color);
  QColor Color() const { return FColor; }
  void SetDefaultColor(const QColor& color) { FDefault = color; }
  QColor DefaultColor() const { return FDefault; }
  // Opens the colour dialog; true when a colour was chosen.
  bool PickColor();

 signals:
  void ColorChanged(const QColor& color);

 private:
  void UpdateSwatch();
  QColor FColor{Qt::black};
  QColor FDefault;
};

}  // namespace kv
