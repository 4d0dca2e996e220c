// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QHash>

#include <functional>
#include <vector>

#include "devices/device_properties.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kv {

class TKvGrid;

// "Parameter info": a modeless tool that lists the rows a user can set, shows everything
// about one row ("Get info") and asks the device frame to show its control ("Find
// parameter..").
class TParameterInfoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TParameterInfoDlg(QWidget* parent = nullptr);
  ~TParameterInfoDlg() override;

  // additionalControls: row label -> control shown for the row besides its bound main
  // controls (the frame's dictionary; not owned, read whenever the list is built; may be
  // null). Fills the list.
  void SetValues(TDeviceType deviceType, TModbusParameterList* params, const QHash<int, QWidget*>* additionalControls,
                 const std::vector<int>& actionRows, const std::vector<int>& statusRows);
  // Rebuilds the "Parameter list" tab.
  void UpdateParams();

  // The frame shows the row's control; clear `found` when it cannot.
  std::function<void(const QString& code, bool& found)> OnFindParameter;

  // What the buttons do, for the frame and tests.
  void GetInfo();
  void FindParameter();
  void ClearResults();
  QLineEdit* LabelEdit() const { return FEdtLabel; }
  QPlainTextEdit* Results() const { return FMemo; }
  TKvGrid* ParamGrid() const { return FGrid; }

 private:
  TDeviceType FDeviceType = dtRDC210;
  TModbusParameterList* FParams = nullptr;
  const QHash<int, QWidget*>* FAdditional = nullptr;
  std::vector<int> FActionRows, FStatusRows;
  QLineEdit* FEdtLabel = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QTabWidget* FTabs = nullptr;
  TKvGrid* FGrid = nullptr;
};

}  // namespace kv
