// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "acquisition/workspace/workspace_document.h"

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace kv {

class TFloatingDataDlg;

// One table of the "Data" page: the title row, "Parameter"/"Value" and one row per curve.
// Refreshes on every sample; while recording, the value cells of editable curves carry a
// button that opens "Edit parameter".
class TFrameDataAcquisitionGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameDataAcquisitionGrid(QWidget* parent = nullptr);
  ~TFrameDataAcquisitionGrid() override;

  // Builds the grid and subscribes to the device list's new-time, stop and done-loading
  // events (the destructor unsubscribes).
  void SetValues(TDataAcquisitionDeviceList* devices, TDataAcquisitionGridItemList* rows);
  void SetRunning(bool running);
  bool Running() const { return FRunning; }
  void UpdateValues();
  QTableWidget* Grid() const { return FGrid; }
  // The edit button of row r (0-based table row), nullptr when it offers none.
  QAbstractButton* EditButton(int r) const;

  // Opens "Edit parameter" for a curve; set by the handler.
  std::function<void(TDataAcquisitionItem* curve)> FOnEditParam;

 private:
  void Rebuild();
  void FitWidth();
  void Unsubscribe();

  QTableWidget* FGrid = nullptr;
  TDataAcquisitionDeviceList* FDevices = nullptr;
  TDataAcquisitionGridItemList* FRows = nullptr;
  bool FRunning = false;
  int FTokNewTime = 0, FTokStop = 0, FTokDone = 0, FTokStart = 0;
};

// The "Data" page: the buttons and the tables side by side in a scroll box, which can
// float in a window of its own.
class TFrameDataAcquisitionGridHandler : public QWidget {
  Q_OBJECT
 public:
  TFrameDataAcquisitionGridHandler(TDataAcquisitionGridList* grids, QWidget* parent = nullptr);
  ~TFrameDataAcquisitionGridHandler() override;

  void ClearGrids();
  bool GetHasGrids() const { return FGridList->Count() > 0; }
  // Rebuilds every table frame from the document (after a file, a selection, the set-up).
  void RebuildFrames();
  void UpdateNames() { RebuildFrames(); }
  int FrameCount() const { return int(FFrames.size()); }
  TFrameDataAcquisitionGrid* Frame(int i) const { return FFrames.at(size_t(i)); }
  bool Undocked() const;
  void SetUndocked(bool undocked);
  QImage ScreenDumpImage();
  void SetRunning(bool running);

  QPushButton* FBtnSetup = nullptr;
  QPushButton* FBtnScreenDump = nullptr;
  QPushButton* FBtnUndock = nullptr;
  // "Edit parameter" for a curve (the workspace's, so that the dialog can be driven).
  std::function<void(TDataAcquisitionItem* curve)> FOnEditParam;
  // Asks a question (Yes/No), true for Yes; the workspace routes it to its message box.
  std::function<bool(const QString& text)> FOnAsk;

  void SetupTables();
  TFloatingDataDlg* FloatingDlg() const { return FFloating; }

 private:
  TDataAcquisitionGridList* FGridList;
  QWidget* FBar = nullptr;
  QWidget* FArea = nullptr;  // the part that floats
  QScrollArea* FScroll = nullptr;
  QWidget* FTablesBox = nullptr;
  QHBoxLayout* FTablesLayout = nullptr;
  std::vector<TFrameDataAcquisitionGrid*> FFrames;
  QPointer<TFloatingDataDlg> FFloating;
  bool FRunning = false;
};

// The floating "Tables" window.
class TFloatingDataDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TFloatingDataDlg(QWidget* parent = nullptr);
  std::function<void()> FOnClose;

 protected:
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace kv
