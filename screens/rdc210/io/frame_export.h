// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "devices/device_properties.h"

namespace kv {

class TKvGrid;
class TExportToExcel;

// Turns one device into three sheets of a workbook: "Valve Configuration" (the valve
// configuration picture), "Parameters" (every catalogue row a write can send) and
// "IO Configuration" (the four assignment grids). Several devices go into one workbook:
// the first asks for the file, the later ones add their sheets silently, and the
// workbook is opened after the last.
class TFrameExport : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameExport(QWidget* parent = nullptr);
  ~TFrameExport() override;

  // deviceNo: 0 for a single device (plain sheet names, the file is asked for and then
  // opened); 1, 2, ... for one of several (sheet names get " <n>"; device 1 asks for
  // the file, later ones write into `fileName`, which device 1 returned).
  // Returns false when nothing was written (the file choice was cancelled, the file is
  // in use, or writing failed; the reason was shown).
  bool ExportToExcel(const QImage& valveImage, int deviceNo, QString& fileName, TKvGrid* diGrid, TKvGrid* doGrid,
                     TKvGrid* aiGrid, TKvGrid* aoGrid, int totalIO, const QString& serialNumber,
                     const QString& hardwareVersion, const QString& softwareVersion, const std::vector<int>& actionRows,
                     TParameterHandler* paramHandler, TDeviceType deviceType, bool lastDevice);

  // The dialogs, replaceable by tests: the file name ("" = cancelled), the question when
  // the chosen file exists, error messages and the opening of the written workbook.
  std::function<QString(const QString& proposedName)> OnAskFileName;
  std::function<void(const QString& fileName)> OnOpenFile;
  std::function<void(const QString& message)> OnError;

  // The grids the last export filled (what the sheets hold).
  TKvGrid* ParameterGrid() const { return FParamGrid; }
  TKvGrid* IOGrid() const { return FIOGrid; }
  TKvGrid* ValveGrid() const { return FValveGrid; }

 private:
  TKvGrid* FParamGrid = nullptr;
  TKvGrid* FIOGrid = nullptr;
  TKvGrid* FValveGrid = nullptr;
};

}  // namespace kv
