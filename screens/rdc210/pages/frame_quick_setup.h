// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPushButton>

#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

class TRefrigerantSelector;

// Quick setup: the settings a commissioning engineer needs first, the refrigerant and
// the defrost sequence in two columns with its factory reset.
class TFrameQuickSetup : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameQuickSetup(QWidget* parent = nullptr);

  void SetDeviceProperties(TDeviceProperties* properties) override;
  void UpdateUIVisibility() override;
  void SetUIValuesFromParams() override;
  bool ValidInputs() override;
  void ForceUIUpdate() override;
  void UpdateDefrostSequence() override;
  void ResetToFactory() override;

  void UpdateRefrigerant();
  TRefrigerantSelector* Refrigerant() const { return FRefrigerant; }
  QPushButton* ResetButton() const { return FBtnReset; }

 protected:
  bool IsManualGroup(const rdc210::TPageGroup& group) const override;
  void FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) override;
  void PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) override;
  void AfterSetup() override;

 private:
  TRefrigerantSelector* FRefrigerant = nullptr;
  QPushButton* FBtnReset = nullptr;
  QGroupBox* FSequenceGroup = nullptr;
};

}  // namespace kv
