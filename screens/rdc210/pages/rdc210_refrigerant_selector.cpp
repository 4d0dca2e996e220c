// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/rdc210_refrigerant_selector.h"

#include "devices/rdc210/rdc210_labels.h"
#include "modbus/parameter_handler.h"
#include "screens/frame_parameters.h"

namespace kv {

// The selector is a child of the combo and is deleted with it. Only a user activation writes R20.
// FUpdating drops the activations that would otherwise fire while Bind or Update refill or
// reposition the combo. An index outside the list is ignored. The list index is turned into
// FDeviceEnumIdx because the list is sorted by name, not in the row's device order.
TRefrigerantSelector::TRefrigerantSelector(TFrameParameters* page, QComboBox* combo)
    : QObject(combo), FPage(page), FCombo(combo) {
  connect(combo, &QComboBox::activated, this, [this](int index) {
    if (FUpdating || !FHandler || index < 0 || index >= FList.Count()) return;
    FPage->SetParamZeroBasedEnum(FHandler, rdc210::R20, FList[index].FDeviceEnumIdx);
    if (OnChanged) OnChanged();
  });
}

void TRefrigerantSelector::Bind(TParameterHandler* handler) {
  FHandler = handler;
  TModbusParameter* p = handler ? handler->Param(rdc210::R20) : nullptr;
  if (!p) return;
  // Marks R20 as kept by the page, so the combo is filled and set here rather than by the handler.
  p->FUIControlManuallyMaintained = true;
  QStringList texts;
  p->FEnumVals.AddToStrings(texts);
  FList.AddDeviceRefrigerants(texts);
  QStringList names;
  FList.FillListWithTotalNames(names);
  FUpdating = true;
  FCombo->clear();
  FCombo->addItems(names);
  FCombo->setMaxVisibleItems(20);
  FUpdating = false;
  Update();
}

void TRefrigerantSelector::Update() {
  TModbusParameter* p = FHandler ? FHandler->Param(rdc210::R20) : nullptr;
  if (!p) return;
  FUpdating = true;
  FCombo->setEnabled(p->Visible(FHandler->Params()));
  FCombo->setCurrentIndex(FList.IndexOfDeviceEnum(p->ZeroBasedEnum()));
  FUpdating = false;
}

const TKelvantoRefrigerant* TRefrigerantSelector::Chosen() const {
  const int i = FCombo->currentIndex();
  return i >= 0 && i < FList.Count() ? &FList[i] : nullptr;
}

// A disabled selector, where R20 does not apply, always counts as defined. An enabled one fails
// when nothing is chosen or the entry is of type rtNotUsed.
bool TRefrigerantSelector::Defined() const {
  if (!FCombo->isEnabled()) return true;
  const TKelvantoRefrigerant* r = Chosen();
  return r && r->FRefrigType != rtNotUsed;
}

}  // namespace kv
