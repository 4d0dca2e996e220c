// SPDX-License-Identifier: GPL-3.0-or-later
// A list of check boxes, optionally divided into captioned groups. Entries are numbered
// without the group captions, so screens index them as their own lists.
#pragma once

#include <QListWidget>
#include <QVariant>

#include <vector>

namespace kv {

class TCheckList : public QListWidget {
  Q_OBJECT
 public:
  explicit TCheckList(QWidget* parent = nullptr);
  // A group caption; entries added afterwards belong to it. Returns the group's number.
  int AddGroup(const QString& caption);
  // Returns the entry's number.
  int AddEntry(const QString& caption, bool checked = false, const QVariant& data = {});
  void ClearAll();
  int EntryCount() const { return int(FEntries.size()); }
  int GroupCount() const { return int(FGroups.size()); }
  int GroupOf(int entry) const;
  QString EntryText(int entry) const;
  QVariant EntryData(int entry) const;
  bool IsChecked(int entry) const;
  void SetChecked(int entry, bool checked);
  void CheckAll(bool checked);
  std::vector<int> CheckedEntries() const;

 signals:
  void EntryCheckChanged(int entry, bool checked);

 private:
  std::vector<QListWidgetItem*> FEntries;
  std::vector<int> FEntryGroup;
  std::vector<QListWidgetItem*> FGroups;
  bool FInternal = false;
};

}  // namespace kv
