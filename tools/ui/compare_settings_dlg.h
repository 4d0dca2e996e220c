// SPDX-License-Identifier: GPL-3.0-or-later
// The result of a comparison: the parameters of every compared device side by side, and
// the function on each input/output channel, differing rows marked.
#pragma once
#include <QDialog>
#include <QStringList>

#include <vector>

class QTabWidget;

namespace kv {

class TDevicePropertiesList;
class TKvGrid;

class TCompareSettingsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCompareSettingsDlg(QWidget* parent = nullptr);

  // Fills both grids. statusVars / actionVars: the parameter indexes the device screen
  // shows as status or uses as actions (left out). names: the column headings; empty:
  // "Device 1", "Device 2", ...
  void CompareSettings(const TDevicePropertiesList& devices, const std::vector<int>& statusVars,
                       const QStringList& names, const std::vector<int>& actionVars);

  TKvGrid* GridParameters() const { return FGridParameters; }
  TKvGrid* GridIO() const { return FGridIO; }
  QTabWidget* PageControl() const { return FPages; }

  // The colour of a row whose devices differ.
  static QColor DifferColor();

 private:
  QTabWidget* FPages;
  TKvGrid* FGridParameters;
  TKvGrid* FGridIO;
};

}  // namespace kv
