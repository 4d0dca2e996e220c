// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/write_preview_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "model/translate_qt.h"
#include "shell/ui/ui_common.h"
#include "tools/ui/compare_settings_dlg.h"
#include "widgets/grid.h"

namespace kv {

namespace {

QString WithUnit(const QString& value, const QString& unit) {
  // The unit is added only when both value and unit are non-empty: "5" and "A" give "5 A", while
  // an empty value stays empty and no lone unit appears.
  return unit.isEmpty() || value.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  SetAccessibleCaption(b, caption);
  return b;
}

// A bold, word-wrapped heading, used by both dialogs.
QLabel* Headline(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setWordWrap(true);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// Rows that change, as the comparison marks differing rows.
void MarkRow(TKvGridModel* m, int row, int firstCol, int cols) {
  // firstCol skips the fixed key columns; text from firstCol to cols - 1 turns black.
  m->SetRowColor(row, TCompareSettingsDlg::DifferColor());
  for (int c = firstCol; c < cols; ++c) m->SetFontColor(row, c, Qt::black);
}

}  // namespace

// Rows and counts are copied from the preview in the initialiser list. Fill, run at the end of the
// body and on every toggle, works from these copies alone.
TWritePreviewDlg::TWritePreviewDlg(const TWritePreview& preview, const QString& target, QWidget* parent)
    : QDialog(parent),
      FRows(preview.Rows()),
      FChanges(preview.ChangeCount()),
      FWritten(preview.WrittenCount()),
      FDeviceRead(preview.DeviceRead()) {
  setObjectName(QStringLiteral("WritePreviewDlg"));
  setWindowTitle(TrQ("Write settings"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(Headline(TrQ("Write settings to %s").replace(QLatin1String("%s"), target), "LblTarget", this));
  FSummary = new QLabel(this);
  FSummary->setObjectName(QStringLiteral("LblSummary"));
  FSummary->setWordWrap(true);
  l->addWidget(FSummary);
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridPlan"));
  FGrid->setAccessibleName(TrQ("Rows of the write"));
  l->addWidget(FGrid, 1);
  FOnlyChanged = new QCheckBox(TrQ("Write only the rows that differ"), this);
  FOnlyChanged->setObjectName(QStringLiteral("CBOnlyChanged"));
  // Without the device's values nothing is known to be equal.
  FOnlyChanged->setEnabled(FDeviceRead);
  l->addWidget(FOnlyChanged);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* write = Button(TrQ("&Write"), "BtnWrite", this);
  QPushButton* cancel = Button(TrQ("Cancel"), "BtnCancel", this);
  buttons->addButton(write, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  write->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(buttons);
  connect(FOnlyChanged, &QCheckBox::toggled, this, [this] { Fill(); });
  // Tab goes from the grid to the check box, then Write, then Cancel. Write takes the focus last,
  // so Enter writes.
  setTabOrder(FGrid, FOnlyChanged);
  setTabOrder(FOnlyChanged, write);
  setTabOrder(write, cancel);
  Fill();
  resize(960, 600);
  write->setFocus();
}

bool TWritePreviewDlg::OnlyChanged() const { return FOnlyChanged->isChecked(); }

// Rebuilds all five columns, two of them fixed, and then the summary. It runs again on every
// toggle because the notes and the count depend on the box.
void TWritePreviewDlg::Fill() {
  const bool only = OnlyChanged();
  TKvGridModel* m = FGrid->Model();
  m->SetSize(0, 0);
  m->SetSize(1 + int(FRows.size()), 5);
  m->SetFixedRows(1);
  m->SetFixedCols(2);
  const QStringList heads{TrQ("Label ID"), TrQ("Parameter name"), TrQ("Device value"), TrQ("New value"), TrQ("Note")};
  for (int c = 0; c < heads.size(); ++c) m->SetCell(0, c, heads[c]);
  for (int i = 0; i < int(FRows.size()); ++i) {
    const TWritePreviewRow& r = FRows[size_t(i)];
    const int row = i + 1;
    m->SetCell(row, 0, r.Code);
    m->SetCell(row, 1, r.Caption);
    // Without a device read, every device cell shows "?".
    m->SetCell(row, 2, r.DeviceRead ? WithUnit(r.Device.Shown, r.Unit) : QStringLiteral("?"));
    m->SetCell(row, 3, WithUnit(r.New.Shown, r.Unit));
    m->SetCell(row, 4, r.Note(only));
    // Only rows that change are marked, and only in the device, new value and note columns.
    if (r.Changes()) MarkRow(m, row, 2, 5);
  }
  FGrid->AutoSizeColumns();
  // A long enumeration text somewhere down the list must not push the notes out of sight.
  for (int c = 1; c <= 3; ++c) FGrid->SetColWidth(c, std::min(FGrid->columnWidth(c), c == 1 ? 190 : 160));
  // With the box ticked, only the changing rows count, otherwise every written row. Example: 40
  // written and 6 changing gives 6 ticked and 40 unticked.
  const int sent = only ? FChanges : FWritten;
  QString text;
  // Three cases: no device read; no row changes; otherwise both counts. The ticked text for "no
  // row changes" has no placeholder, so the replace calls leave it as it is.
  if (!FDeviceRead)
    text = TrQ("%1 rows will be written; the device's values were not read.");
  else if (FChanges == 0)
    text = only ? TrQ("The device holds every value already: no row will be written.")
                : TrQ("%1 rows will be written; the device holds every value already.");
  else
    text = TrQ("%1 rows will be written, %2 of them change the device (marked).");
  FSummary->setText(text.replace(QLatin1String("%1"), QString::number(sent)).replace(QLatin1String("%2"), QString::number(FChanges)));
}

// Lists each row the read-back found differing. With an empty list the grid has only its header
// and the text says the device holds every value.
TWriteProofDlg::TWriteProofDlg(const std::vector<TWriteDifference>& differences, const QString& target,
                               QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("WriteProofDlg"));
  setWindowTitle(VerifiedText(differences));
  auto* l = new QVBoxLayout(this);
  l->addWidget(Headline(VerifiedText(differences), "LblResult", this));
  auto* explain = new QLabel(
      differences.empty()
          ? TrQ("The device holds every written value.")
          : TrQ("The device %s holds these rows otherwise than they were written: it limited, refused or changed "
                "them (another setting may allow only other values).")
                .replace(QLatin1String("%s"), target),
      this);
  explain->setObjectName(QStringLiteral("LblExplain"));
  explain->setWordWrap(true);
  l->addWidget(explain);
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridDifferences"));
  FGrid->setAccessibleName(TrQ("Rows that differ"));
  TKvGridModel* m = FGrid->Model();
  m->SetSize(1 + int(differences.size()), 4);
  m->SetFixedRows(1);
  m->SetFixedCols(2);
  const QStringList heads{TrQ("Label ID"), TrQ("Parameter name"), TrQ("Written"), TrQ("Read back")};
  for (int c = 0; c < heads.size(); ++c) m->SetCell(0, c, heads[c]);
  for (int i = 0; i < int(differences.size()); ++i) {
    const TWriteDifference& d = differences[size_t(i)];
    m->SetCell(i + 1, 0, d.Code);
    m->SetCell(i + 1, 1, d.Caption);
    m->SetCell(i + 1, 2, WithUnit(d.Written.Shown, d.Unit));
    m->SetCell(i + 1, 3, WithUnit(d.Read.Shown, d.Unit));
    // Every row here is a difference, so every row is marked from the value columns on.
    MarkRow(m, i + 1, 2, 4);
  }
  FGrid->AutoSizeColumns();
  l->addWidget(FGrid, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = Button(TrQ("&Close"), "BtnClose", this);
  buttons->addButton(close, QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(buttons);
  resize(680, 360);
  // Close is the only button and takes the focus; Escape also rejects.
  close->setFocus();
}

}  // namespace kv
