// SPDX-License-Identifier: GPL-3.0-or-later
// "Compare files": the family, the files in comparison order and the device of each.
// The rules are TSelectFilesModel's.
#pragma once
#include <QDialog>

#include <functional>

#include "tools/file_compare.h"
#include "tools/ui/tools_dialog_support.h"

class QListWidget;
class QPushButton;
class QRadioButton;

namespace kv {

class TSelectFilesToCompareDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TSelectFilesToCompareDlg(QWidget* parent = nullptr);

  // Replaceable by tests: the open dialog (the chosen files) and the message boxes.
  std::function<QStringList()> GetOpenFileNames;
  TToolsMessageBox MessageBoxHook;
  // The folder the open dialog starts in.
  QString InitialDir;

  void SetComparer(const TKelvantoFileComparer& comparer);
  void GetComparer(TKelvantoFileComparer& comparer) const;
  TDeviceType GetDeviceInFiles() const { return FModel.Family(); }
  const TSelectFilesModel& Model() const { return FModel; }

  void AddFiles();
  void accept() override;

 private:
  void FamilyClicked(TDeviceType t);
  void ShowFiles(int select);
  void ShowDevices();
  void UpdateButtons();
  QRadioButton* FamilyButton(TDeviceType t) const;

  TSelectFilesModel FModel;
  QRadioButton* FRBRDC210;
  QRadioButton* FRBQVA;
  QRadioButton* FRBRDC260;
  QListWidget* FLBFiles;
  QListWidget* FLBDevices;
  QPushButton* FBtnAdd;
  QPushButton* FBtnDelete;
  QPushButton* FBtnUp;
  QPushButton* FBtnDown;
};

}  // namespace kv
