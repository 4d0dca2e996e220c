// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QList>

class QGroupBox;
class QLabel;
class QRadioButton;

namespace kv {

// Offers the six ready-made applications of the controller; the frame applies the chosen
// one to the rows (nothing goes to the controller before the user writes).
class TPredefinedApplicationsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPredefinedApplicationsDlg(QWidget* parent = nullptr);

  // 1 to 6 for the selection; 0 for pump circulation without a thermostat mode.
  int GetQuickApplicationType() const;

 private:
  void UpdateEnabling();

  QList<QRadioButton*> FApplications;  // pump circulation, DX, DX replacement, flooded replacement
  QList<QRadioButton*> FThermostat;    // the pump circulation's sub-choice
  QGroupBox* FThermostatBox;
  QList<QList<QLabel*>> FNotes;  // per application
};

}  // namespace kv
