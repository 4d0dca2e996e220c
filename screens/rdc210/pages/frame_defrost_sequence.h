// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPushButton>

#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The defrost sequence page: every step of a defrost, stacked as they apply, with the
// factory reset of the steps Quick setup shows.
class TFrameDefrostSequence : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameDefrostSequence(QWidget* parent = nullptr);

  void UpdateUIVisibility() override { UpdateDefrostSequence(); }
  void SetUIValuesFromParams() override { UpdateDefrostSequence(); }
  void UpdateDefrostSequence() override;
  void ResetToFactory() override;
  QPushButton* ResetButton() const { return FBtnReset; }

 protected:
  bool IsManualGroup(const rdc210::TPageGroup& group) const override { (void)group; return true; }
  void FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) override;
  void AfterSetup() override { UpdateDefrostSequence(); }

 private:
  QPushButton* FBtnReset = nullptr;
  QGroupBox* FGroup = nullptr;
  std::vector<int> FSequence;
};

}  // namespace kv
