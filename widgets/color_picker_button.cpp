// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/color_picker_button.h"
#include "model/translate_qt.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include "base/translate.h"
#include "widgets/visual_style.h"

namespace kv {

// The 28 by 14 icon size sets the pixmap size that UpdateSwatch draws. The swatch is drawn once
// here, so the starting black shows before any SetColor.
TColorPickerButton::TColorPickerButton(QWidget* parent) : QPushButton(parent) {
  setIconSize(QSize(28, 14));
  connect(this, &QPushButton::clicked, this, &TColorPickerButton::PickColor);
  UpdateSwatch();
}

void TColorPickerButton::SetColor(const QColor& color) {
  // Invalid or unchanged colours return early, so ColorChanged fires only on a real change.
  if (!color.isValid() || color == FColor) return;
  FColor = color;
  // The first valid colour set becomes the default, unless SetDefaultColor has already given one.
  if (!FDefault.isValid()) FDefault = color;
  UpdateSwatch();
  emit ColorChanged(FColor);
}

void TColorPickerButton::UpdateSwatch() {
  QPixmap pix(iconSize());
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.fillRect(pix.rect().adjusted(0, 0, -1, -1), FColor);
  p.setPen(StyleColors().ButtonBorder);
  p.drawRect(pix.rect().adjusted(0, 0, -1, -1));
  setIcon(QIcon(pix));
  // The colour as text for assistive tools and the hint.
  setToolTip(FColor.name());
  setAccessibleDescription(FColor.name());
}

bool TColorPickerButton::PickColor() {
  QColorDialog dlg(FColor, this);
  dlg.setObjectName(QStringLiteral("ColorDialog"));
  // The default goes into custom colour slot 0, which is shared by every QColorDialog in the
  // process.
  if (FDefault.isValid()) QColorDialog::setCustomColor(0, FDefault);
  dlg.setWindowTitle(TrQ("Color"));
  if (dlg.exec() != QDialog::Accepted) return false;
  SetColor(dlg.selectedColor());
  return true;
}

}  // namespace kv
