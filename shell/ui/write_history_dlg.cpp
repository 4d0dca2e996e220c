// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/write_history_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "model/translate_qt.h"
#include "shell/ui/ui_common.h"
#include "tools/ui/compare_settings_dlg.h"
#include "widgets/export_to_excel_menu.h"
#include "widgets/grid.h"

namespace kv {

namespace {

// Column of the table that holds the read-back value (WriteLogTableHeaders).
constexpr int kReadBackColumn = 14;

// Creates a named push button whose accessible caption is the same as its visible caption.
QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  SetAccessibleCaption(b, caption);
  return b;
}

}  // namespace

// FLog is built from logFile before the body runs. The body creates every widget, connects each
// filter control to ApplyFilter, and loads the log once through Reload.
TWriteHistoryDlg::TWriteHistoryDlg(const QString& logFile, QWidget* parent) : QDialog(parent), FLog(logFile) {
  setObjectName(QStringLiteral("WriteHistoryDlg"));
  setWindowTitle(TrQ("Write history"));
  auto* l = new QVBoxLayout(this);
  auto* filter = new QHBoxLayout;
  auto* serialLabel = new QLabel(TrQ("&Serial number:"), this);
  FSerial = new QComboBox(this);
  FSerial->setObjectName(QStringLiteral("CBSerial"));
  // The combo is editable with NoInsert: typed text reaches the filter through currentText but is
  // never added to the list.
  FSerial->setEditable(true);
  FSerial->setInsertPolicy(QComboBox::NoInsert);
  FSerial->lineEdit()->setPlaceholderText(TrQ("all devices"));
  FSerial->setMinimumContentsLength(14);
  serialLabel->setBuddy(FSerial);
  FUseSince = new QCheckBox(TrQ("&From:"), this);
  FUseSince->setObjectName(QStringLiteral("CBSince"));
  // From starts one month back and To starts today. Both stay disabled until their check box is
  // ticked, and Filter ignores them while the box is unticked.
  FSince = new QDateEdit(QDate::currentDate().addMonths(-1), this);
  FSince->setObjectName(QStringLiteral("DESince"));
  FSince->setCalendarPopup(true);
  FSince->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  FSince->setAccessibleName(TrQ("From"));
  FUseUntil = new QCheckBox(TrQ("&To:"), this);
  FUseUntil->setObjectName(QStringLiteral("CBUntil"));
  FUntil = new QDateEdit(QDate::currentDate(), this);
  FUntil->setObjectName(QStringLiteral("DEUntil"));
  FUntil->setCalendarPopup(true);
  FUntil->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  FUntil->setAccessibleName(TrQ("To"));
  FSince->setEnabled(false);
  FUntil->setEnabled(false);
  filter->addWidget(serialLabel);
  filter->addWidget(FSerial);
  filter->addSpacing(16);
  filter->addWidget(FUseSince);
  filter->addWidget(FSince);
  filter->addSpacing(8);
  filter->addWidget(FUseUntil);
  filter->addWidget(FUntil);
  filter->addSpacing(16);
  FChangedOnly = new QCheckBox(TrQ("Only rows that &changed"), this);
  FChangedOnly->setObjectName(QStringLiteral("CBChangedOnly"));
  // Ticked at start, so the table first shows only the rows that changed, as WriteLogTable
  // decides.
  FChangedOnly->setChecked(true);
  filter->addWidget(FChangedOnly);
  filter->addStretch(1);
  l->addLayout(filter);
  FCount = new QLabel(this);
  FCount->setObjectName(QStringLiteral("LblCount"));
  l->addWidget(FCount);
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridHistory"));
  FGrid->setAccessibleName(TrQ("Writes"));
  l->addWidget(FGrid, 1);
  FProblems = new QLabel(this);
  FProblems->setObjectName(QStringLiteral("LblProblems"));
  FProblems->setWordWrap(true);
  FProblems->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FProblems->hide();
  l->addWidget(FProblems);
  auto* buttons = new QDialogButtonBox(this);
  FExport = Button(TrQ("&Export to Excel..."), "BtnExport", this);
  QPushButton* close = Button(TrQ("&Close"), "BtnClose", this);
  buttons->addButton(FExport, QDialogButtonBox::ActionRole);
  buttons->addButton(close, QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The file name that ExportToExcel returns is dropped here; only direct callers use it.
  connect(FExport, &QPushButton::clicked, this, [this] { ExportToExcel(); });
  l->addWidget(buttons);

  // Any change of serial, bounds or the changed-only box rebuilds the table right away.
  connect(FSerial, &QComboBox::currentTextChanged, this, [this] { ApplyFilter(); });
  connect(FUseSince, &QCheckBox::toggled, this, [this](bool on) {
    FSince->setEnabled(on);
    ApplyFilter();
  });
  connect(FUseUntil, &QCheckBox::toggled, this, [this](bool on) {
    FUntil->setEnabled(on);
    ApplyFilter();
  });
  connect(FChangedOnly, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
  connect(FSince, &QDateEdit::dateChanged, this, [this] { ApplyFilter(); });
  connect(FUntil, &QDateEdit::dateChanged, this, [this] { ApplyFilter(); });
  // Reload needs every widget above, so it runs last, before the size is set.
  Reload();
  resize(1180, 600);
}

// Reads the whole log again, lists at most five problems, refills the serial list, and then
// filters.
void TWriteHistoryDlg::Reload() {
  const TWriteLogLoad load = FLog.Load();
  FEntries = load.Entries;
  QStringList problems = load.Problems;
  // A load error goes to the top of the list, so it is shown even when many lines failed.
  if (!load.Error.isEmpty()) problems.prepend(load.Error);
  // A damaged line costs its entry only; the others are shown, and the user is told.
  FProblems->setVisible(!problems.isEmpty());
  // With 7 problems the label shows the heading, the first five lines and "..."; with 3 problems
  // it shows all three and no ellipsis.
  if (!problems.isEmpty())
    FProblems->setText(TrQ("Lines of the write log that could not be read (%s):").replace(QLatin1String("%s"), FLog.FileName()) +
                       QLatin1Char('\n') + problems.mid(0, 5).join(QLatin1Char('\n')) +
                       (problems.size() > 5 ? QStringLiteral("\n...") : QString()));
  // The std::set holds each serial once, sorted, whatever the order of the entries.
  std::set<QString> serials;
  for (const TWriteLogEntry& e : FEntries) serials.insert(e.Serial);
  // The serial the user typed or chose is saved here and put back as edit text after the refill.
  const QString current = FSerial->currentText();
  {
    // Blocking currentTextChanged stops ApplyFilter from running on every clear and add with a
    // half-built list; ApplyFilter runs once at the end instead.
    const QSignalBlocker block(FSerial);
    FSerial->clear();
    // The empty first item matches the "all devices" placeholder.
    FSerial->addItem(QString());
    for (const QString& s : serials) FSerial->addItem(s);
    FSerial->setEditText(current);
  }
  ApplyFilter();
}

// Only a ticked bound is set; an unticked one leaves Since or Until as the filter's default.
TWriteLogFilter TWriteHistoryDlg::Filter() const {
  TWriteLogFilter f;
  f.Serial = FSerial->currentText();
  if (FUseSince->isChecked()) f.Since = FSince->date();
  if (FUseUntil->isChecked()) f.Until = FUntil->date();
  return f;
}

// Filters the loaded entries, turns them newest first, and rebuilds the grid from WriteLogTable
// under one fixed header row.
void TWriteHistoryDlg::ApplyFilter() {
  FShown = FilterWriteLog(FEntries, Filter());
  // The newest write first: the one an engineer looks for is usually the last.
  std::reverse(FShown.begin(), FShown.end());
  const std::vector<QStringList> table = WriteLogTable(FShown, FChangedOnly->isChecked());
  const QStringList heads = WriteLogTableHeaders();
  TKvGridModel* m = FGrid->Model();
  // The model is emptied first, then sized to the header plus one row per table line.
  m->SetSize(0, 0);
  m->SetSize(1 + int(table.size()), int(heads.size()));
  m->SetFixedRows(1);
  m->SetFixedCols(0);
  for (int c = 0; c < heads.size(); ++c) m->SetCell(0, c, heads[c]);
  for (int r = 0; r < int(table.size()); ++r) {
    const QStringList& line = table[size_t(r)];
    for (int c = 0; c < line.size(); ++c) m->SetCell(r + 1, c, line[c]);
    // A row the device did not take stands out as in the comparison of settings.
    if (!line.value(kReadBackColumn).isEmpty()) {
      m->SetRowColor(r + 1, TCompareSettingsDlg::DifferColor());
      for (int c = 0; c < line.size(); ++c) m->SetFontColor(r + 1, c, Qt::black);
    }
  }
  FGrid->AutoSizeColumns();
  // After auto-sizing, column 9 is capped at 220 pixels; a narrower column keeps its width.
  FGrid->SetColWidth(9, std::min(FGrid->columnWidth(9), 220));
  // The count is of writes, not table rows. Example: 12 entries loaded and 4 let through gives "4
  // of 12 writes".
  FCount->setText(TrQ("%1 of %2 writes").replace(QLatin1String("%1"), QString::number(FShown.size()))
                      .replace(QLatin1String("%2"), QString::number(FEntries.size())));
  // Export is disabled while the filter lets no write through.
  FExport->setEnabled(!FShown.empty());
}

// Exports the grid as it stands, that is, only the filtered rows.
QString TWriteHistoryDlg::ExportToExcel() { return FGrid->ExportMenu()->ExportToExcel(TrQ("Write history")); }

}  // namespace kv
