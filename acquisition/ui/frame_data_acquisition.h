// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "acquisition/data_acquisition_runner.h"
#include "acquisition/export_data_options.h"
#include "acquisition/ui/data_acquisition_dialogs.h"
#include "acquisition/workspace/workspace_document.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kv {

class TDataAcquisitionPlotList;
class TDevicePropertiesList;
class TFrameDataAcquisitionGridHandler;

// What the workspace needs of the device connection page: the link and the runner's
// steps there, whether it is connected, and the address texts of the devices grid.
struct TWorkspaceConnection {
  TAcqDeviceConnection Acq;
  std::function<bool()> Connected;
  std::function<QString(quint32 address)> AddressToStr;
  std::function<quint32(const QString& text)> StrToAddress;
};

// The recording workspace: settings, parameter selection, plots, tables and notes, and
// the start and stop of a recording.
class TFrameDataAcquisition : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameDataAcquisition(QWidget* parent = nullptr);
  ~TFrameDataAcquisition() override;

  void SetupDataAcq(TWorkspaceConnection* deviceConnection, TDataAcquisitionDeviceList* acqDeviceList,
                    const QHash<int, QWidget*>* addParamDict, const TLabelList* statusVars,
                    TDevicePropertiesList* devPropList);
  QString GetDefaultDataFolder() const { return FDefaultDataFolder; }
  // Taken only when the folder exists.
  void SetDefaultDataFolder(const QString& folder);
  QString GetDefaultAqSettingsFolder() const { return FDefaultAqSettingsFolder; }
  void SetDefaultAqSettingsFolder(const QString& folder) { FDefaultAqSettingsFolder = folder; }
  bool GetAllowAdditionalParams() const { return FAllowAdditionalParams; }
  void SetAllowAdditionalParams(bool allow);
  qint64 GetMinSampleTime() const { return FMinSampleTime; }
  void SetMinSampleTime(qint64 ms) { FMinSampleTime = ms; }
  bool GetOpenFileMode() const { return FOpenFileMode; }
  void SetOpenFileMode(bool on);
  TExportDataOptions* GetExportDataOptions() const { return FExportDataOptions; }
  void SetExportDataOptions(TExportDataOptions* options) { FExportDataOptions = options; }
  void SetOnValidUserLevelRead(const TValidUserLevelEvent& e) { FOnValidUserLevelRead = e; }
  void SetOnValidUserLevelWrite(const TValidUserLevelEvent& e) { FOnValidUserLevelWrite = e; }
  void SetSimulation(bool on);
  // The per-user folder of the additional-parameters files and the family's file name.
  void SetAdditionalParamsFile(const QString& fileName) { FAddParamsFile = fileName; }

  bool Running() const { return FRunning; }
  TAcqWorkspaceDocument& Document() { return *FDoc; }

  // The user's actions.
  void SelectParameters();
  void ApplyNames();
  bool StartAcq();
  // Stops after "Are you sure you want to stop?" (when ask); false when the user said No.
  bool StopAcq(bool ask);
  void OpenFile();
  void SaveSettings();
  void OpenSettings();
  void ExportData();
  void Options();
  void AdditionalParams();
  void EditParam(TDataAcquisitionItem* curve);
  void ClearNotes();
  void AddDate();
  void UndoClear();
  // Asked by the dialog before it closes: stops a recording first (after the question).
  bool CanClose(bool askStop);

  // Where messages, questions, file names and the modal dialogs go; message boxes and
  // file dialogs when empty (tests answer them).
  TAcqErrorFunc FOnError;
  TAcqAskFunc FOnAsk;
  std::function<QString(const QString& caption, const QString& dir, const QString& filter, const QString& defExt,
                        bool save)>
      FOnFileDialog;
  std::function<int(QDialog& dlg)> FOnExecDialog;
  // Whether a parameter's control on the device screen is shown (by label); by default
  // the controls bound to the parameter and the additional-parameter map decide.
  std::function<bool(int label)> FControlVisible;
  std::function<void()> FOnClose;

  // The controls (names as in the design).
  QTabWidget* PCDataAcq = nullptr;
  QWidget *TabSettings = nullptr, *TabPlots = nullptr, *TabData = nullptr, *TabNotes = nullptr;
  QLineEdit* EdProjectName = nullptr;
  QTableWidget* GridDevices = nullptr;
  QGroupBox* GBAutoStore = nullptr;
  QComboBox* CmbNewFileEvery = nullptr;
  QLineEdit* EdAutoStoreFolder = nullptr;
  QPushButton* BtnSelectFolder = nullptr;
  QPushButton *BtnApplyNames = nullptr, *BtnSaveSettings = nullptr, *BtnOpenSettings = nullptr,
              *BtnAdditionalParams = nullptr, *BtnOptions = nullptr, *BtnSelectParameters = nullptr;
  QCheckBox* ChkSimulate = nullptr;
  QTabWidget* PCParameters = nullptr;
  QWidget *PanelSettingsLeft = nullptr, *PanelSettingsRight = nullptr;
  QPlainTextEdit* MemoNotes = nullptr;
  QPushButton *BtnClearNotes = nullptr, *BtnAddDate = nullptr, *BtnUndoClear = nullptr;
  QPushButton *BtnStart = nullptr, *BtnOpenFile = nullptr, *BtnExport = nullptr, *BtnClose = nullptr;
  QLabel *LblFileName = nullptr, *LblStatus = nullptr;
  TDataAcquisitionPlotList* PlotHandler = nullptr;
  TFrameDataAcquisitionGridHandler* GridHandler = nullptr;

 private:
  void BuildUi();
  void FillDevicesGrid();
  void FillParameterPages();
  void UpdateStartEnabled();
  void SetRunningUi(bool running);
  void DoStop();
  void OnThreadFinished();
  int ExecDialog(QDialog& dlg);
  QString FileDialog(const QString& caption, const QString& dir, const QString& filter, const QString& defExt,
                     bool save);
  void Error(const QString& text);
  bool Ask(const QString& text);
  bool DefaultControlVisible(int label) const;
  std::vector<TDeviceNameRow> NameRows() const;
  void WriteDataConfig(TIniFile& ini);
  void ReadDataConfig(const TIniFile& ini);
  void LoadAdditionalParams();
  void UpdateFileLabel();

  TWorkspaceConnection* FDeviceConnection = nullptr;
  TDataAcquisitionDeviceList* FAcqDeviceList = nullptr;
  std::unique_ptr<TAcqWorkspaceDocument> FDoc;
  TDevicePropertiesList* FDevPropList = nullptr;
  const TLabelList* FStatusVars = nullptr;
  const QHash<int, QWidget*>* FAddParamDict = nullptr;
  TOwnerEvent FRunnerEvent;
  std::unique_ptr<TDataAcquisitionRunner> FAcqRunnerThread;
  std::vector<TAcqRunnerDevice> FRunnerDevices;
  qint64 FMinSampleTime = 1000;
  bool FOpenFileMode = false;
  QStringList FBackupLines;
  QString FStartStatusStr;
  bool FRunning = false;
  bool FSimulation = false;
  bool FAllowAdditionalParams = false;
  bool FStopping = false;
  QString FDefaultDataFolder;
  QString FDefaultAqSettingsFolder;
  QString FAddParamsFile;
  TExportDataOptions* FExportDataOptions = nullptr;
  std::unique_ptr<TExportDataOptions> FOwnExportOptions;
  double FStartTime = 0, FLatestTime = 0;
  TValidUserLevelEvent FOnValidUserLevelRead, FOnValidUserLevelWrite;
  int FTokNewTime = 0, FTokDoneSaving = 0;
  std::vector<std::pair<TDataAcquisitionItem*, int>> FValueChangedTokens;
};

// The modal window "Data acquisition" around the workspace.
class TDataAcquisitionDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TDataAcquisitionDlg(QWidget* parent = nullptr);
  TFrameDataAcquisition* Frame() const { return FFrame; }
  // In open-file mode the open-file dialog comes at once.
  int exec() override;
  // Closes without the question (after a stop); the question is asked by a normal close.
  bool FAskOnClose = true;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  bool ConfirmClose();
  TFrameDataAcquisition* FFrame;
  bool FClosing = false;
};

}  // namespace kv
