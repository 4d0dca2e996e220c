// SPDX-License-Identifier: GPL-3.0-or-later
// The refrigerant information dialog on the database built beside the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "screens/rdc210/valve/refrigerant_info_dlg.h"
#include "units/refrigerants/refrigerant_data.h"
#include "widgets/export_to_excel_menu.h"
#include "widgets/grid.h"
#include "widgets/visual_style.h"

using namespace kv;

namespace {

// Reads one column of the grid's model from top to bottom, so that whole columns can be compared
// with expected lists.
QStringList Column(const TKvGrid* grid, int col) {
  QStringList out;
  for (int r = 0; r < grid->Model()->RowCount(); ++r) out << grid->Model()->Cell(r, col);
  return out;
}

}  // namespace

// Checks lookup by number and by full name, which labels each kind of refrigerant gets, which
// values follow the shared first rows, and that the dialog fits its content without scroll bars.
TEST(RefrigerantInfo, PureSubstanceOrBlendRowsSizedToContent) {
  TBasicRefrigerantDataList& db = BasicRefrigerantDataList();
  // Requires the database file beside the test binary; if it is missing, the test stops here with
  // that hint.
  ASSERT_GE(db.IndexOfRNum("R744"), 0) << "Refrigerants.db3 beside the tests";
  EXPECT_TRUE(HasRefrigerantInfo("R744"));
  EXPECT_TRUE(HasRefrigerantInfo(db.TotalNameFromRNum("R744")));
  EXPECT_FALSE(HasRefrigerantInfo("User"));
  EXPECT_FALSE(HasRefrigerantInfo(""));

  struct Case {
    const char* Number;
    QStringList Labels;
  } cases[] = {
      {"R744",
       {"Refrigerant number", "Safety class", "Refrigerant type", "Chemical name", "Formula", "CAS number", "GWP-AR4",
        "GWP-AR5", "GWP-AR6"}},
      {"R407C",
       {"Refrigerant number", "Safety class", "Refrigerant type", "Composition", "GWP-AR4", "GWP-AR5", "GWP-AR6"}},
  };
  for (const Case& c : cases) {
    const TBasicRefrigerantData& data = db[db.IndexOfRNum(c.Number)];
    TRefrigerantInfoDlg dlg;
    dlg.FillInfo(data);
    EXPECT_EQ(dlg.windowTitle(), "Refrigerant Info");
    EXPECT_EQ(Column(dlg.Grid(), 0), c.Labels) << c.Number;
    const QStringList values = Column(dlg.Grid(), 1);
    EXPECT_EQ(values.first(), c.Number);
    // The first three rows are shared. At index 3 a blend shows its composition, while a pure
    // substance shows its chemical name, formula and CAS number at indices 3 to 5.
    if (data.IsBlend()) EXPECT_EQ(values[3], data.FComposition);
    else EXPECT_EQ(values.mid(3, 3), (QStringList{data.FChemicalName, data.FFormula, data.FCAS}));
    dlg.show();
    // The short wait lets the grid lay out, so that the scroll bars' visibility reflects the final
    // size.
    QTest::qWait(20);
    // Everything is in view without scrolling.
    EXPECT_FALSE(dlg.Grid()->horizontalScrollBar()->isVisible()) << c.Number;
    EXPECT_FALSE(dlg.Grid()->verticalScrollBar()->isVisible()) << c.Number;
    EXPECT_NE(dlg.Grid()->ExportMenu(), nullptr);
    if (const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !dir.isEmpty()) {
      QDir().mkpath(dir);
      for (const QString& style : {QStringLiteral("Orrimet"), QStringLiteral("Onyx Blue")}) {
        ApplyVisualStyle(style);
        // Selects the value cell of the second row so that the pictures show the selection
        // colours.
        dlg.Grid()->setCurrentIndex(dlg.Grid()->Model()->index(1, 1));
        QTest::qWait(20);
        dlg.grab().save(QDir(dir).filePath(QStringLiteral("refrigerant_%1_%2.png").arg(c.Number, QString(style).remove(' '))));
      }
      // Puts the first style back so that later tests start from it.
      ApplyVisualStyle(QStringLiteral("Orrimet"));
    }
  }
}
