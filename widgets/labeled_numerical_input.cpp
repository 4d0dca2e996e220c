// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/labeled_numerical_input.h"

#include <QEvent>

namespace kv {

TLabeledNumericalInput::TLabeledNumericalInput(QWidget* parent)
    : TNumericalInput(parent), FEditLabel(new QLabel(parent)) {
  // No buddy: a buddy label names its edit for assistive tools, and "°C" is no name. The
  // page's caption label is the buddy; the unit goes into the edit's description.
  FEditLabel->setVisible(false);  // shown with the edit
  UpdateLabel();
}

TLabeledNumericalInput::~TLabeledNumericalInput() {
  // A label without a parent is ours alone; with one, whichever goes first takes it.
  delete FEditLabel.data();
}

void TLabeledNumericalInput::SetLabelPosition(TLabelPosition p) {
  FLabelPosition = p;
  PlaceLabel();
}

void TLabeledNumericalInput::SetLabelSpacing(int spacing) {
  FLabelSpacing = spacing;
  PlaceLabel();
}

void TLabeledNumericalInput::SetIsPercentageInput(bool v) {
  if (v) TNumericalInput::SetUnitFamily(ufNumber);
  FIsPercentageInput = v;
  UpdateLabel();
}

void TLabeledNumericalInput::SetUnitFamily(TUnitConvFamilyType f) {
  FIsPercentageInput = false;
  TNumericalInput::SetUnitFamily(f);
  UpdateLabel();
}

void TLabeledNumericalInput::DisplayChanged() {
  TNumericalInput::DisplayChanged();
  UpdateLabel();
}

void TLabeledNumericalInput::UpdateLabel() {
  if (!FEditLabel) return;
  const QString text = FIsPercentageInput ? QStringLiteral("%") : QString::fromStdString(NumericValueHandler().GetUnitStr());
  if (FEditLabel->text() != text) {
    FEditLabel->setText(text);
    FEditLabel->adjustSize();
  }
  // The unit tells assistive tools what the number means.
  setAccessibleDescription(text);
  PlaceLabel();
}

void TLabeledNumericalInput::PlaceLabel() {
  if (!FEditLabel) return;
  const QRect e = geometry();
  const QSize l = FEditLabel->size();
  int x = e.left(), y = e.top();
  switch (FLabelPosition) {
    case lpAbove:
    case lpBelow: {
      Qt::Alignment a = alignment() & Qt::AlignHorizontal_Mask;
      if (layoutDirection() == Qt::RightToLeft) {
        if (a & Qt::AlignLeft) a = Qt::AlignRight;
        else if (a & Qt::AlignRight) a = Qt::AlignLeft;
      }
      if (a & Qt::AlignRight) x = e.left() + e.width() - l.width();
      else if (a & Qt::AlignHCenter) x = e.left() + (e.width() - l.width()) / 2;
      y = FLabelPosition == lpAbove ? e.top() - l.height() - FLabelSpacing : e.top() + e.height() + FLabelSpacing;
      break;
    }
    case lpLeft:
    case lpRight:
      x = FLabelPosition == lpLeft ? e.left() - l.width() - FLabelSpacing : e.left() + e.width() + FLabelSpacing;
      y = e.top() + (e.height() - l.height()) / 2;
      break;
  }
  FEditLabel->move(x, y);
}

void TLabeledNumericalInput::moveEvent(QMoveEvent* event) {
  TNumericalInput::moveEvent(event);
  PlaceLabel();
}

void TLabeledNumericalInput::resizeEvent(QResizeEvent* event) {
  TNumericalInput::resizeEvent(event);
  PlaceLabel();
}

void TLabeledNumericalInput::showEvent(QShowEvent* event) {
  TNumericalInput::showEvent(event);
  // Without a parent the label would be a window of its own.
  if (FEditLabel && FEditLabel->parentWidget()) FEditLabel->setVisible(true);
}

void TLabeledNumericalInput::hideEvent(QHideEvent* event) {
  TNumericalInput::hideEvent(event);
  // Hidden with its window is no hiding of the edit itself.
  if (FEditLabel && isHidden()) FEditLabel->setVisible(false);
}

void TLabeledNumericalInput::changeEvent(QEvent* event) {
  TNumericalInput::changeEvent(event);
  if (!FEditLabel) return;
  switch (event->type()) {
    case QEvent::EnabledChange:
      FEditLabel->setEnabled(isEnabled());
      break;
    case QEvent::ParentChange:
      FEditLabel->setParent(parentWidget());
      FEditLabel->setVisible(parentWidget() && !isHidden());
      PlaceLabel();
      break;
    case QEvent::LayoutDirectionChange:
      FEditLabel->setLayoutDirection(layoutDirection());
      PlaceLabel();
      break;
    default:
      break;
  }
}

}  // namespace kv
