// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/compare_settings_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "tools/compare_settings.h"
#include "tools/copy_rules.h"
#include "tools/ui/tools_dialog_support.h"
#include "widgets/grid.h"

namespace kv {

namespace {

void FillGrid(TKvGrid* grid, const QStringList& fixedHeads, const QStringList& names,
              const std::vector<TCompareRow>& rows, bool parameters) {
  // Row 0 holds the headings and is fixed. The fixed columns are code and name for parameters, or
  // name alone for channels, and device c lands in column fixed + c.
  TKvGridModel* m = grid->Model();
  const int fixed = int(fixedHeads.size());
  m->SetSize(0, 0);
  m->SetSize(1 + int(rows.size()), fixed + int(names.size()));
  m->SetFixedRows(1);
  m->SetFixedCols(fixed);
  for (int c = 0; c < fixed; ++c) m->SetCell(0, c, fixedHeads[c]);
  for (int c = 0; c < names.size(); ++c) m->SetCell(0, fixed + c, names[c]);
  for (int r = 0; r < int(rows.size()); ++r) {
    const TCompareRow& row = rows[size_t(r)];
    if (parameters) {
      m->SetCell(r + 1, 0, row.Code);
      m->SetCell(r + 1, 1, row.Name);
    } else {
      m->SetCell(r + 1, 0, row.Name);
    }
    for (int c = 0; c < row.Values.size(); ++c) {
      m->SetCell(r + 1, fixed + c, row.Values[c]);
      // On a differing row the values get black text over the row colour set below.
      if (row.Differs) m->SetFontColor(r + 1, fixed + c, Qt::black);
    }
    if (row.Differs) m->SetRowColor(r + 1, TCompareSettingsDlg::DifferColor());
  }
  grid->AutoSizeColumns();
}

}  // namespace

QColor TCompareSettingsDlg::DifferColor() { return QColor(251, 213, 181); }

TCompareSettingsDlg::TCompareSettingsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CompareSettingsDlg"));
  setWindowTitle(TrQ("Compare settings"));
  auto* l = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  FPages->setObjectName(QStringLiteral("PCCompare"));
  FGridParameters = new TKvGrid(this);
  FGridParameters->setObjectName(QStringLiteral("GridParameters"));
  FGridParameters->setAccessibleName(TrQ("Parameters"));
  FGridIO = new TKvGrid(this);
  FGridIO->setObjectName(QStringLiteral("GridIO"));
  FGridIO->setAccessibleName(TrQ("IO Configuration"));
  FPages->addTab(FGridParameters, TrQ("&Parameters"));
  FPages->addTab(FGridIO, TrQ("&IO Configuration"));
  l->addWidget(FPages, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = ToolsButton(TrQ("&Close"), "BtnClose", this);
  // The Close button takes the reject role, so pressing it closes the dialog through reject.
  buttons->addButton(close, QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(buttons);
  resize(900, 600);
}

void TCompareSettingsDlg::CompareSettings(const TDevicePropertiesList& devices, const std::vector<int>& statusVars,
                                          const QStringList& names, const std::vector<int>& actionVars) {
  // Status and action indexes form one list of parameters that the comparison leaves out.
  std::vector<int> skipped = statusVars;
  skipped.insert(skipped.end(), actionVars.begin(), actionVars.end());
  const TSettingsComparison c(devices, skipped);
  QStringList heads = names;
  // The headings are fitted to the device count. Names beyond it are dropped, and missing ones
  // come from DeviceEntryName, numbered from 1. For example, two names for four devices get
  // DeviceEntryName(3) and DeviceEntryName(4).
  for (int n = int(heads.size()) + 1; n <= devices.Count(); ++n) heads << DeviceEntryName(n);
  while (heads.size() > devices.Count()) heads.removeLast();
  FillGrid(FGridParameters, {TrQ("Label ID"), TrQ("Parameter name")}, heads, c.Parameters(), true);
  FillGrid(FGridIO, {TrQ("Channel")}, heads, c.IO(), false);
  // Devices without input/output channels: the parameters alone fill the dialog.
  auto* l = static_cast<QVBoxLayout*>(layout());
  // The parameters grid moves out of the tabs to the top of the layout, and the tabs are hidden.
  // The indexOf check keeps a second call from moving it again.
  if (c.IO().empty() && FPages->indexOf(FGridParameters) >= 0) {
    FPages->removeTab(FPages->indexOf(FGridParameters));
    l->insertWidget(0, FGridParameters, 1);
    FGridParameters->show();
    FPages->hide();
  }
}

}  // namespace kv
