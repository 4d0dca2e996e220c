// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_quick_setup.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "devices/rdc210/rdc210_labels.h"
#include "model/translate_qt.h"
#include "screens/rdc210/pages/rdc210_refrigerant_selector.h"
#include "widgets/parameter_control_adapters.h"

namespace kv {

namespace {
// The caption of the group that IsManualGroup picks out: it gets no grid layout, and
// PlaceSequenceRows gives its rows fixed positions.
const QString kSequence = QStringLiteral("Defrost sequence:");
}

TFrameQuickSetup::TFrameQuickSetup(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("Quick setup"), parent) {}

// FRefrigerant exists only after SetupControls, and Handler stays null until the device is set up,
// so the selector is bound again whenever the properties change.
void TFrameQuickSetup::SetDeviceProperties(TDeviceProperties* properties) {
  TFrameRDC210GroupedPage::SetDeviceProperties(properties);
  if (FRefrigerant) FRefrigerant->Bind(Handler());
}

// A manual group gets no grid in SetupControls, so FinishGroup receives a null grid for the
// sequence group.
bool TFrameQuickSetup::IsManualGroup(const rdc210::TPageGroup& group) const { return group.Caption == kSequence; }

void TFrameQuickSetup::FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) {
  // The sequence group only stores its box and gets the reset button; the return keeps it out of
  // the refrigerant check below.
  if (group.Caption == kSequence) {
    FSequenceGroup = box;
    FBtnReset = new QPushButton(TrQ("&Reset to factory default"), box);
    FBtnReset->setObjectName(QStringLiteral("BtnResetToFactory"));
    // The rows are reset before OnFactoryReset runs, so its receiver already sees factory values
    // in the controls.
    connect(FBtnReset, &QPushButton::clicked, this, [this] {
      ResetToFactory();
      if (OnFactoryReset) OnFactoryReset(this);
    });
    return;
  }
  // The combo goes only into the group whose kept rows include R20; the grid check skips manual
  // groups, which have none.
  if (std::find(group.Kept.begin(), group.Kept.end(), rdc210::R20) != group.Kept.end() && grid) {
    auto* lbl = new QLabel(TrQ("Refrigerant:"), box);
    lbl->setObjectName(QStringLiteral("LblRefrigerant"));
    auto* cmb = new QComboBox(box);
    cmb->setObjectName(QStringLiteral("CmbRefrigerant"));
    cmb->setMinimumWidth(150);
    lbl->setBuddy(cmb);
    // First in its group: the refrigerant is what the pressure rows depend on.
    const int line = grid->rowCount();
    grid->addWidget(lbl, line, 0);
    grid->addWidget(cmb, line, 1, 1, 2, Qt::AlignLeft);
    // The selector wraps the combo; it has no handler until AfterSetup or SetDeviceProperties
    // binds it.
    FRefrigerant = new TRefrigerantSelector(this, cmb);
  }
}

// Groups are split into two columns by their titles; the sequence group is left out here and
// placed below, spanning both columns.
void TFrameQuickSetup::PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) {
  (void)tab;
  // Left: what the room needs; right: how defrost starts and stops; the sequence below.
  static const QStringList right = {QStringLiteral("Defrost start method:"), QStringLiteral("Defrost stop method:"),
                                    QStringLiteral("Miscellaneous:")};
  auto* grid = new QGridLayout(container);
  auto* left = new QVBoxLayout;
  auto* rightCol = new QVBoxLayout;
  for (QGroupBox* b : boxes) {
    if (b == FSequenceGroup) continue;
    (right.contains(b->title()) ? rightCol : left)->addWidget(b);
  }
  // The stretches hold the groups at the top of each column instead of spreading them over the
  // height.
  left->addStretch(1);
  rightCol->addStretch(1);
  grid->addLayout(left, 0, 0);
  grid->addLayout(rightCol, 0, 1);
  if (FSequenceGroup) grid->addWidget(FSequenceGroup, 1, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
  // The empty row 2 and column 2 take up spare space, so the content stays in the top left corner.
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(2, 1);
}

// AfterSetup runs once at the end of SetupControls, when every row exists, so the first sequence
// layout can ask which rows are shown.
void TFrameQuickSetup::AfterSetup() {
  if (FRefrigerant) FRefrigerant->Bind(Handler());
  UpdateDefrostSequence();
}

void TFrameQuickSetup::UpdateRefrigerant() {
  if (FRefrigerant) FRefrigerant->Update();
}

void TFrameQuickSetup::UpdateUIVisibility() {
  UpdateRefrigerant();
  UpdateDefrostSequence();
}

void TFrameQuickSetup::SetUIValuesFromParams() {
  UpdateRefrigerant();
  UpdateDefrostSequence();
}

// The refrigerant is the only input checked here; a page without a refrigerant group always
// passes.
bool TFrameQuickSetup::ValidInputs() {
  if (FRefrigerant && !FRefrigerant->Defined()) {
    ShowMessageDlg(TrQ("Refrigerant is not defined"), QMessageBox::Warning);
    return false;
  }
  return true;
}

void TFrameQuickSetup::ForceUIUpdate() {
  // What follows from the defrost-by-digital-input box (its input assignment) is worked
  // out by its change event: raise it again after a read or a load.
  const TRowWidgets w = Row(rdc210::D14);
  // A null adapter means D14 has no control on this page, and then nothing is raised.
  if (w.Adapter) UIControlChange(w.Adapter);
}

void TFrameQuickSetup::UpdateDefrostSequence() {
  if (!FSequenceGroup) return;
  // RowsShown gives one flag per factory reset row, in the same order; the layout turns them into
  // slots and PlaceSequenceRows positions the rows and the reset button.
  const std::vector<int>& rows = rdc210::FactoryResetRows();
  PlaceSequenceRows(FSequenceGroup, rows, rdc210::QuickSetupSequenceLayout(RowsShown(rows)), FBtnReset);
}

// Uses the same row list as the sequence group, so the reset button resets exactly the rows it
// sits under.
void TFrameQuickSetup::ResetToFactory() { ResetRowsToFactory(rdc210::FactoryResetRows()); }

}  // namespace kv
