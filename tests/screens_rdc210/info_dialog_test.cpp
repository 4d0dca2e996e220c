// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "devices/rdc210/rdc210_catalogue.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/process_state.h"
#include "screens/rdc210/io/parameter_info_dlg.h"
#include "widgets/grid.h"
#include "widgets/visual_style.h"

using namespace kv;

TEST(ParameterInfoDialog, GetInfoFindAndList) {
  // The test switches to online mode with device version 2.5 before building the RDC210
  // properties, and switches back to offline at its end.
  SetOffline(false);
  SetCurrentDeviceVersion(2, 5);
  auto d = CreateRDC210FamilyProperties(dtRDC210);
  TModbusParameterList* params = d->Params();
  // R01 has a control on screen, R24 a hidden one.
  QWidget host;
  auto* shown = new QCheckBox("shown", &host);
  auto* hidden = new QCheckBox("hidden", &host);
  hidden->hide();
  host.show();
  // Only R01 and R24 have a control, keyed by parameter index, so every other row of the list is
  // expected to show "-" in the visibility column.
  QHash<int, QWidget*> extra{{params->IndexOfLabel("R01"), shown}, {params->IndexOfLabel("R24"), hidden}};
  TParameterInfoDlg dlg;
  QStringList asked;
  // The stub records each code it is asked about and reports only R01 as found, so a find for R24
  // adds messages to the results and a find for R01 adds none.
  dlg.OnFindParameter = [&](const QString& code, bool& found) {
    asked << code;
    found = code == "R01";
  };
  dlg.SetValues(dtRDC210, params, &extra, {}, {});
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Parameter info");

  // Enter in the field gives the information, aligned at "=".
  QTest::keyClicks(dlg.LabelEdit(), " R01 ");
  QTest::keyClick(dlg.LabelEdit(), Qt::Key_Return);
  const QStringList lines = dlg.Results()->toPlainText().split('\n');
  ASSERT_GE(lines.size(), 7);
  EXPECT_EQ(lines[0], "R01");
  const int eq = int(lines[1].indexOf(" = "));
  EXPECT_GT(eq, 0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(lines[i].indexOf(" = "), eq) << lines[i].toStdString();
  EXPECT_TRUE(lines[6].trimmed().startsWith("Value.Enum")) << lines[6].toStdString();

  // Unknown code; an RDC260 row on an RDC210; a row the frame cannot show.
  dlg.ClearResults();
  // Three different routes are used here (the Get info button, a direct GetInfo call and the Find
  // button), and each one appends to the same results text in turn.
  dlg.LabelEdit()->setText("XX9");
  dlg.findChild<QPushButton*>("BtnGetInfo")->click();
  // The first RDC260-only row is reported as missing on an RDC210 and must not appear in the list
  // either.
  const QString only260 = params->Items(rdc210::RDC260OnlyRows().front())->WPXLabel();
  dlg.LabelEdit()->setText(only260);
  dlg.GetInfo();
  dlg.LabelEdit()->setText("R24");
  dlg.findChild<QPushButton*>("BtnFindParameter")->click();
  const QStringList out = dlg.Results()->toPlainText().split('\n');
  EXPECT_EQ(out.value(0), "Parameter with label XX9 does not exist");
  EXPECT_EQ(out.value(1), QString("Parameter with label %1 does not exist").arg(only260));
  EXPECT_EQ(out.value(2), "Parameter with label R24 cannot be found in user interface");
  EXPECT_EQ(out.value(3), "R24");
  // Found: nothing added.
  const int before = dlg.Results()->blockCount();
  dlg.LabelEdit()->setText("R01");
  dlg.FindParameter();
  EXPECT_EQ(dlg.Results()->blockCount(), before);
  // Only the two find requests reach OnFindParameter, in the order they were made; the GetInfo
  // calls never ask.
  EXPECT_EQ(asked, (QStringList{"R24", "R01"}));

  // The list: shown control "Yes", hidden one "No" and grey, none "-"; a click copies the code.
  TKvGridModel* m = dlg.ParamGrid()->Model();
  // Row 0 of the model is the header row.
  EXPECT_EQ(m->Cell(0, 3), "Visible in UI");
  int r01 = -1, r24 = -1;
  for (int r = 1; r < m->RowCount(); ++r) {
    if (m->Cell(r, 0) == "R01") r01 = r;
    if (m->Cell(r, 0) == "R24") r24 = r;
    EXPECT_NE(m->Cell(r, 0), only260);
  }
  ASSERT_GT(r01, 0);
  ASSERT_GT(r24, 0);
  EXPECT_EQ(m->Cell(r01, 3), "Yes");
  EXPECT_EQ(m->Cell(r24, 3), "No");
  // A valid foreground colour on the hidden control's row is what greys it out.
  EXPECT_TRUE(m->data(m->index(r24, 0), Qt::ForegroundRole).value<QColor>().isValid());
  int none = 0;
  for (int r = 1; r < m->RowCount(); ++r) none += m->Cell(r, 3) == "-";
  // The total row count minus the header and the two rows that have controls.
  EXPECT_EQ(none, m->RowCount() - 3);
  // Selecting any cell of a row copies that row's code into the field.
  dlg.ParamGrid()->setCurrentIndex(m->index(r24, 1));
  EXPECT_EQ(dlg.LabelEdit()->text(), "R24");

  if (const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !dir.isEmpty()) {
    dlg.LabelEdit()->setText("R01");
    dlg.GetInfo();
    for (bool dark : {false, true}) {
      // Each style gets 100 ms to repaint before the grab, and the light style is restored
      // afterwards so that later tests see the default look.
      ApplyVisualStyle(QString::fromLatin1(dark ? kStyleDark : kStyleLight));
      QTest::qWait(100);
      dlg.grab().save(QString("%1/info-results-%2.png").arg(dir, dark ? "dark" : "light"));
    }
    ApplyVisualStyle(QString::fromLatin1(kStyleLight));
  }
  SetOffline(true);
}
