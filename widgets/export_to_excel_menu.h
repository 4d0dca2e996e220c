// SPDX-License-Identifier: GPL-3.0-or-later
// The right-click menu that takes any table view out to a workbook or the clipboard.
// What gets written and asked is decided by TExportToExcel (tools/); this class reads
// the view's model, shows the dialogs and puts text on the clipboard.
#pragma once

#include "tools/export_to_excel.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <functional>

class QAction;
class QMenu;


namespace kv {

class TAdvSGExportToExcelMenu : public QObject {
  Q_OBJECT
 public:
  TAdvSGExportToExcelMenu(QTableView* grid, bool includeCopyTable, bool includeCopyCell);
  // Remote-session form: the file name comes from getFileName and the written file
  // goes to showFile instead of being opened here.
  TAdvSGExportToExcelMenu(QTableView* grid, bool includeCopyTable, bool includeCopyCell,
                          std::function<QString(const QString&)> getFileName,
                          std::function<void(const QString&)> showFile, bool virtualUI);

  // Settings, events and the dialogs (replaceable, e.g. by tests).
  TExportToExcel& Exporter() { return FExporter; }
  QMenu* Menu() const { return FMenu; }
  QTableView* Grid() const { return FGrid; }

  void AddNameValueUnit(const QString& name, const QString& value, const QString& unit) {
    FExporter.AddNameValueUnit(name, value, unit);
  }
  void ClearNameValueUnits() { FExporter.ClearNameValueUnits(); }

  // Returns the file written ("" when nothing was), so that a caller exporting several
  // devices can add the next ones to it.
  QString ExportToExcel(const QString& sheetName = {}, const QList<QTableView*>& furtherGrids = {},
                        const QStringList& furtherSheetNames = {});
  bool AddToExcel(const QString& fileName, bool overwrite, const QString& sheetName, bool show);

  // Instead of the export itself when set.
  std::function<void(QMenu* menu, QAction* item)> FOnPopUpExport;
  // A grid with groups expands them for the export and contracts them afterwards.
  std::function<void()> OnExpandAllGroups;
  std::function<void()> OnContractAllGroups;

  // The view's model as a cell table: texts, colours, fonts, alignments, images and
  // check states; a visible horizontal header becomes a fixed row, a visible vertical
  // one a fixed column.
  static TCellTable TableFromView(const QTableView* grid);

  // The clipboard entries; the cell is the one under the last right-click.
  void CopyCell();
  void CopyTableAsText();
  void CopyTableAsHtml();
  QString TableAsText() const;
  QString TableAsHtml() const;
  // Where the menu was last opened (also set by tests).
  void SetClickedIndex(const QModelIndex& index) { FClicked = index; }

 private:
  void Create(bool includeCopyTable, bool includeCopyCell);
  void ShowMenu(const QPoint& pos);
  TExportSource SourceOf(QTableView* grid, bool main);
  QString CellClipboardText(const QModelIndex& index, bool keepTags) const;

  QPointer<QTableView> FGrid;
  QMenu* FMenu = nullptr;
  QAction* FExportAction = nullptr;
  TExportToExcel FExporter;
  QPersistentModelIndex FClicked;
};

// The program's standard set-up of every grid's menu: product name, version and
// support e-mail in the header, no logo, and the fixed cells in the colour of the
// active visual style (fixedCellColor gives it at export time).
void ApplyStandardExportSetUp(TAdvSGExportToExcelMenu& menu, const QString& displayVersion, const QString& supportEMail,
                              std::function<quint32()> fixedCellColor);

// What every workbook's header says about the program. The desktop program sets it once
// its settings are read; every menu takes the values at export time, so menus made
// before that (and the visual style chosen later) still export the current ones.
struct TStandardExportIdentity {
  QString DisplayVersion;
  QString ContactMail;
};
void SetStandardExportIdentity(const TStandardExportIdentity& identity);
const TStandardExportIdentity& StandardExportIdentity();
// The fixed-cell colour of the workbook for the active visual style.
quint32 StyleFixedCellColor();

}  // namespace kv
