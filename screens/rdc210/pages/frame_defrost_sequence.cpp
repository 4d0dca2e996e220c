// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_defrost_sequence.h"

#include "model/translate_qt.h"

namespace kv {

TFrameDefrostSequence::TFrameDefrostSequence(QWidget* parent)
    : TFrameRDC210GroupedPage(QStringLiteral("Defrost sequence"), parent) {}

void TFrameDefrostSequence::FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) {
  (void)grid;
  FGroup = box;
  FSequence = group.Bound;
  FBtnReset = new QPushButton(TrQ("&Reset to factory default"), box);
  FBtnReset->setObjectName(QStringLiteral("BtnResetToFactory"));
  connect(FBtnReset, &QPushButton::clicked, this, [this] {
    ResetToFactory();
    if (OnFactoryReset) OnFactoryReset(this);
  });
}

void TFrameDefrostSequence::UpdateDefrostSequence() {
  if (!FGroup) return;
  PlaceSequenceRows(FGroup, FSequence, rdc210::DefrostSequencePageLayout(RowsShown(FSequence)), FBtnReset);
  // The page has nothing else to show: its group stays, with the button, also when no
  // step applies.
  FGroup->setVisible(true);
}

// The same rows as the Quick setup button, so that both buttons mean the same.
void TFrameDefrostSequence::ResetToFactory() { ResetRowsToFactory(rdc210::FactoryResetRows()); }

}  // namespace kv
