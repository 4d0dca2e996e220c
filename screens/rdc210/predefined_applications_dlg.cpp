// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/predefined_applications_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "devices/rdc210/models/frame_rules.h"
#include "model/translate_qt.h"

namespace kv {

// The applications are added in a fixed order: pump circulation, direct expansion, DX replacement
// and flooded replacement. GetQuickApplicationType turns the position in FApplications into the
// number it passes on, so reordering these calls changes which number each button yields.
TPredefinedApplicationsDlg::TPredefinedApplicationsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PredefinedApplicationsDlg"));
  setWindowTitle(TrQ("Predefined applications"));
  auto* lay = new QVBoxLayout(this);
  auto* intro = new QLabel(TrQ("Select one of the predefined applications to quickly setup standard parameters:"), this);
  intro->setWordWrap(true);
  lay->addWidget(intro);
  auto* note = new QLabel(TrQ("Note: this will change values for a number of parameters."), this);
  note->setWordWrap(true);
  lay->addWidget(note);
  lay->addSpacing(6);

  auto* group = new QButtonGroup(this);
  // Each call appends to FApplications and FNotes together, so FNotes[i] always holds the notes of
  // FApplications[i]. An application without notes still gets an empty list, and UpdateEnabling
  // relies on that when it indexes FNotes for every application.
  auto addApplication = [&](const char* name, const QString& text, const QStringList& notes) {
    auto* rb = new QRadioButton(text, this);
    rb->setObjectName(QLatin1String(name));
    group->addButton(rb);
    lay->addWidget(rb);
    FApplications << rb;
    QList<QLabel*> labels;
    for (const QString& n : notes) {
      auto* l = new QLabel(n, this);
      l->setContentsMargins(24, 0, 0, 0);
      lay->addWidget(l);
      labels << l;
    }
    FNotes << labels;
    connect(rb, &QRadioButton::toggled, this, &TPredefinedApplicationsDlg::UpdateEnabling);
    return rb;
  };

  addApplication("RBPumpCirculation", TrQ("&Pump circulation system with flooded evaporator and hotgas defrost"), {});
  FThermostatBox = new QGroupBox(TrQ("Thermostat mode:"), this);
  FThermostatBox->setObjectName(QStringLiteral("GBThermostatMode"));
  auto* tl = new QVBoxLayout(FThermostatBox);
  // The thermostat buttons share the group box as their parent and are not in the QButtonGroup.
  // Qt's auto-exclusivity per parent therefore makes them a separate one-of-three choice that is
  // independent of the application choice.
  for (const auto& [name, text] :
       {std::pair{"RBIndividualOnOff", TrQ("&Individual On/Off")},
        std::pair{"RBPressureControl", TrQ("Evaporation pressure control by p&ressure")},
        std::pair{"RBPWMLiquid", TrQ("P&WM liquid control")}}) {
    auto* rb = new QRadioButton(text, FThermostatBox);
    rb->setObjectName(QLatin1String(name));
    tl->addWidget(rb);
    FThermostat << rb;
  }
  auto* indent = new QHBoxLayout;
  indent->setContentsMargins(24, 0, 0, 0);
  indent->addWidget(FThermostatBox);
  lay->addLayout(indent);
  addApplication("RBDirectExpansion", TrQ("&Direct expansion system with hotgas defrost"),
                 {TrQ("- Thermostat mode = Individual On/Off")});
  addApplication("RBDXReplacement", TrQ("LRV 640A D&X controller replacement"),
                 {TrQ("- Thermostat mode = Individual On/Off"), TrQ("- No defrost control")});
  addApplication("RBFloodedReplacement", TrQ("LRV 725 &flooded evaporator controller replacement"),
                 {TrQ("- Evaporation pressure control by room temperature"), TrQ("- No defrost control")});

  lay->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
  buttons->button(QDialogButtonBox::Ok)->setText(TrQ("&OK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
  buttons->button(QDialogButtonBox::Cancel)->setText(TrQ("&Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);
  // The defaults are pump circulation with the first thermostat mode. UpdateEnabling is then
  // called directly, so the box and every note start with the right enabled state whether or not a
  // toggle signal fired.
  FApplications.first()->setChecked(true);
  FThermostat.first()->setChecked(true);
  UpdateEnabling();
}

void TPredefinedApplicationsDlg::UpdateEnabling() {
  // The sub-panel and each note belong to their application: usable only while it is chosen.
  FThermostatBox->setEnabled(FApplications[0]->isChecked());
  for (int i = 0; i < FApplications.size(); ++i)
    for (QLabel* l : FNotes[i]) l->setEnabled(FApplications[i]->isChecked());
}

// Starts at 3, the flooded replacement, in case no application is checked; when several are
// checked, the last one wins. sub stays -1 when no thermostat button is checked. The thermostat
// choice is passed even for other applications, for example direct expansion with the first mode
// checked gives choice 1 and sub 0, and PredefinedApplicationNumber decides what counts.
int TPredefinedApplicationsDlg::GetQuickApplicationType() const {
  int choice = 3;
  for (int i = 0; i < FApplications.size(); ++i)
    if (FApplications[i]->isChecked()) choice = i;
  int sub = -1;
  for (int i = 0; i < FThermostat.size(); ++i)
    if (FThermostat[i]->isChecked()) sub = i;
  return rdc210::PredefinedApplicationNumber(choice, sub);
}

}  // namespace kv
