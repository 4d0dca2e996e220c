// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QComboBox>
#include <QObject>

#include <memory>

#include "units/refrigerants/refrigerant_data.h"

namespace kv {

class TFrameParameters;
class TParameterHandler;

// The refrigerant selector of Quick setup and Evaporator control: every refrigerant of
// the controller's list by its total name ("Not used" first, "User" last), standing for
// row R20, which the page keeps itself (the list is sorted, the row counts in device
// order).
class TRefrigerantSelector : public QObject {
  Q_OBJECT
 public:
  TRefrigerantSelector(TFrameParameters* page, QComboBox* combo);

  QComboBox* Combo() const { return FCombo; }
  // Fills the list from the row's enumeration and marks the row as kept by the page.
  void Bind(TParameterHandler* handler);
  // Enabled while R20 applies; shows R20's refrigerant.
  void Update();
  // The chosen entry, nullptr when none.
  const TKelvantoRefrigerant* Chosen() const;
  // A refrigerant is defined unless the selector is enabled and shows none or "Not used".
  bool Defined() const;
  // Raised after the user chose a refrigerant and R20 took it.
  std::function<void()> OnChanged;

 private:
  TFrameParameters* FPage;
  QComboBox* FCombo;
  TParameterHandler* FHandler = nullptr;
  TKelvantoRefrigerantList FList;
  bool FUpdating = false;
};

}  // namespace kv
