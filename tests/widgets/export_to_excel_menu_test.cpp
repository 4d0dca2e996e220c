// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/export_to_excel_menu.h"

#include "tests/support/test_support.h"
#include "tools/workbook_writer.h"
#include "widgets/grid.h"
#include "widgets/visual_style.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTableView>

namespace kv {
namespace {

// A small grid: header, a coloured row with an HTML cell, and a radio column.
struct TGridFixture {
  // Starts with no rows and three columns; the constructor appends two rows.
  QStandardItemModel Model{0, 3};
  QTableView View;
  TGridFixture() {
    Model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Active")});
    // Copy Cell later yields plain "Hot gas": the tags and the spaces around the text are dropped.
    auto* hot = new QStandardItem(QStringLiteral("<FONT color=\"clRed\"> Hot gas </FONT>"));
    auto* value = new QStandardItem(QStringLiteral("10:30"));
    // This colour is 0xFBD5B5, expected as the HTML bgcolor and as the exported cell fill.
    value->setBackground(QColor(251, 213, 181));
    auto* radio = new QStandardItem;
    // A checkable, checked item is taken as a checked radio cell: "x" in the HTML copy, empty in
    // the text copy.
    radio->setCheckable(true);
    radio->setCheckState(Qt::Checked);
    Model.appendRow({hot, value, radio});
    Model.appendRow({new QStandardItem(QStringLiteral("Fan")), new QStandardItem(), new QStandardItem()});
    View.setModel(&Model);
    View.verticalHeader()->hide();
    View.resize(400, 200);
    View.show();
  }
  // Right-clicks a cell the way the view reports it to its menu.
  void RightClick(int row, int col) {
    // The signal is emitted directly with the cell centre in viewport coordinates, which is how
    // the menu learns which cell was right-clicked.
    emit View.customContextMenuRequested(View.visualRect(Model.index(row, col)).center());
  }
};

// Actions are found by object name, not caption; a missing name gives null.
QAction* Action(TAdvSGExportToExcelMenu& menu, const char* name) {
  return menu.Menu()->findChild<QAction*>(QLatin1String(name));
}

TEST(ExportToExcelMenu, EntriesAndClipboard) {
  TGridFixture g;
  // The two true flags add the three copy entries; with both false only the export entry remains.
  TAdvSGExportToExcelMenu menu(&g.View, true, true);
  QStringList captions, names;
  for (QAction* a : menu.Menu()->actions()) {
    captions << a->text();
    names << a->objectName();
  }
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Export to Excel..."), QStringLiteral("Copy Cell"),
                                   QStringLiteral("Copy Table as Text"), QStringLiteral("Copy Table as HTML")}));
  EXPECT_EQ(names, (QStringList{QStringLiteral("ActionExportToExcel"), QStringLiteral("ActionCopyCell"),
                                QStringLiteral("ActionCopyTableAsText"), QStringLiteral("ActionCopyTableAsHTML")}));
  TAdvSGExportToExcelMenu plain(&g.View, false, false);
  EXPECT_EQ(plain.Menu()->actions().size(), 1);

  QString error;
  menu.Exporter().OnError = [&](const QString& m) { error = m; };
  g.RightClick(0, 0);
  EXPECT_TRUE(menu.Menu()->isVisible());
  Action(menu, "ActionCopyCell")->trigger();
  menu.Menu()->hide();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hot gas"));
  EXPECT_TRUE(error.isEmpty());

  // Row 1 column 1 is empty, so Copy Cell reports an error and leaves the clipboard as it was.
  g.RightClick(1, 1);
  Action(menu, "ActionCopyCell")->trigger();
  menu.Menu()->hide();
  EXPECT_EQ(error, QStringLiteral("First right-click on cell with text you want to copy"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hot gas"));

  // Header first, tab between cells, a newline after every row including the last, tags stripped.
  Action(menu, "ActionCopyTableAsText")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("Name\tValue\tActive\nHot gas\t10:30\t\nFan\t\t\n"));
  Action(menu, "ActionCopyTableAsHTML")->trigger();
  const QString html = QApplication::clipboard()->mimeData()->html();
  EXPECT_TRUE(html.contains(QLatin1String("<td bgcolor=\"#fbd5b5\">10:30</td>"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QLatin1String("<td>x</td>"))) << html.toStdString();
}

TEST(ExportToExcelMenu, ExportExpandsGroupsAndKeepsTheHighlightedRow) {
  TGridFixture g;
  test::TTempDir dir;
  TAdvSGExportToExcelMenu menu(&g.View, true, true);
  TExportToExcel& e = menu.Exporter();
  // The colour is supplied by a function rather than a value, so it is read when the export runs.
  ApplyStandardExportSetUp(menu, QStringLiteral("1.4.2"), QStringLiteral("support@kelvanto.example"),
                           [] { return kFixedCellColorDark; });
  // With both off, only the file is written; nothing opens a spreadsheet program.
  e.FAutoCreateExcelFile = false;
  e.FExportShowInExcel = false;
  e.FFileName = dir.File(QStringLiteral("grid.xlsx"));
  // Any error raised by the export fails the test.
  e.OnError = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };

  // A grouping grid inserts rows above the highlighted one while expanded.
  g.View.setCurrentIndex(g.Model.index(1, 0));
  QStringList calls;
  TCellTable exported;
  // Inserting row 0 moves Fan from model row 1 to row 2 while the groups are expanded.
  menu.OnExpandAllGroups = [&] {
    calls << QStringLiteral("expand");
    g.Model.insertRow(0, new QStandardItem(QStringLiteral("Group")));
  };
  menu.OnContractAllGroups = [&] {
    calls << QStringLiteral("contract");
    // The table is read inside the contract hook, so it shows the expanded state the export saw.
    exported = TAdvSGExportToExcelMenu::TableFromView(&g.View);
    // Removing the inserted row puts Fan back at row 1, where the current index must still point
    // afterwards.
    g.Model.removeRow(0);
  };
  int after = 0;
  e.FOnAfterExport = [&] { ++after; };
  // The order checked below is expand, export, contract, and the after-export hook runs once.
  Action(menu, "ActionExportToExcel")->trigger();

  EXPECT_EQ(calls, (QStringList{QStringLiteral("expand"), QStringLiteral("contract")}));
  EXPECT_EQ(after, 1);
  EXPECT_EQ(e.FFixedCellColor, kFixedCellColorDark);
  EXPECT_EQ(WorkbookSheetNames(e.FFileName), QStringList{QStringLiteral("Table")});
  EXPECT_EQ(g.View.currentIndex().row(), 1);
  EXPECT_EQ(g.View.currentIndex().data().toString(), QStringLiteral("Fan"));
  // What the view gave to the export while expanded: header as fixed row, colours, radio.
  ASSERT_EQ(exported.RowCount(), 4);
  EXPECT_EQ(exported.FixedRows, 1);
  EXPECT_EQ(exported.At(0, 1).Text, QStringLiteral("Value"));
  // Table row 2 is Hot gas, because the header and the inserted Group come before it.
  EXPECT_EQ(exported.At(2, 1).Fill, 0xFBD5B5u);
  EXPECT_TRUE(exported.At(2, 2).IsRadio && exported.At(2, 2).RadioChecked);
  // Fan sits at model row 2 while expanded, plus one header row, giving 3.
  EXPECT_EQ(exported.HighlightRow, 3);

  // The popup hook replaces the export.
  bool popped = false;
  // With this hook set, triggering the entry passes the menu and action to it instead, so after
  // stays at 1.
  menu.FOnPopUpExport = [&](QMenu* m, QAction* a) { popped = m == menu.Menu() && a->objectName() == "ActionExportToExcel"; };
  Action(menu, "ActionExportToExcel")->trigger();
  EXPECT_TRUE(popped);
  EXPECT_EQ(after, 1);
}

