// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/copy_tool_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "tools/copy_rules.h"
#include "tools/ui/tools_dialog_support.h"

namespace kv {

// Builds two lists side by side: the source list picks one device by its current row, and the
// target list holds one checkable item per device. "Copy settings" runs CopySettings and leaves
// the dialog open, while Close rejects it.
TCopyToolDlg::TCopyToolDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CopyToolDlg"));
  setWindowTitle(TrQ("Copy tool"));
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* from = new QLabel(TrQ("Select device to copy settings &from:"), this);
  FLBSource = new QListWidget(this);
  FLBSource->setObjectName(QStringLiteral("LBSource"));
  from->setBuddy(FLBSource);
  FLBSource->setAccessibleName(TrQ("Select device to copy settings from:"));
  auto* to = new QLabel(TrQ("Select device(s) to copy settings &to:"), this);
  FCLBTargets = new QListWidget(this);
  FCLBTargets->setObjectName(QStringLiteral("CLBTargets"));
  to->setBuddy(FCLBTargets);
  FCLBTargets->setAccessibleName(TrQ("Select device(s) to copy settings to:"));
  grid->addWidget(from, 0, 0);
  grid->addWidget(to, 0, 1);
  grid->addWidget(FLBSource, 1, 0);
  grid->addWidget(FCLBTargets, 1, 1);
  outer->addLayout(grid, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = ToolsButton(TrQ("&Copy settings"), "BtnCopy", this);
  QPushButton* close = ToolsButton(TrQ("C&lose"), "BtnClose", this);
  // Without this, Copy could become the default button, and Enter pressed in a list would start a
  // copy.
  copy->setAutoDefault(false);
  buttons->addButton(copy, QDialogButtonBox::ActionRole);
  buttons->addButton(close, QDialogButtonBox::RejectRole);
  connect(copy, &QPushButton::clicked, this, &TCopyToolDlg::CopySettings);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(buttons);
  resize(480, 340);
}

// The same entries fill both lists, with one entry per device. A null list counts as 0 devices, so
// both lists end up empty. Every target starts checked.
void TCopyToolDlg::SetDevicePropertiesList(TDevicePropertiesList* devices, int active) {
  FDevices = devices;
  const QStringList entries = CopyToolEntries(devices ? devices->Count() : 0);
  FLBSource->clear();
  FLBSource->addItems(entries);
  // An `active` outside 0..count-1 leaves no source row selected (-1), so CopySettings does
  // nothing until the user picks a source.
  FLBSource->setCurrentRow(active >= 0 && active < entries.size() ? active : -1);
  FCLBTargets->clear();
  for (const QString& e : entries) {
    auto* item = new QListWidgetItem(e, FCLBTargets);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

// Collects each target's check state and text by row, passes them with the source row to
// CopyDeviceSettings, then writes the texts and checks it returns back onto the same rows.
void TCopyToolDlg::CopySettings() {
  if (!FDevices) return;
  std::vector<bool> checked;
  QStringList entries;
  for (int i = 0; i < FCLBTargets->count(); ++i) {
    checked.push_back(FCLBTargets->item(i)->checkState() == Qt::Checked);
    entries << FCLBTargets->item(i)->text();
  }
  const int source = FLBSource->currentRow();
  // With no source selected, nothing is copied and the lists keep their state.
  if (source < 0) return;
  CopyDeviceSettings(*FDevices, source, checked, entries);
  // Reads `entries` and `checked` by the target list's row index, so they must still have one slot
  // per row after the copy.
  for (int i = 0; i < FCLBTargets->count(); ++i) {
    FCLBTargets->item(i)->setText(entries[i]);
    FCLBTargets->item(i)->setCheckState(checked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
  }
}

}  // namespace kv
