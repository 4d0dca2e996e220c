// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/check_list.h"

#include <QFont>

#include <algorithm>

#include "widgets/visual_style.h"

namespace kv {

TCheckList::TCheckList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(SingleSelection);
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // Set while the code itself changes a check state, so only changes made by the user raise
    // EntryCheckChanged.
    if (FInternal) return;
    const auto it = std::find(FEntries.begin(), FEntries.end(), item);
    // Group captions are not in FEntries, so changes to them are ignored. The index passed on is
    // the entry's position in FEntries.
    if (it != FEntries.end()) emit EntryCheckChanged(int(it - FEntries.begin()), item->checkState() == Qt::Checked);
  });
  // Group captions take the fixed-cell colours of the active style.
  connect(&TKvStyle::Instance(), &TKvStyle::Changed, this, [this] {
    // Only groups are recoloured. Entries keep the list's own colours.
    for (QListWidgetItem* g : FGroups) {
      g->setBackground(StyleColors().GridFixedCell);
      g->setForeground(StyleColors().GridFixedCellText);
    }
  });
}

int TCheckList::AddGroup(const QString& caption) {
  auto* item = new QListWidgetItem(caption, this);
  // Only enabled: a group caption can be neither selected nor checked.
  item->setFlags(Qt::ItemIsEnabled);
  QFont f = font();
  f.setBold(true);
  item->setFont(f);
  item->setBackground(StyleColors().GridFixedCell);
  item->setForeground(StyleColors().GridFixedCellText);
  FGroups.push_back(item);
  return int(FGroups.size()) - 1;
}

int TCheckList::AddEntry(const QString& caption, bool checked, const QVariant& data) {
  // Setting the check state of an item already in the list raises itemChanged. The flag keeps that
  // from reaching EntryCheckChanged.
  FInternal = true;
  auto* item = new QListWidgetItem(caption, this);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  item->setData(Qt::UserRole, data);
  FInternal = false;
  FEntries.push_back(item);
  // Each entry belongs to the group added last. An entry added before any group gets -1.
  FEntryGroup.push_back(int(FGroups.size()) - 1);
  return int(FEntries.size()) - 1;
}

void TCheckList::ClearAll() {
  // clear() deletes the items, so the pointer vectors must be emptied too, or they would point at
  // deleted items.
  clear();
  FEntries.clear();
  FEntryGroup.clear();
  FGroups.clear();
}

int TCheckList::GroupOf(int entry) const {
  // Gives -1 both for an index out of range and for an entry added before any group.
  return entry >= 0 && entry < EntryCount() ? FEntryGroup[size_t(entry)] : -1;
}

QString TCheckList::EntryText(int entry) const {
  return entry >= 0 && entry < EntryCount() ? FEntries[size_t(entry)]->text() : QString();
}

QVariant TCheckList::EntryData(int entry) const {
  return entry >= 0 && entry < EntryCount() ? FEntries[size_t(entry)]->data(Qt::UserRole) : QVariant();
}

bool TCheckList::IsChecked(int entry) const {
  return entry >= 0 && entry < EntryCount() && FEntries[size_t(entry)]->checkState() == Qt::Checked;
}

void TCheckList::SetChecked(int entry, bool checked) {
  // An index out of range is ignored without error.
  if (entry < 0 || entry >= EntryCount()) return;
  FInternal = true;
  FEntries[size_t(entry)]->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  FInternal = false;
}

void TCheckList::CheckAll(bool checked) {
  // Goes through SetChecked, so checking all entries raises no EntryCheckChanged.
  for (int i = 0; i < EntryCount(); ++i) SetChecked(i, checked);
}

std::vector<int> TCheckList::CheckedEntries() const {
  std::vector<int> out;
  for (int i = 0; i < EntryCount(); ++i)
    if (IsChecked(i)) out.push_back(i);
  return out;
}

}  // namespace kv
