// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

#include <functional>
#include <vector>

#include "acquisition/export_data_options.h"
#include "acquisition/workspace/additional_params_file.h"
#include "acquisition/workspace/parameter_selection.h"
#include "acquisition/workspace/workspace_document.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace kv {

class TNumericalInput;
class TToggleSwitch;

// Where the workspace's dialogs send their errors and questions; the defaults are
// message boxes, tests answer them directly.
using TAcqErrorFunc = std::function<void(const QString& text)>;
using TAcqAskFunc = std::function<bool(const QString& text)>;
void ShowAcqError(QWidget* parent, const TAcqErrorFunc& hook, const QString& text);
bool AskAcqQuestion(QWidget* parent, const TAcqAskFunc& hook, const QString& text);

// "Edit parameter": the editor that fits the parameter's type; OK passes the value on to
// the curve, which the recording writes at its next cycle.
class TEditParamDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TEditParamDlg(QWidget* parent = nullptr);
  void SetValue(TDataAcquisitionItem* curve);
  // The chosen value goes to the curve; false when the type offers no editor.
  bool GetValue(TDataAcquisitionItem* curve) const;

  QLabel* FLblName = nullptr;
  QLabel* FLblCurrent = nullptr;
  QSpinBox* FSpin = nullptr;
  TNumericalInput* FNumInput = nullptr;
  TToggleSwitch* FToggle = nullptr;
  QComboBox* FCombo = nullptr;
  QLabel* FLblUnit = nullptr;

 private:
  TModbusParameterType FType = mptString;
};

// "Edit table" ("Add table" for a new one).
class TEditTableDlg : public QDialog {
  Q_OBJECT
 public:
  TEditTableDlg(TDataAcquisitionDeviceList* devices, TDataAcquisitionGridItemList* table, bool isNew,
                QWidget* parent = nullptr);
  void AddSelected();
  void RemoveSelected();
  void MoveSelected(int delta);
  void accept() override;

  QLineEdit* FEdName = nullptr;
  QTabWidget* FPages = nullptr;
  QListWidget* FSelected = nullptr;
  QPushButton *FBtnAdd = nullptr, *FBtnRemove = nullptr, *FBtnUp = nullptr, *FBtnDown = nullptr;

 private:
  void UpdateButtons();
  TDataAcquisitionDeviceList* FDevices;
  TDataAcquisitionGridItemList* FTable;
};

// "Setup data tables".
class TSetupDataTablesDlg : public QDialog {
  Q_OBJECT
 public:
  TSetupDataTablesDlg(TDataAcquisitionGridList* grids, QWidget* parent = nullptr);
  TAcqAskFunc FOnAsk;
  // The "Edit table" dialog runs through this, so that tests can fill it.
  std::function<int(TEditTableDlg& dlg)> FOnExecEditTable;

  void AddTable();
  void DeleteTable();
  void EditTable();
  void Move(int delta);

  QListWidget* FList = nullptr;
  QPushButton *FBtnAdd = nullptr, *FBtnDelete = nullptr, *FBtnUp = nullptr, *FBtnDown = nullptr, *FBtnEdit = nullptr,
              *FBtnDone = nullptr;

 private:
  void Fill(int select);
  void UpdateButtons();
  int ExecEdit(TEditTableDlg& dlg);
  TDataAcquisitionGridList* FGrids;
};

// "Select parameters": one page per configured device, a check list in groups.
class TSelectParametersDlg : public QDialog {
  Q_OBJECT
 public:
  TSelectParametersDlg(std::vector<TSelectionPage>* pages, QWidget* parent = nullptr);
  void accept() override;
  // Copies the checks of the active page to the others.
  void CopySelections();
  QListWidget* PageList(int i) const;

  QTabWidget* FPages = nullptr;
  QPushButton* FBtnCopy = nullptr;

 private:
  void Store();
  void Load();
  std::vector<TSelectionPage>* FPagesData;
};

// "Options": the minimum sample time.
class TAcqOptionsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TAcqOptionsDlg(qint64 minSampleTime, QWidget* parent = nullptr);
  qint64 MinSampleTime() const;
  QSpinBox* FSpin = nullptr;
};

// "Export data": time format, delimiter and range.
class TExportDataDlg : public QDialog {
  Q_OBJECT
 public:
  TExportDataDlg(TExportDataOptions* options, QWidget* parent = nullptr);
  void accept() override;
  void Test();
  TAcqErrorFunc FOnError;

  QRadioButton *FRbDefault = nullptr, *FRbSample = nullptr, *FRbSeconds = nullptr, *FRbCustom = nullptr;
  QLineEdit* FEdFormat = nullptr;
  QPushButton* FBtnTest = nullptr;
  QLabel* FLblSample = nullptr;
  QLabel* FLblTest = nullptr;
  QPlainTextEdit* FMemoHelp = nullptr;
  QRadioButton *FRbTab = nullptr, *FRbSemicolon = nullptr, *FRbComma = nullptr, *FRbSpace = nullptr,
               *FRbOther = nullptr;
  QLineEdit* FEdOther = nullptr;
  QRadioButton *FRbAll = nullptr, *FRbRange = nullptr;
  QDateTimeEdit *FDtFrom = nullptr, *FDtTo = nullptr;

 private:
  void UpdateEnabled();
  TExportDataOptions* FOptions;
};

// "Additional Data Acquisition Parameters" of one device family.
class TAdditionalParamsDlg : public QDialog {
  Q_OBJECT
 public:
  TAdditionalParamsDlg(const QString& fileName, QWidget* parent = nullptr);
  void accept() override;
  void AddParameter();
  void UpdateParameter();
  void DeleteParameter();
  void PasteFromExcel();
  std::vector<TAdditionalParamRow> Rows() const;
  TAcqErrorFunc FOnError;

  QTableWidget* FGrid = nullptr;
  QLineEdit *FEdName = nullptr, *FEdDescription = nullptr, *FEdMin = nullptr, *FEdMax = nullptr,
            *FEdFactory = nullptr, *FEdUnit = nullptr, *FEdEnums = nullptr;
  QRadioButton *FRbPlot = nullptr, *FRbData = nullptr;
  QSpinBox *FSpinDecimals = nullptr, *FSpinAddress = nullptr;
  QPushButton *FBtnAdd = nullptr, *FBtnDelete = nullptr, *FBtnUpdate = nullptr, *FBtnPaste = nullptr;

 private:
  void SetRow(int r, const TAdditionalParamRow& row);
  TAdditionalParamRow RowAt(int r) const;
  TAdditionalParamRow FromFields() const;
  void FillFields(int r);
  void UpdateButtons();
  QString FFileName;
};

}  // namespace kv
