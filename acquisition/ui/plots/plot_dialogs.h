// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QColor>
#include <QDialog>

#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace kv {

class TColorPickerButton;
class TDataAcquisitionDeviceList;
class TDataAcquisitionPlotItem;
class TDataAcquisitionPlotItemList;
class TNumericalInput;

// "Edit plot": the name and, per device with curves, which curves the plot shows and
// their colour and width.
class TEditPlotDlg : public QDialog {
  Q_OBJECT
 public:
  struct TChoice {
    int DeviceIdx;
    int ItemIdx;
    QColor Color;
    int Width;
  };
  TEditPlotDlg(TDataAcquisitionDeviceList* devices, const TDataAcquisitionPlotItemList* plot, const QString& name,
               QWidget* parent = nullptr);
  QString Name() const;
  // The checked rows in page order.
  std::vector<TChoice> Choices() const;
  QTabWidget* Pages() const { return FPages; }
  QTableWidget* Grid(int page) const { return FGrids.at(size_t(page)); }

 private:
  TDataAcquisitionDeviceList* FDevices;
  QLineEdit* FEdName;
  QTabWidget* FPages;
  std::vector<QTableWidget*> FGrids;
  std::vector<int> FGridDevice;  // device index of each page
};

// "Edit line": the non-modal editor of a curve's look and Y scale.
class TEditLineDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TEditLineDlg(QWidget* parent = nullptr);
  void SetPlotItem(TDataAcquisitionPlotItemList* plot, TDataAcquisitionPlotItem* item);
  TDataAcquisitionPlotItem* PlotItem() const { return FItem; }
  TDataAcquisitionPlotItemList* Plot() const { return FPlot; }
  // "&Apply": false with the error when the minimum is not below the maximum.
  bool Apply();
  void Next();

  TColorPickerButton* FColor;
  QSpinBox* FWidth;
  QGroupBox* FCustomScale;
  TNumericalInput* FMin;
  TNumericalInput* FMax;
  QPushButton* FBtnApply;
  QPushButton* FBtnNext;

 private:
  TDataAcquisitionPlotItemList* FPlot = nullptr;
  TDataAcquisitionPlotItem* FItem = nullptr;
  bool FLoading = false;
};

}  // namespace kv
