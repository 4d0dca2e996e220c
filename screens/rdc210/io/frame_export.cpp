// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/frame_export.h"

#include <QUrl>
#include <QVBoxLayout>

#include "devices/rdc210/models/export_rows.h"
#include "model/translate_qt.h"
#include "widgets/export_to_excel_menu.h"
#include "widgets/grid.h"

namespace kv {

namespace {
// Rows of texts into a grid, the first row bold as a header when asked.
void PutRows(TKvGrid* grid, const TTextRows& rows, int atRow) {
  TKvGridModel* m = grid->Model();
  for (size_t r = 0; r < rows.size(); ++r) {
    if (atRow + int(r) >= m->RowCount()) m->SetRowCount(atRow + int(r) + 1);
    for (int c = 0; c < rows[r].size(); ++c) {
      if (c >= m->ColCount()) m->SetColCount(c + 1);
      m->SetCell(atRow + int(r), c, rows[r][c]);
    }
  }
}

TTextRows GridRows(TKvGrid* grid) {
  TTextRows rows;
  if (!grid) return rows;
  const TKvGridModel* m = grid->Model();
  for (int r = 1; r < m->RowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < m->ColCount(); ++c) row << m->Cell(r, c);
    rows.push_back(row);
  }
  return rows;
}
}  // namespace

TFrameExport::TFrameExport(QWidget* parent) : QWidget(parent) {
  // Never shown: the grids only carry what goes into the sheets.
  auto* lay = new QVBoxLayout(this);
  FParamGrid = new TKvGrid(this);
  FParamGrid->setObjectName(QStringLiteral("GridExportParameters"));
  FIOGrid = new TKvGrid(this);
  FIOGrid->setObjectName(QStringLiteral("GridExportIO"));
  FValveGrid = new TKvGrid(this);
  FValveGrid->setObjectName(QStringLiteral("GridExportValve"));
  for (TKvGrid* g : {FParamGrid, FIOGrid, FValveGrid}) lay->addWidget(g);
  setVisible(false);
}

TFrameExport::~TFrameExport() = default;

bool TFrameExport::ExportToExcel(const QImage& valveImage, int deviceNo, QString& fileName, TKvGrid* diGrid,
                                 TKvGrid* doGrid, TKvGrid* aiGrid, TKvGrid* aoGrid, int totalIO,
                                 const QString& serialNumber, const QString& hardwareVersion,
                                 const QString& softwareVersion, const std::vector<int>& actionRows,
                                 TParameterHandler* paramHandler, TDeviceType deviceType, bool lastDevice) {
  if (!paramHandler) return false;
  // Parameter sheet.
  FParamGrid->Model()->SetSize(0, 0);
  PutRows(FParamGrid, ExportParameterRows(*paramHandler, deviceType, actionRows, softwareVersion, hardwareVersion,
                                          serialNumber),
          0);
  for (int c = 0; c < FParamGrid->Model()->ColCount(); ++c) FParamGrid->Model()->SetBold(0, c, true);

  // I/O sheet: the four kinds one below the other.
  FIOGrid->Model()->SetSize(0, 0);
  FIOGrid->Model()->SetSize(std::max(totalIO, 0) + 4, 5);
  int at = 0;
  const std::pair<TIOKind, TKvGrid*> kinds[] = {
      {ioDigitalIn, diGrid}, {ioDigitalOut, doGrid}, {ioAnalogIn, aiGrid}, {ioAnalogOut, aoGrid}};
  for (const auto& [kind, grid] : kinds) {
    const TTextRows rows = ExportIORows(kind, GridRows(grid));
    PutRows(FIOGrid, rows, at);
    for (int c = 0; c < rows.front().size(); ++c) FIOGrid->Model()->SetBold(at, c, true);
    at += int(rows.size());
  }
  FIOGrid->Model()->SetRowCount(at);

  // Valve sheet: a coloured header row and the picture below it.
  FValveGrid->Model()->SetSize(2, 1);
  FValveGrid->Model()->SetCell(0, 0, TrQ("Valve configuration:"));
  FValveGrid->Model()->SetBold(0, 0, true);
  FValveGrid->Model()->SetRowColor(0, QColor(0xB6, 0xCB, 0xEA));
  if (!valveImage.isNull()) {
    FValveGrid->Model()->SetImage(1, 0, QPixmap::fromImage(valveImage));
    FValveGrid->setRowHeight(1, valveImage.height());
    FValveGrid->setColumnWidth(0, valveImage.width());
  }

  TAdvSGExportToExcelMenu* menu = FValveGrid->ExportMenu();
  TExportToExcel& e = menu->Exporter();
  // Product name, version and contact come from the menu's standard set-up.
  e.FExportImages = true;
  e.FAutoCreateExcelFile = false;
  e.FDefaultFileName = QString();
  // Device 1 of several (and a single device) asks for the file unless the caller chose it
  // already (the main window's export asks before it comes here); the others add their
  // sheets silently to the workbook device 1 chose.
  const bool later = deviceNo > 1;
  e.FFileName = fileName;
  e.FSilentMode = later;
  e.FExportShowInExcel = deviceNo == 0 || lastDevice;
  if (OnAskFileName) e.OnAskFileName = OnAskFileName;
  if (OnOpenFile) e.OnOpenFile = OnOpenFile;
  if (OnError) e.OnError = OnError;
  if (later && fileName.isEmpty()) return false;  // device 1's choice was cancelled

  const QStringList sheets = ExportSheetNames(deviceNo);
  const QString written = menu->ExportToExcel(sheets[0], {FParamGrid, FIOGrid}, {sheets[1], sheets[2]});
  if (written.isEmpty()) return false;
  fileName = written;
  return true;
}

}  // namespace kv
