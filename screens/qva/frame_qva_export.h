// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

#include "devices/qva/qva_export_rows.h"

namespace kv {

class TKvGrid;
class TQVAProperties;
class TAdvSGExportToExcelMenu;

// A grid that is never shown: it holds the QVA's parameter sheet for the workbook export.
class TFrameQVAExport : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameQVAExport(QWidget* parent = nullptr);
  ~TFrameQVAExport() override;

  void SetControllerInfo(const QString& software, const QString& hardware, const QString& serial);
  void Fill(const TQVAProperties& qva);
  // deviceNum 0: an ordinary export; 1: the user chooses the workbook; higher: the given
  // workbook gets one more sheet. Returns the workbook written ("" when none).
  QString Export(const QString& fileName, int deviceNum, bool lastDevice);
  TKvGrid* Grid() const { return FGrid; }

 private:
  TKvGrid* FGrid;
  TAdvSGExportToExcelMenu* FMenu;
  qva::TControllerInfo FInfo;
};

}  // namespace kv
