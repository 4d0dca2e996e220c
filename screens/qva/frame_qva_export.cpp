// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/qva/frame_qva_export.h"

#include "devices/qva/qva_properties.h"
#include "model/translate_qt.h"
#include "widgets/export_to_excel_menu.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"

namespace kv {

// The widget is hidden from the start. The menu is built on the grid with both flags false, then
// given this widget as parent so that Qt deletes it with the frame.
TFrameQVAExport::TFrameQVAExport(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameQVAExport"));
  hide();
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridExport"));
  FMenu = new TAdvSGExportToExcelMenu(FGrid, false, false);
  FMenu->setParent(this);
}

TFrameQVAExport::~TFrameQVAExport() = default;

void TFrameQVAExport::SetControllerInfo(const QString& software, const QString& hardware, const QString& serial) {
  FInfo = {software, hardware, serial};
}

// The grid is cleared and sized to exactly the given rows and 15 columns, with the first row fixed
// as the header. Cells past the end of a short row stay empty, and a longer row is cut at 15.
void TFrameQVAExport::Fill(const TQVAProperties& qva) {
  const std::vector<QStringList> rows = qva::QVAExportRows(qva, FInfo);
  TKvGridModel* m = FGrid->Model();
  m->Clear();
  m->SetSize(int(rows.size()), 15);
  m->SetFixedRows(1);
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < 15 && c < rows[size_t(r)].size(); ++c) m->SetCell(r, c, rows[size_t(r)][c]);
}

// For deviceNum 3, the sheet "Parameters 3" is added to fileName, and the spreadsheet program
// opens only when lastDevice is true. A failed add returns an empty text, as does any export that
// writes nothing.
QString TFrameQVAExport::Export(const QString& fileName, int deviceNum, bool lastDevice) {
  const QString sheet = TrQ("Parameters");
  if (deviceNum == 0) return FMenu->ExportToExcel(sheet);
  const QString numbered = sheet + QLatin1Char(' ') + QString::number(deviceNum);
  if (deviceNum == 1) {
    // The user chooses the workbook; the spreadsheet program opens after the last device.
    FMenu->Exporter().FExportShowInExcel = lastDevice;
    return FMenu->ExportToExcel(numbered);
  }
  return FMenu->AddToExcel(fileName, false, numbered, lastDevice) ? fileName : QString();
}

}  // namespace kv
