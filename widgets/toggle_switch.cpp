// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/toggle_switch.h"
#include "model/translate_qt.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

#include "base/translate.h"
#include "widgets/visual_style.h"

namespace kv {

// Checkable makes QAbstractButton keep the on/off state that StateText and paintEvent read; fixed
// size policy keeps the widget at sizeHint.
TToggleSwitch::TToggleSwitch(QWidget* parent)
    : QAbstractButton(parent), FOn(TrQ("On")), FOff(TrQ("Off")) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Runs on every toggle, from a click, Space or setChecked, so the button text and the drawn
  // caption never lag behind the state.
  connect(this, &QAbstractButton::toggled, this, [this] {
    UpdateAccessibleText();
    update();
  });
  UpdateAccessibleText();
}

// New captions can change the widest text, so updateGeometry makes layouts ask sizeHint again.
void TToggleSwitch::SetStateCaptions(const QString& on, const QString& off) {
  FOn = on;
  FOff = off;
  UpdateAccessibleText();
  updateGeometry();
  update();
}

void TToggleSwitch::UpdateAccessibleText() {
  // The button's text is what assistive tools read as its value.
  setText(StateText());
}

QSize TToggleSwitch::sizeHint() const {
  const QFontMetrics fm(font());
  // With captions 20 and 25 px wide: 38 + 8 + 25 + 4 = 75 px wide; height is the larger of 24 and
  // the font height plus 4.
  const int textW = std::max(fm.horizontalAdvance(FOn), fm.horizontalAdvance(FOff));
  return {kTrackWidth + 8 + textW + 4, std::max(kTrackHeight + 4, fm.height() + 4)};
}

void TToggleSwitch::paintEvent(QPaintEvent*) {
  const TKvStyleColors& c = StyleColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
  QColor trackColor = isChecked() ? c.ToggleOn : c.ToggleOff;
  // Disabled wins over hover; hover only lightens the state colour by 10%.
  if (!isEnabled()) trackColor = c.ButtonBorder;
  else if (underMouse()) trackColor = trackColor.lighter(110);
  p.setPen(hasFocus() ? QPen(c.ButtonFocusBorder, 2) : Qt::NoPen);
  p.setBrush(trackColor);
  p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
  // Knob diameter 14 px, inset 3 px in the track: the track runs 2 to 40, so the knob sits at x 5
  // when off and 40 − 3 − 14 = 23 when on.
  const double d = kTrackHeight - 6;
  const double x = isChecked() ? track.right() - 3 - d : track.left() + 3;
  p.setPen(Qt::NoPen);
  p.setBrush(c.ToggleKnob);
  p.drawEllipse(QRectF(x, track.top() + 3, d, d));
  p.setPen(isEnabled() ? c.LabelText : c.DisabledText);
  // The caption fills everything from 8 px right of the track to the widget's right edge.
  p.drawText(QRect(int(track.right()) + 8, 0, width() - int(track.right()) - 8, height()),
             Qt::AlignLeft | Qt::AlignVCenter, StateText());
}

}  // namespace kv
