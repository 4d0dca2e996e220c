// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QString>

class QWidget;

namespace kv {

class TBasicRefrigerantData;
class TKvGrid;

// Whether the refrigerant database holds data for the name: a refrigerant number
// ("R744") or a total name ("R744 (CO2)"). The pages offer "Refrigerant info..." only
// then.
bool HasRefrigerantInfo(const QString& refrigerantName);

// Shows the modal "Refrigerant Info" dialog for the refrigerant (number or total
// name); does nothing when the database has no data for it.
void ShowRefrigerantInfo(QWidget* parent, const QString& refrigerantName);

// "Refrigerant Info": the facts of one refrigerant in a two-column grid above an OK
// button, sized to its content.
class TRefrigerantInfoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TRefrigerantInfoDlg(QWidget* parent = nullptr);
  // Fills and sizes the dialog; the caller then shows it.
  void FillInfo(const TBasicRefrigerantData& data);
  TKvGrid* Grid() const { return FGrid; }

 private:
  TKvGrid* FGrid;
  QWidget* FBottomPanel;
};

}  // namespace kv