// The program's own grid: its menu is there without a screen adding it, and the export sees
// the fixed rows and columns and the radio cells the grid keeps in its model.
TEST(ExportToExcelMenu, EveryGridHasItAndItReadsTheGridsOwnCells) {
  TKvGrid grid;
  TKvGridModel* m = grid.Model();
  m->SetSize(3, 3);
  m->SetFixedRows(1);
  m->SetFixedCols(1);
  m->SetCell(0, 1, QStringLiteral("Plot"));
  m->SetCell(1, 0, QStringLiteral("S02"));
  m->SetRadioCell(1, 1, true);
  m->SetRadioCell(2, 1, false);
  ASSERT_NE(grid.ExportMenu(), nullptr);
  EXPECT_NE(grid.findChild<QAction*>(QStringLiteral("ActionExportToExcel")), nullptr);

  // Fixed rows and columns come from the grid's own model settings, not from header views.
  TCellTable t = TAdvSGExportToExcelMenu::TableFromView(&grid);
  EXPECT_EQ(t.FixedRows, 1);
  EXPECT_EQ(t.FixedCols, 1);
  EXPECT_EQ(t.Cell(0, 1).Text, QStringLiteral("Plot"));
  EXPECT_TRUE(t.Cell(1, 1).IsRadio);
  EXPECT_TRUE(t.Cell(1, 1).RadioChecked);
  EXPECT_TRUE(t.Cell(2, 1).IsRadio);
  EXPECT_FALSE(t.Cell(2, 1).RadioChecked);
}

}  // namespace
// Every grid's workbook names the program, its version and the contact address, also for
// menus made before the settings were read, with the fixed cells of the style in use.
TEST(ExportToExcelMenu, EveryMenuExportsTheStandardHeaderOfTheMomentOfExport) {
  TGridFixture g;
  test::TTempDir dir;
  TAdvSGExportToExcelMenu menu(&g.View, false, false);
  // Identity and style are global, so both are saved here and restored at the end for the tests
  // that follow.
  const TStandardExportIdentity before = StandardExportIdentity();
  SetStandardExportIdentity({QStringLiteral("9.8.7"), QStringLiteral("service@cold.example")});
  const QString styleBefore = TKvStyle::Instance().Name();
  // The menu was built before this style change, yet at export time it must pick up the dark
  // fixed-cell colour.
  ASSERT_TRUE(ApplyVisualStyle(QString::fromLatin1(kStyleDark)));

  TExportToExcel& e = menu.Exporter();
  e.FAutoCreateExcelFile = false;
  e.FExportShowInExcel = false;
  e.FFileName = dir.File(QStringLiteral("grid.xlsx"));
  e.OnError = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
  Action(menu, "ActionExportToExcel")->trigger();

  EXPECT_EQ(e.FFixedCellColor, kFixedCellColorDark);
  const QStringList sheets = test::ReadWorkbookSheets(e.FFileName);
  ASSERT_EQ(sheets.size(), 1) << sheets.join(QLatin1Char('\n')).toStdString();
  // Each sheet comes back as its cell texts joined by '|', split here into single texts.
  const QStringList texts = sheets[0].split(QLatin1Char('|'));
  for (const QString& want : {QStringLiteral("Kelvanto"), QStringLiteral("Version 9.8.7"), QStringLiteral("service@cold.example")})
    EXPECT_TRUE(texts.contains(want)) << want.toStdString() << " not in " << sheets[0].toStdString();

  // With no style name recorded before, the light style is restored.
  ApplyVisualStyle(styleBefore.isEmpty() ? QString::fromLatin1(kStyleLight) : styleBefore);
  SetStandardExportIdentity(before);
}

}  // namespace kv
