// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLabel>
#include <QPointer>

#include "widgets/numerical_input.h"

namespace kv {

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// A numeric input with a bound label that shows its unit ("%" for percentages). The label
// is a sibling of the edit and follows it: position, visibility, enabling, parent and
// reading direction. The unit is also the edit's accessible description.
class TLabeledNumericalInput : public TNumericalInput {
  Q_OBJECT
 public:
  explicit TLabeledNumericalInput(QWidget* parent = nullptr);
  ~TLabeledNumericalInput() override;

  QLabel* EditLabel() const { return FEditLabel; }
  TLabelPosition LabelPosition() const { return FLabelPosition; }
  void SetLabelPosition(TLabelPosition p);
  int LabelSpacing() const { return FLabelSpacing; }
  void SetLabelSpacing(int spacing);
  // A percentage has no unit family; any family set afterwards ends it.
  bool IsPercentageInput() const { return FIsPercentageInput; }
  void SetIsPercentageInput(bool v);
  void SetUnitFamily(TUnitConvFamilyType f) override;

 protected:
  void DisplayChanged() override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateLabel();
  void PlaceLabel();

  QPointer<QLabel> FEditLabel;
  TLabelPosition FLabelPosition = lpRight;
  int FLabelSpacing = 3;
  bool FIsPercentageInput = false;
};

}  // namespace kv
