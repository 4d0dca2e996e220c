// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/data_acquisition_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

#include "acquisition/workspace/workspace_texts.h"
#include "model/device_info.h"
#include "model/translate_qt.h"
#include "widgets/numerical_input.h"
#include "widgets/toggle_switch.h"
#include "widgets/visual_style.h"

namespace kv {

// Reports an error either through the hook or, when no hook is set, through a modal critical
// message box; with a hook, no box is shown at all.
void ShowAcqError(QWidget* parent, const TAcqErrorFunc& hook, const QString& text) {
  if (hook) {
    hook(text);
    return;
  }
  QMessageBox::critical(parent, TrQ("Error"), text);
}

// Returns the hook's answer when a hook is set; otherwise shows a Yes/No box and returns true only
// for Yes, so closing the box counts as No.
bool AskAcqQuestion(QWidget* parent, const TAcqAskFunc& hook, const QString& text) {
  if (hook) return hook(text);
  return QMessageBox::question(parent, TrQ("Confirm"), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

namespace {

// Builds the standard button row with fixed object names and translated captions. Because the
// connection targets the virtual QDialog::accept, a dialog that overrides accept() gets its own
// checks run when OK is pressed.
QDialogButtonBox* OkCancel(QDialog* d, bool cancel = true) {
  auto* b = new QDialogButtonBox(cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, d);
  b->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
  b->button(QDialogButtonBox::Ok)->setText(TrQ("&OK"));
  if (cancel) {
    b->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    b->button(QDialogButtonBox::Cancel)->setText(TrQ("&Cancel"));
  }
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

// Creates a push button and gives it an object name, so it can be found later with findChild.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// Uses the style's highlight colour at alpha 70 out of 255, so the highlighted row's text stays
// readable over the tint.
QBrush HighlightBrush() {
  QColor c = StyleColors().Highlight;
  c.setAlpha(70);
  return QBrush(c);
}

// Returns the on/off captions for a toggle. mptBoolOn, mptManualAction and any other type fall
// into the default branch and get On/Off.
std::pair<QString, QString> ToggleTexts(TModbusParameterType t) {
  switch (t) {
    case mptBoolTrue: return {TrQ("True"), TrQ("False")};
    case mptBoolYes: return {TrQ("Yes"), TrQ("No")};
    case mptBoolOpen: return {TrQ("Open"), TrQ("Close")};
    default: return {TrQ("On"), TrQ("Off")};
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEditParamDlg::TEditParamDlg(QWidget* parent) : QDialog(parent) {
  // Only the title and name are set here; the editor controls are built later by SetValue.
  setObjectName(QStringLiteral("EditParamDlg"));
  setWindowTitle(TrQ("Edit parameter"));
}

// Builds the entire layout, so it must be called once per dialog: a widget keeps its first layout,
// and a second QVBoxLayout(this) would not replace it.
void TEditParamDlg::SetValue(TDataAcquisitionItem* curve) {
  auto* lay = new QVBoxLayout(this);
  TModbusItem* m = curve->FModbusItem;
  // Without a Modbus item the type becomes mptString. No editor is created in that case, so
  // GetValue returns false and the Modbus-only branches below never run with a null item.
  FType = m ? m->FParamType : mptString;
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(TrQ("Name:"), this));
  FLblName = new QLabel(curve->Title(), this);
  FLblName->setObjectName(QStringLiteral("LblName"));
  nameRow->addWidget(FLblName, 1);
  lay->addLayout(nameRow);
  FLblCurrent = new QLabel(TrQ("Current value = ") + curve->GetDataValueStrUnit(), this);
  FLblCurrent->setObjectName(QStringLiteral("LblCurrentValue"));
  lay->addWidget(FLblCurrent);
  auto* newLbl = new QLabel(TrQ("New value:"), this);
  lay->addWidget(newLbl);
  auto* edRow = new QHBoxLayout;
  // The current value is read as a float and then shaped for each editor type.
  const float cur = curve->GetDataValue();
  const QString unit = m ? m->DisplayUnitStr() : QString();
  switch (FType) {
    case mptInt:
    case mptMinutes: {
      FSpin = new QSpinBox(this);
      FSpin->setObjectName(QStringLiteral("SpinNewValue"));
      const TModbusItemList* owner = m->FOwnerList;
      // The limits are truncated toward zero, so a minimum of -2.7 becomes -2 and a maximum of
      // 10.9 becomes 10.
      FSpin->setRange(int(std::trunc(m->Minimum(owner))), int(std::trunc(m->Maximum(owner))));
      // Rounds to the nearest integer, so 3.5 becomes 4. QSpinBox clamps any value that falls
      // outside the range set above.
      FSpin->setValue(int(std::lround(cur)));
      edRow->addWidget(FSpin);
      newLbl->setBuddy(FSpin);
      break;
    }
    case mptScaledFloat: {
      FNumInput = new TNumericalInput(this);
      FNumInput->setObjectName(QStringLiteral("InpNewValue"));
      const TModbusItemList* owner = m->FOwnerList;
      FNumInput->SetDecimals(m->FDecimals);
      FNumInput->SetMin(m->Minimum(owner));
      FNumInput->SetMax(m->Maximum(owner));
      FNumInput->SetValue(cur);
      edRow->addWidget(FNumInput);
      newLbl->setBuddy(FNumInput);
      break;
    }
    case mptBoolTrue:
    case mptBoolYes:
    case mptBoolOn:
    case mptBoolOpen:
    case mptManualAction: {
      FToggle = new TToggleSwitch(this);
      FToggle->setObjectName(QStringLiteral("TglNewValue"));
      const auto [on, off] = ToggleTexts(FType);
      FToggle->SetStateCaptions(on, off);
      // Any nonzero current value shows as the "on" state.
      FToggle->setChecked(cur != 0);
      edRow->addWidget(FToggle);
      newLbl->setBuddy(FToggle);
      break;
    }
    case mptEnum: {
      FCombo = new QComboBox(this);
      FCombo->setObjectName(QStringLiteral("CmbNewValue"));
      for (int i = 0; i < m->FEnumVals.Count(); ++i) FCombo->addItem(m->FEnumVals.Items(i).Value);
      // The combo lists the enum texts in FEnumVals order, so the index chosen here is also what
      // GetValue later writes back.
      FCombo->setCurrentIndex(m->ZeroBasedEnum());
      edRow->addWidget(FCombo);
      newLbl->setBuddy(FCombo);
      break;
    }
    // String parameters get no editor and the "New value" label is hidden. The dialog then shows
    // only the name and the current value.
    case mptString: newLbl->hide(); break;
  }
  // The unit label is shown only beside the numeric editors; toggles and combos never get one.
  if (!unit.isEmpty() && (FSpin || FNumInput)) {
    FLblUnit = new QLabel(unit, this);
    edRow->addWidget(FLblUnit);
  }
  edRow->addStretch();
  lay->addLayout(edRow);
  lay->addWidget(OkCancel(this));
}

// Checks the editor pointers in a fixed order, and the first non-null one supplies the new value.
// Toggles write 1 or 0, and combos write the selected index as a float.
bool TEditParamDlg::GetValue(TDataAcquisitionItem* curve) const {
  if (FSpin) curve->SetNewValue(float(FSpin->value()));
  else if (FNumInput) curve->SetNewValue(float(FNumInput->Value()));
  else if (FToggle) curve->SetNewValue(FToggle->isChecked() ? 1.0f : 0.0f);
  else if (FCombo) curve->SetNewValue(float(FCombo->currentIndex()));
  else return false;
  // True means a value was passed to SetNewValue. False means no editor existed, which is the
  // mptString case.
  return true;
}

// ---------------------------------------------------------------------------------------

namespace {
// Every list entry carries the device index and the item index within that device under these
// roles. This lets the table be rebuilt from the list alone.
constexpr int kDevRole = Qt::UserRole + 1;
constexpr int kItemRole = Qt::UserRole + 2;
}  // namespace

// Works directly on the given table object, but writes to it only in accept(), so cancelling
// leaves it unchanged.
TEditTableDlg::TEditTableDlg(TDataAcquisitionDeviceList* devices, TDataAcquisitionGridItemList* table, bool isNew,
                             QWidget* parent)
    : QDialog(parent), FDevices(devices), FTable(table) {
  setObjectName(QStringLiteral("EditTableDlg"));
  setWindowTitle(isNew ? TrQ("Add table") : TrQ("Edit table"));
  auto* lay = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  auto* lblName = new QLabel(TrQ("Table name:"), this);
  FEdName = new QLineEdit(table->FTitle.isEmpty() ? TrQ("Table") : table->FTitle, this);
  FEdName->setObjectName(QStringLiteral("EdTableName"));
  lblName->setBuddy(FEdName);
  nameRow->addWidget(lblName);
  nameRow->addWidget(FEdName, 1);
  lay->addLayout(nameRow);

  auto* mid = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(TrQ("Available parameters"), this));
  FPages = new QTabWidget(this);
  FPages->setObjectName(QStringLiteral("PCAvailable"));
  // Creates one tab per device, each with its own list. The tab order follows the device order.
  for (int d = 0; d < devices->Count(); ++d) {
    auto* list = new QListWidget(FPages);
    list->setObjectName(QStringLiteral("LBAvailable"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const TDataAcquisitionDevice* dev = devices->Items(d);
    // Curves that can be changed while recording are grouped first and highlighted.
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < dev->Count(); ++k) {
        // Two passes over the same items: pass 0 adds the editable ones and pass 1 the rest. For
        // items A (fixed), B (editable) and C (fixed), the list shows B, A, C.
        const bool editable = dev->Items(k)->CanEditParam();
        if (editable != (pass == 0)) continue;
        auto* it = new QListWidgetItem(dev->Items(k)->Title(), list);
        it->setData(kDevRole, d);
        it->setData(kItemRole, k);
        if (editable) it->setBackground(HighlightBrush());
      }
    // A double-click on an available parameter adds every entry selected on the current tab, not
    // only the one that was clicked.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    FPages->addTab(list, dev->FDeviceName);
  }
  left->addWidget(FPages, 1);
  auto* note = new QLabel(TrQ("Higlighted parameters can be changed when data acquisition is running"), this);
  note->setWordWrap(true);
  left->addWidget(note);
  mid->addLayout(left, 1);

  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  FBtnAdd = Button(QStringLiteral(">"), "BtnAdd", this);
  FBtnAdd->setAccessibleName(TrQ("Add"));
  FBtnRemove = Button(QStringLiteral("<"), "BtnRemove", this);
  FBtnRemove->setAccessibleName(TrQ("Remove"));
  FBtnUp = Button(TrQ("Up"), "BtnMoveUp", this);
  FBtnDown = Button(TrQ("Down"), "BtnMoveDown", this);
  for (auto* b : {FBtnAdd, FBtnRemove, FBtnUp, FBtnDown}) buttons->addWidget(b);
  buttons->addStretch();
  mid->addLayout(buttons);

  auto* right = new QVBoxLayout;
  auto* lblSel = new QLabel(TrQ("Selected"), this);
  right->addWidget(lblSel);
  FSelected = new QListWidget(this);
  FSelected->setObjectName(QStringLiteral("LBSelected"));
  FSelected->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lblSel->setBuddy(FSelected);
  // Loads the table's existing rows in order and keeps their stored device and item indexes. Rows
  // without a data item are left out, so they are dropped when accept rebuilds the table.
  for (const auto& row : table->FItems) {
    if (!row.FDataItem) continue;
    auto* it = new QListWidgetItem(row.FDataItem->Title(), FSelected);
    it->setData(kDevRole, row.FDeviceIdx);
    it->setData(kItemRole, row.FItemIdx);
  }
  right->addWidget(FSelected, 1);
  mid->addLayout(right, 1);
  lay->addLayout(mid, 1);
  lay->addWidget(OkCancel(this));

  // Up and Down move a single selected entry by one place; the other buttons act on the whole
  // selection.
  connect(FBtnAdd, &QPushButton::clicked, this, &TEditTableDlg::AddSelected);
  connect(FBtnRemove, &QPushButton::clicked, this, &TEditTableDlg::RemoveSelected);
  connect(FBtnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(FBtnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  connect(FSelected, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(); });
  connect(FSelected, &QListWidget::itemSelectionChanged, this, &TEditTableDlg::UpdateButtons);
  resize(640, 420);
  UpdateButtons();
}

// Only the visible device tab is read. Entries are copied with their role data and there is no
// duplicate check, so adding the same parameter twice gives two rows.
void TEditTableDlg::AddSelected() {
  auto* list = qobject_cast<QListWidget*>(FPages->currentWidget());
  if (!list) return;
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* src = list->item(i);
    if (!src->isSelected()) continue;
    auto* it = new QListWidgetItem(src->text(), FSelected);
    it->setData(kDevRole, src->data(kDevRole));
    it->setData(kItemRole, src->data(kItemRole));
  }
  UpdateButtons();
}

// Walks backward so that removing an item does not shift the indexes still to be visited. At the
// end, last holds the lowest removed index.
void TEditTableDlg::RemoveSelected() {
  int last = -1;
  for (int i = FSelected->count() - 1; i >= 0; --i)
    if (FSelected->item(i)->isSelected()) {
      delete FSelected->takeItem(i);
      last = i;
    }
  // If rows 2 and 4 of 6 are removed, last is 2 and the old row 3 becomes current. If rows 4 and 5
  // are removed, min(4, 3) selects the new last row, 3.
  if (last >= 0 && FSelected->count() > 0) {
    // The entry that followed, or the last one.
    FSelected->clearSelection();
    FSelected->setCurrentRow(std::min(last, FSelected->count() - 1));
  }
  UpdateButtons();
}

// Works only when exactly one entry is selected, and does nothing at either end of the list. The
// item is taken out and reinserted, then selected again so repeated clicks keep moving it.
void TEditTableDlg::MoveSelected(int delta) {
  const auto sel = FSelected->selectedItems();
  if (sel.size() != 1) return;
  const int r = FSelected->row(sel[0]);
  const int to = r + delta;
  if (to < 0 || to >= FSelected->count()) return;
  QListWidgetItem* it = FSelected->takeItem(r);
  FSelected->insertItem(to, it);
  FSelected->clearSelection();
  FSelected->setCurrentItem(it);
  it->setSelected(true);
}

// Remove needs at least one selected entry; Up and Down need exactly one, to match MoveSelected.
void TEditTableDlg::UpdateButtons() {
  const bool one = FSelected->selectedItems().size() == 1;
  FBtnRemove->setEnabled(!FSelected->selectedItems().isEmpty());
  FBtnUp->setEnabled(one);
  FBtnDown->setEnabled(one);
}

// Replaces the table's title and items with the dialog's contents, in the order shown in the
// Selected list. The title is copied as typed, even if empty.
void TEditTableDlg::accept() {
  FTable->FTitle = FEdName->text();
  FTable->FItems.clear();
  for (int i = 0; i < FSelected->count(); ++i)
    FTable->AddGridItem(FSelected->item(i)->data(kDevRole).toInt(), FSelected->item(i)->data(kItemRole).toInt());
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TSetupDataTablesDlg::TSetupDataTablesDlg(TDataAcquisitionGridList* grids, QWidget* parent)
    : QDialog(parent), FGrids(grids) {
  // Every button only changes FGrids and then calls Fill to refresh the list, so the list row and
  // the grid index always refer to the same table.
  setObjectName(QStringLiteral("SetupDataTablesDlg"));
  setWindowTitle(TrQ("Setup data tables"));
  auto* lay = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* lbl = new QLabel(TrQ("Tables:"), this);
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("LBTables"));
  lbl->setBuddy(FList);
  left->addWidget(lbl);
  left->addWidget(FList, 1);
  lay->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  FBtnAdd = Button(TrQ("&Add table"), "BtnAddTable", this);
  FBtnDelete = Button(TrQ("&Delete table"), "BtnDeleteTable", this);
  FBtnUp = Button(TrQ("Move &up"), "BtnMoveUp", this);
  FBtnDown = Button(TrQ("Move do&wn"), "BtnMoveDown", this);
  FBtnEdit = Button(TrQ("&Edit table"), "BtnEditTable", this);
  FBtnDone = Button(TrQ("D&one"), "BtnDone", this);
  for (auto* b : {FBtnAdd, FBtnDelete, FBtnUp, FBtnDown, FBtnEdit}) right->addWidget(b);
  right->addStretch();
  right->addWidget(FBtnDone);
  lay->addLayout(right);
  connect(FBtnAdd, &QPushButton::clicked, this, &TSetupDataTablesDlg::AddTable);
  connect(FBtnDelete, &QPushButton::clicked, this, &TSetupDataTablesDlg::DeleteTable);
  connect(FBtnEdit, &QPushButton::clicked, this, &TSetupDataTablesDlg::EditTable);
  connect(FBtnUp, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(FBtnDown, &QPushButton::clicked, this, [this] { Move(1); });
  connect(FBtnDone, &QPushButton::clicked, this, &QDialog::accept);
  connect(FList, &QListWidget::currentRowChanged, this, &TSetupDataTablesDlg::UpdateButtons);
  connect(FList, &QListWidget::itemDoubleClicked, this, &TSetupDataTablesDlg::EditTable);
  Fill(0);
  resize(420, 300);
}

// Rebuilds the list from FGrids and clamps the requested row into range. Deleting the last of 3
// tables calls Fill(2), which selects row 1. With no tables, no row is current and the action
// buttons are disabled.
void TSetupDataTablesDlg::Fill(int select) {
  FList->clear();
  for (int g = 0; g < FGrids->Count(); ++g) FList->addItem(FGrids->Items(g)->FTitle);
  if (FList->count()) FList->setCurrentRow(std::clamp(select, 0, FList->count() - 1));
  UpdateButtons();
}

// Also connected to currentRowChanged, so the buttons follow the selection as it changes.
void TSetupDataTablesDlg::UpdateButtons() {
  const int r = FList->currentRow();
  const bool sel = r >= 0 && r < FList->count();
  FBtnUp->setEnabled(sel && r > 0);
  // Down is enabled only when a row exists below the current one.
  FBtnDown->setEnabled(sel && FList->count() >= 2 && r < FList->count() - 1);
  FBtnDelete->setEnabled(sel);
  FBtnEdit->setEnabled(sel);
}

// The hook, when set, runs the table editor in place of the modal exec and must return a QDialog
// result code.
int TSetupDataTablesDlg::ExecEdit(TEditTableDlg& dlg) { return FOnExecEditTable ? FOnExecEditTable(dlg) : dlg.exec(); }

// The editor works on a temporary table built with the same device list, so cancelling adds
// nothing. After acceptance, a new grid is created with the title and items, and its row is
// selected.
void TSetupDataTablesDlg::AddTable() {
  TDataAcquisitionGridItemList tmp(FGrids->FDevices);
  TEditTableDlg dlg(FGrids->FDevices, &tmp, true, this);
  if (ExecEdit(dlg) != QDialog::Accepted) return;
  TDataAcquisitionGridItemList* g = FGrids->Add(tmp.FTitle);
  g->FItems = tmp.FItems;
  Fill(FGrids->Count() - 1);
}

// Asks first, with the table title put in place of %s. The list is then refilled at the same row,
// which Fill clamps when the last table was deleted.
void TSetupDataTablesDlg::DeleteTable() {
  const int r = FList->currentRow();
  if (r < 0 || r >= FGrids->Count()) return;
  QString q = TrQ("Are you sure you want to delete table %s?");
  q.replace(QLatin1String("%s"), FGrids->Items(r)->FTitle);
  if (!AskAcqQuestion(this, FOnAsk, q)) return;
  FGrids->Delete(r);
  Fill(r);
}

// The live table is passed to the editor. That editor writes only in its own accept(), so the
// result is not checked here and the list is refreshed in either case.
void TSetupDataTablesDlg::EditTable() {
  const int r = FList->currentRow();
  if (r < 0 || r >= FGrids->Count()) return;
  TEditTableDlg dlg(FGrids->FDevices, FGrids->Items(r), false, this);
  ExecEdit(dlg);
  Fill(r);
}

// After moving in FGrids, the list is refilled at the destination row so the moved table stays
// selected.
void TSetupDataTablesDlg::Move(int delta) {
  const int r = FList->currentRow();
  const int to = r + delta;
  if (r < 0 || to < 0 || to >= FGrids->Count()) return;
  FGrids->Move(r, to);
  Fill(to);
}

// ---------------------------------------------------------------------------------------

namespace {
// Each checkable row stores the index of its group and of its entry within that group, which Load
// and Store use to find the matching TSelectionEntry.
constexpr int kGroupRole = Qt::UserRole + 3;
constexpr int kEntryRole = Qt::UserRole + 4;
}  // namespace

// Pages map one-to-one to tabs in vector order. The dialog reads the Checked flags when it opens
// and writes them back only in Store.
TSelectParametersDlg::TSelectParametersDlg(std::vector<TSelectionPage>* pages, QWidget* parent)
    : QDialog(parent), FPagesData(pages) {
  setObjectName(QStringLiteral("SelectParametersDlg"));
  setWindowTitle(TrQ("Select parameters"));
  auto* lay = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  FPages->setObjectName(QStringLiteral("PCDevices"));
  for (const TSelectionPage& page : *pages) {
    auto* w = new QWidget(FPages);
    auto* pl = new QVBoxLayout(w);
    auto* row = new QHBoxLayout;
    auto* all = Button(TrQ("Select &all"), "BtnSelectAll", w);
    auto* none = Button(TrQ("Select &none"), "BtnSelectNone", w);
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    pl->addLayout(row);
    auto* list = new QListWidget(w);
    list->setObjectName(QStringLiteral("CLBParameters"));
    list->setAccessibleName(page.Name);
    // Empty groups are skipped, but g keeps counting over all groups, so the stored group index
    // still matches page.Groups.
    for (int g = 0; g < int(page.Groups.size()); ++g) {
      const TSelectionGroup& grp = page.Groups[size_t(g)];
      if (grp.Entries.empty()) continue;
      auto* head = new QListWidgetItem(grp.Caption, list);
      // Group header rows are enabled only, not checkable. Load, Store and the select-all buttons
      // tell them apart from entries by that missing flag.
      head->setFlags(Qt::ItemIsEnabled);
      QFont f = head->font();
      f.setBold(true);
      head->setFont(f);
      head->setForeground(StyleColors().Title);
      for (int e = 0; e < int(grp.Entries.size()); ++e) {
        auto* it = new QListWidgetItem(QStringLiteral("    ") + grp.Entries[size_t(e)].Text, list);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        it->setData(kGroupRole, g);
        it->setData(kEntryRole, e);
        if (grp.Entries[size_t(e)].Editable) it->setBackground(HighlightBrush());
      }
    }
    pl->addWidget(list, 1);
    // Only checkable rows change, so headers never get a checkbox.
    auto setAll = [list](bool on) {
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsUserCheckable) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(all, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [setAll] { setAll(false); });
    FPages->addTab(w, page.Name);
  }
  lay->addWidget(FPages, 1);
  auto* bottom = new QHBoxLayout;
  FBtnCopy = Button(TrQ("Copy selections to all other devices (if it is possible...)"), "BtnCopySelections", this);
  // Copying between devices needs at least two pages, so the button is hidden otherwise.
  FBtnCopy->setVisible(pages->size() > 1);
  bottom->addWidget(FBtnCopy);
  bottom->addStretch();
  bottom->addWidget(OkCancel(this));
  lay->addLayout(bottom);
  connect(FBtnCopy, &QPushButton::clicked, this, &TSelectParametersDlg::CopySelections);
  Load();
  resize(760, 560);
}

// Each page widget holds exactly one list, so the first QListWidget child found is that page's
// list.
QListWidget* TSelectParametersDlg::PageList(int i) const {
  return FPages->widget(i) ? FPages->widget(i)->findChild<QListWidget*>() : nullptr;
}

// Tab p matches (*FPagesData)[p] because the tabs were added in vector order.
void TSelectParametersDlg::Load() {
  for (int p = 0; p < FPages->count(); ++p) {
    QListWidget* list = PageList(p);
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* it = list->item(i);
      if (!(it->flags() & Qt::ItemIsUserCheckable)) continue;
      const auto& e = (*FPagesData)[size_t(p)].Groups[size_t(it->data(kGroupRole).toInt())].Entries[size_t(
          it->data(kEntryRole).toInt())];
      it->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
    }
  }
}

// Copies each entry's check state into the page data using the stored group and entry indexes.
// Runs on OK and before a copy between pages.
void TSelectParametersDlg::Store() {
  for (int p = 0; p < FPages->count(); ++p) {
    QListWidget* list = PageList(p);
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* it = list->item(i);
      if (!(it->flags() & Qt::ItemIsUserCheckable)) continue;
      (*FPagesData)[size_t(p)].Groups[size_t(it->data(kGroupRole).toInt())].Entries[size_t(it->data(kEntryRole).toInt())]
          .Checked = it->checkState() == Qt::Checked;
    }
  }
}

// The current check states are stored first so the copy starts from what is on screen. They are
// reloaded afterwards so every tab shows the copied result.
void TSelectParametersDlg::CopySelections() {
  Store();
  CopySelectionsToOtherPages(*FPagesData, FPages->currentIndex());
  Load();
}

void TSelectParametersDlg::accept() {
  Store();
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TAcqOptionsDlg::TAcqOptionsDlg(qint64 minSampleTime, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AcqOptionsDlg"));
  setWindowTitle(TrQ("Options"));
  auto* lay = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  FSpin = new QSpinBox(this);
  FSpin->setObjectName(QStringLiteral("SpinMinSampleTime"));
  // The range runs from 1 ms to 3,600,000 ms, which is one hour.
  FSpin->setRange(1, 3600000);
  // The incoming value is clamped before the int cast, so 0 shows as 1 and 5,000,000 shows as
  // 3,600,000.
  FSpin->setValue(int(std::clamp<qint64>(minSampleTime, 1, 3600000)));
  form->addRow(TrQ("Minimum sample time [ms]:"), FSpin);
  lay->addLayout(form);
  lay->addWidget(OkCancel(this));
}

qint64 TAcqOptionsDlg::MinSampleTime() const { return FSpin->value(); }

// ---------------------------------------------------------------------------------------

TExportDataDlg::TExportDataDlg(TExportDataOptions* options, QWidget* parent) : QDialog(parent), FOptions(options) {
  // Each option group lives in its own group box. Radio buttons are exclusive among siblings of
  // the same parent, so each box keeps its own single choice.
  setObjectName(QStringLiteral("ExportDataDlg"));
  setWindowTitle(TrQ("Export data"));
  auto* lay = new QGridLayout(this);

  auto* gbTime = new QGroupBox(TrQ("Time format:"), this);
  auto* tl = new QGridLayout(gbTime);
  FRbDefault = new QRadioButton(TrQ("&Default for your system"), gbTime);
  FRbSample = new QRadioButton(TrQ("Sample &number"), gbTime);
  FRbSeconds = new QRadioButton(TrQ("Seconds from s&tart"), gbTime);
  FRbCustom = new QRadioButton(TrQ("C&ustom:"), gbTime);
  FRbDefault->setObjectName(QStringLiteral("RbTimeDefault"));
  FRbSample->setObjectName(QStringLiteral("RbTimeSample"));
  FRbSeconds->setObjectName(QStringLiteral("RbTimeSeconds"));
  FRbCustom->setObjectName(QStringLiteral("RbTimeCustom"));
  // The custom format field always starts from the stored pattern, even when another time format
  // is chosen.
  FEdFormat = new QLineEdit(options->CustomFormat, gbTime);
  FEdFormat->setObjectName(QStringLiteral("EdCustomFormat"));
  FEdFormat->setAccessibleName(TrQ("Custom:"));
  FBtnTest = Button(TrQ("T&est"), "BtnTest", gbTime);
  FLblSample = new QLabel(TrQ("Sample:") + QLatin1Char(' ') + WorkspaceDateTimeText(NowAsDays()), gbTime);
  FLblTest = new QLabel(gbTime);
  FLblTest->setObjectName(QStringLiteral("LblTest"));
  FMemoHelp = new QPlainTextEdit(gbTime);
  FMemoHelp->setObjectName(QStringLiteral("MemoFormatHelp"));
  FMemoHelp->setReadOnly(true);
  FMemoHelp->setPlainText(TrQ(
      "yyyy\tyear, four digits\nyy\tyear, two digits\nm, mm\tmonth (after h: minutes)\nmmm, mmmm\tmonth name\n"
      "d, dd\tday\nddd, dddd\tday name\nh, hh\thour\nn, nn\tminute\ns, ss\tsecond\nz, zzz\tmilliseconds\n"
      "am/pm\t12-hour clock\n\"...\"\tliteral text"));
  FMemoHelp->setMinimumHeight(120);
  tl->addWidget(FRbDefault, 0, 0, 1, 3);
  tl->addWidget(FRbSample, 1, 0, 1, 3);
  tl->addWidget(FRbSeconds, 2, 0, 1, 3);
  tl->addWidget(FRbCustom, 3, 0);
  tl->addWidget(FEdFormat, 3, 1);
  tl->addWidget(FBtnTest, 3, 2);
  tl->addWidget(FLblSample, 4, 0, 1, 3);
  tl->addWidget(FLblTest, 5, 0, 1, 3);
  tl->addWidget(FMemoHelp, 6, 0, 1, 3);
  lay->addWidget(gbTime, 0, 0, 2, 1);

  auto* gbDelim = new QGroupBox(TrQ("Column delimiter in file:"), this);
  auto* dl = new QGridLayout(gbDelim);
  FRbTab = new QRadioButton(TrQ("Ta&b"), gbDelim);
  FRbSemicolon = new QRadioButton(TrQ("Se&micolon"), gbDelim);
  FRbComma = new QRadioButton(TrQ("Comm&a"), gbDelim);
  FRbSpace = new QRadioButton(TrQ("S&pace"), gbDelim);
  FRbOther = new QRadioButton(TrQ("&Other:"), gbDelim);
  FRbTab->setObjectName(QStringLiteral("RbTab"));
  FRbSemicolon->setObjectName(QStringLiteral("RbSemicolon"));
  FRbComma->setObjectName(QStringLiteral("RbComma"));
  FRbSpace->setObjectName(QStringLiteral("RbSpace"));
  FRbOther->setObjectName(QStringLiteral("RbOther"));
  // A null stored delimiter shows an empty field; otherwise that single character is shown.
  FEdOther = new QLineEdit(options->CustomDelim.isNull() ? QString() : QString(options->CustomDelim), gbDelim);
  FEdOther->setObjectName(QStringLiteral("EdOtherDelimiter"));
  FEdOther->setAccessibleName(TrQ("Other:"));
  // The other-delimiter field accepts only one character.
  FEdOther->setMaxLength(1);
  FEdOther->setFixedWidth(40);
  dl->addWidget(FRbTab, 0, 0);
  dl->addWidget(FRbSemicolon, 1, 0);
  dl->addWidget(FRbComma, 2, 0);
  dl->addWidget(FRbSpace, 3, 0);
  dl->addWidget(FRbOther, 4, 0);
  dl->addWidget(FEdOther, 4, 1);
  lay->addWidget(gbDelim, 0, 1);

  auto* gbRange = new QGroupBox(TrQ("Range"), this);
  auto* rl = new QGridLayout(gbRange);
  FRbAll = new QRadioButton(TrQ("A&ll data"), gbRange);
  FRbRange = new QRadioButton(TrQ("&From:"), gbRange);
  FRbAll->setObjectName(QStringLiteral("RbAllData"));
  FRbRange->setObjectName(QStringLiteral("RbRange"));
  FDtFrom = new QDateTimeEdit(gbRange);
  FDtTo = new QDateTimeEdit(gbRange);
  FDtFrom->setObjectName(QStringLiteral("DtFrom"));
  FDtTo->setObjectName(QStringLiteral("DtTo"));
  FDtFrom->setAccessibleName(TrQ("From:"));
  FDtTo->setAccessibleName(TrQ("to:"));
  // Both pickers are limited to the stored From..To span, so a custom range can only narrow it.
  for (auto* dt : {FDtFrom, FDtTo}) {
    dt->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dt->setDateTimeRange(DaysToDateTime(options->FromDateTime), DaysToDateTime(options->ToDateTime));
    dt->setCalendarPopup(true);
  }
  FDtFrom->setDateTime(DaysToDateTime(options->FromDateTime));
  FDtTo->setDateTime(DaysToDateTime(options->ToDateTime));
  auto* lblTo = new QLabel(TrQ("t&o:"), gbRange);
  lblTo->setBuddy(FDtTo);
  rl->addWidget(FRbAll, 0, 0, 1, 2);
  rl->addWidget(FRbRange, 1, 0);
  rl->addWidget(FDtFrom, 1, 1);
  rl->addWidget(lblTo, 2, 0, Qt::AlignRight);
  rl->addWidget(FDtTo, 2, 1);
  lay->addWidget(gbRange, 1, 1);
  lay->addWidget(OkCancel(this), 2, 0, 1, 2);

  (options->TimeFormat == etfSample    ? FRbSample
   : options->TimeFormat == etfSeconds ? FRbSeconds
   : options->TimeFormat == etfCustom  ? FRbCustom
                                       : FRbDefault)
      ->setChecked(true);
  (options->ColDelimiter == ecdTab       ? FRbTab
   : options->ColDelimiter == ecdComma   ? FRbComma
   : options->ColDelimiter == ecdSpace   ? FRbSpace
   : options->ColDelimiter == ecdCustom  ? FRbOther
                                         : FRbSemicolon)
      ->setChecked(true);
  (options->Range == erCustom ? FRbRange : FRbAll)->setChecked(true);
  // The ternaries above check one button per group; a value not listed falls back to Default time,
  // Semicolon or All data. Every radio button toggle re-runs UpdateEnabled.
  for (auto* rb : {FRbDefault, FRbSample, FRbSeconds, FRbCustom, FRbOther, FRbAll, FRbRange, FRbTab, FRbSemicolon,
                   FRbComma, FRbSpace})
    connect(rb, &QRadioButton::toggled, this, &TExportDataDlg::UpdateEnabled);
  connect(FBtnTest, &QPushButton::clicked, this, &TExportDataDlg::Test);
  UpdateEnabled();
}

// A text field or picker is enabled only while its radio button is checked.
void TExportDataDlg::UpdateEnabled() {
  const bool custom = FRbCustom->isChecked();
  FEdFormat->setEnabled(custom);
  FBtnTest->setEnabled(custom);
  FLblTest->setEnabled(custom);
  FEdOther->setEnabled(FRbOther->isChecked());
  FDtFrom->setEnabled(FRbRange->isChecked());
  FDtTo->setEnabled(FRbRange->isChecked());
}

// Shows the current time in the workspace format and in the typed pattern, using
// ExportCustomFormatOrDefault, the same helper accept() uses.
void TExportDataDlg::Test() {
  const double now = NowAsDays();
  FLblTest->setText(TrQ("Current date and time:") + QLatin1Char(' ') + WorkspaceDateTimeText(now) + QLatin1Char('\n') +
                    TrQ("Using custom format:") + QLatin1Char(' ') +
                    FormatDateTimePattern(ExportCustomFormatOrDefault(FEdFormat->text()), now));
}

// Writes into the options only after validation. On a bad range the dialog stays open with focus
// on From, and no option is changed.
void TExportDataDlg::accept() {
  // The From and To times are validated and stored only in range mode. With All data, the earlier
  // values stay.
  if (FRbRange->isChecked()) {
    const double from = DateTimeToDays(FDtFrom->dateTime()), to = DateTimeToDays(FDtTo->dateTime());
    if (!ExportRangeValid(from, to)) {
      ShowAcqError(this, FOnError, TrQ("\"From\" time cannot be later than \"to\" time."));
      FDtFrom->setFocus();
      return;
    }
    FOptions->FromDateTime = from;
    FOptions->ToDateTime = to;
  }
  // Each chain mirrors the preselection in the constructor, with Default and Semicolon as the
  // fallbacks.
  FOptions->TimeFormat = FRbSample->isChecked()    ? etfSample
                         : FRbSeconds->isChecked() ? etfSeconds
                         : FRbCustom->isChecked()  ? etfCustom
                                                   : etfDefault;
  // The format and delimiter texts are stored even when their radio buttons are not chosen.
  FOptions->CustomFormat = ExportCustomFormatOrDefault(FEdFormat->text());
  FOptions->ColDelimiter = FRbTab->isChecked()     ? ecdTab
                           : FRbComma->isChecked() ? ecdComma
                           : FRbSpace->isChecked() ? ecdSpace
                           : FRbOther->isChecked() ? ecdCustom
                                                   : ecdSemicolon;
  FOptions->CustomDelim = ExportOtherDelimiterOrDefault(FEdOther->text());
  FOptions->Range = FRbRange->isChecked() ? erCustom : erAll;
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------

namespace {
// The ten column headings; their order sets the column indexes used by SetRow and RowAt.
const char* const kAddCols[] = {"Name", "Type", "Description", "Min value", "Max value", "Factory value",
                                "Unit", "Decimals", "Enumeration", "Modbus address"};
}

// The grid is the working copy: the buttons edit grid rows through the form fields, and only
// accept() writes the rows back to the file.
TAdditionalParamsDlg::TAdditionalParamsDlg(const QString& fileName, QWidget* parent)
    : QDialog(parent), FFileName(fileName) {
  setObjectName(QStringLiteral("AdditionalParamsDlg"));
  setWindowTitle(TrQ("Additional Data Acquisition Parameters"));
  auto* lay = new QVBoxLayout(this);
  FGrid = new QTableWidget(this);
  FGrid->setObjectName(QStringLiteral("GridParams"));
  FGrid->setColumnCount(10);
  QStringList heads;
  for (const char* c : kAddCols) heads << TrQ(c);
  FGrid->setHorizontalHeaderLabels(heads);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->verticalHeader()->hide();
  // An empty or unreadable result still leaves one blank row, which the first Add or Paste then
  // fills in place of appending.
  const auto rows = ReadAdditionalParams(fileName);
  FGrid->setRowCount(std::max<int>(1, int(rows.size())));
  for (int r = 0; r < int(rows.size()); ++r) SetRow(r, rows[size_t(r)]);
  lay->addWidget(FGrid, 1);

  auto* mid = new QHBoxLayout;
  auto* gb = new QGroupBox(TrQ("Parameter:"), this);
  auto* form = new QFormLayout(gb);
  FEdName = new QLineEdit(gb);
  FEdName->setObjectName(QStringLiteral("EdName"));
  form->addRow(TrQ("&Name:"), FEdName);
  auto* kind = new QHBoxLayout;
  FRbPlot = new QRadioButton(TrQ("&Plot"), gb);
  FRbData = new QRadioButton(TrQ("&Data"), gb);
  FRbPlot->setObjectName(QStringLiteral("RbPlot"));
  FRbData->setObjectName(QStringLiteral("RbData"));
  FRbPlot->setChecked(true);
  kind->addWidget(FRbPlot);
  kind->addWidget(FRbData);
  kind->addStretch();
  form->addRow(QString(), kind);
  FEdDescription = new QLineEdit(gb);
  FEdDescription->setObjectName(QStringLiteral("EdDescription"));
  form->addRow(TrQ("D&escription:"), FEdDescription);
  FEdMin = new QLineEdit(gb);
  FEdMin->setObjectName(QStringLiteral("EdMinValue"));
  form->addRow(TrQ("M&in value:"), FEdMin);
  FEdMax = new QLineEdit(gb);
  FEdMax->setObjectName(QStringLiteral("EdMaxValue"));
  form->addRow(TrQ("Ma&x value:"), FEdMax);
  FEdFactory = new QLineEdit(gb);
  FEdFactory->setObjectName(QStringLiteral("EdFactoryValue"));
  form->addRow(TrQ("&Factory value:"), FEdFactory);
  FEdUnit = new QLineEdit(gb);
  FEdUnit->setObjectName(QStringLiteral("EdUnit"));
  form->addRow(TrQ("&Unit:"), FEdUnit);
  FSpinDecimals = new QSpinBox(gb);
  FSpinDecimals->setObjectName(QStringLiteral("SpinDecimals"));
  FSpinDecimals->setRange(0, 15);
  form->addRow(TrQ("Deci&mals:"), FSpinDecimals);
  FEdEnums = new QLineEdit(gb);
  FEdEnums->setObjectName(QStringLiteral("EdEnumerations"));
  form->addRow(TrQ("Enumera&tions:"), FEdEnums);
  FSpinAddress = new QSpinBox(gb);
  FSpinAddress->setObjectName(QStringLiteral("SpinModbusAddress"));
  FSpinAddress->setRange(0, 65535);
  // 1000 is the same fallback that RowAt and DeleteParameter use for the address.
  FSpinAddress->setValue(1000);
  form->addRow(TrQ("Modbus &address:"), FSpinAddress);
  form->addRow(QString(), new QLabel(TrQ("Note: Use zero-based PDU addresss"), gb));
  mid->addWidget(gb, 1);

  auto* right = new QVBoxLayout;
  auto* guideLbl = new QLabel(TrQ("Guide:"), this);
  auto* guide = new QPlainTextEdit(this);
  guide->setObjectName(QStringLiteral("MemoGuide"));
  guide->setReadOnly(true);
  guideLbl->setBuddy(guide);
  guide->setPlainText(TrQ(
      "\"Plot\" means the parameter can be plotted; \"Data\" means its value can also be changed in a data table "
      "while recording.\n\nMin and max value may be numbers or one of the pairs No/Yes, Off/On, False/True or "
      "Close/Open; the factory value is then one of the pair.\n\nEnumerations are a list separated by semicolons, "
      "each element an ordinal number, a colon and the text, e.g. 0:Off;1:Auto;2:On."));
  right->addWidget(guideLbl);
  right->addWidget(guide, 1);
  auto* btns = new QHBoxLayout;
  FBtnAdd = Button(TrQ("Add para&meter"), "BtnAddParameter", this);
  FBtnDelete = Button(TrQ("De&lete parameter"), "BtnDeleteParameter", this);
  FBtnUpdate = Button(TrQ("Update pa&rameter"), "BtnUpdateParameter", this);
  FBtnPaste = Button(TrQ("Paste from E&xcel"), "BtnPasteFromExcel", this);
  for (auto* b : {FBtnAdd, FBtnDelete, FBtnUpdate, FBtnPaste}) btns->addWidget(b);
  right->addLayout(btns);
  mid->addLayout(right, 1);
  lay->addLayout(mid);
  lay->addWidget(OkCancel(this));

  // Selecting a row copies its cells into the form fields, and the buttons are then checked
  // against that row.
  connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int r) {
    FillFields(r);
    UpdateButtons();
  });
  connect(FBtnAdd, &QPushButton::clicked, this, &TAdditionalParamsDlg::AddParameter);
  connect(FBtnUpdate, &QPushButton::clicked, this, &TAdditionalParamsDlg::UpdateParameter);
  connect(FBtnDelete, &QPushButton::clicked, this, &TAdditionalParamsDlg::DeleteParameter);
  connect(FBtnPaste, &QPushButton::clicked, this, &TAdditionalParamsDlg::PasteFromExcel);
  resize(980, 620);
  UpdateButtons();
}

// Fills the ten cells in the same column order as kAddCols, with the numbers turned to text.
void TAdditionalParamsDlg::SetRow(int r, const TAdditionalParamRow& row) {
  const QString v[10] = {row.Name,         row.Type, row.Description,         row.MinValue,     row.MaxValue,
                         row.FactoryValue, row.Unit, QString::number(row.Decimals), row.Enumerations,
                         QString::number(row.ModbusAddress)};
  for (int c = 0; c < 10; ++c) FGrid->setItem(r, c, new QTableWidgetItem(v[c]));
}

// Missing cells read as empty. Non-numeric Decimals become 0 through toInt, and a non-numeric
// address becomes 1000, like the spin box default.
TAdditionalParamRow TAdditionalParamsDlg::RowAt(int r) const {
  auto t = [&](int c) { return FGrid->item(r, c) ? FGrid->item(r, c)->text() : QString(); };
  TAdditionalParamRow row;
  row.Name = t(0);
  row.Type = t(1);
  row.Description = t(2);
  row.MinValue = t(3);
  row.MaxValue = t(4);
  row.FactoryValue = t(5);
  row.Unit = t(6);
  row.Decimals = t(7).toInt();
  row.Enumerations = t(8);
  bool ok = false;
  const int a = t(9).toInt(&ok);
  row.ModbusAddress = ok ? a : 1000;
  return row;
}

// The name is trimmed and the type is stored as "Data" or "Plot" from the radio buttons; all other
// fields are taken as typed.
TAdditionalParamRow TAdditionalParamsDlg::FromFields() const {
  TAdditionalParamRow row;
  row.Name = FEdName->text().trimmed();
  row.Type = FRbData->isChecked() ? QStringLiteral("Data") : QStringLiteral("Plot");
  row.Description = FEdDescription->text();
  row.MinValue = FEdMin->text();
  row.MaxValue = FEdMax->text();
  row.FactoryValue = FEdFactory->text();
  row.Unit = FEdUnit->text();
  row.Decimals = FSpinDecimals->value();
  row.Enumerations = FEdEnums->text();
  row.ModbusAddress = FSpinAddress->value();
  return row;
}

// Any type other than "Data", compared without case, selects Plot.
void TAdditionalParamsDlg::FillFields(int r) {
  if (r < 0 || r >= FGrid->rowCount()) return;
  const TAdditionalParamRow row = RowAt(r);
  FEdName->setText(row.Name);
  (row.Type.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0 ? FRbData : FRbPlot)->setChecked(true);
  FEdDescription->setText(row.Description);
  FEdMin->setText(row.MinValue);
  FEdMax->setText(row.MaxValue);
  FEdFactory->setText(row.FactoryValue);
  FEdUnit->setText(row.Unit);
  // The spin boxes clamp out-of-range numbers, so decimals land in 0..15 and addresses in
  // 0..65535.
  FSpinDecimals->setValue(row.Decimals);
  FEdEnums->setText(row.Enumerations);
  FSpinAddress->setValue(row.ModbusAddress);
}

// Update and Delete need a current row whose Name cell is not blank; the blank placeholder row
// does not count.
void TAdditionalParamsDlg::UpdateButtons() {
  const int r = FGrid->currentRow();
  const bool named = r >= 0 && !RowAt(r).Name.trimmed().isEmpty();
  FBtnUpdate->setEnabled(named);
  FBtnDelete->setEnabled(named);
}

// A blank name is refused. Otherwise the new row goes either into the blank first row or onto the
// end.
void TAdditionalParamsDlg::AddParameter() {
  if (FEdName->text().trimmed().isEmpty()) {
    ShowAcqError(this, FOnError, TrQ("Name field cannot be blank"));
    FEdName->setFocus();
    return;
  }
  int r = 0;
  // Row 0 is reused only while its name is blank, which happens only when it is the single
  // placeholder row.
  if (FGrid->rowCount() == 0 || !RowAt(0).Name.trimmed().isEmpty()) {
    r = FGrid->rowCount();
    FGrid->setRowCount(r + 1);
  }
  SetRow(r, FromFields());
  FGrid->setCurrentCell(r, 0);
  UpdateButtons();
}

// Overwrites the current row with the form fields; a blank name is refused.
void TAdditionalParamsDlg::UpdateParameter() {
  const int r = FGrid->currentRow();
  if (r < 0) return;
  if (FEdName->text().trimmed().isEmpty()) {
    ShowAcqError(this, FOnError, TrQ("Name field cannot be blank"));
    return;
  }
  SetRow(r, FromFields());
  UpdateButtons();
}

// At least one row always remains: the last row is blanked to the placeholder defaults, 0 decimals
// and address 1000, rather than removed.
void TAdditionalParamsDlg::DeleteParameter() {
  const int r = FGrid->currentRow();
  if (r < 0) return;
  if (FGrid->rowCount() > 1) FGrid->removeRow(r);
  else SetRow(0, TAdditionalParamRow{QString(), QString(), QString(), QString(), QString(), QString(), QString(), 0,
                                     QString(), 1000});
  UpdateButtons();
}

// Each parsed clipboard row is added with the same reuse rule as AddParameter. Two rows pasted
// into a grid holding only the blank row land in rows 0 and 1. A pasted row with a blank name
// leaves row 0 open to be overwritten by the next one.
void TAdditionalParamsDlg::PasteFromExcel() {
  const auto rows = AdditionalParamsFromClipboardText(QApplication::clipboard()->text());
  for (const auto& row : rows) {
    int r = 0;
    if (FGrid->rowCount() == 0 || !RowAt(0).Name.trimmed().isEmpty()) {
      r = FGrid->rowCount();
      FGrid->setRowCount(r + 1);
    }
    SetRow(r, row);
  }
  UpdateButtons();
}

// Returns every grid row in order, including the blank placeholder row when nothing else is left.
std::vector<TAdditionalParamRow> TAdditionalParamsDlg::Rows() const {
  std::vector<TAdditionalParamRow> out;
  for (int r = 0; r < FGrid->rowCount(); ++r) out.push_back(RowAt(r));
  return out;
}

// Writes all rows to the file. If the write fails, the error text is shown and the dialog stays
// open.
void TAdditionalParamsDlg::accept() {
  QString err;
  if (!WriteAdditionalParams(FFileName, Rows(), &err)) {
    ShowAcqError(this, FOnError, err);
    return;
  }
  QDialog::accept();
}

}  // namespace kv
