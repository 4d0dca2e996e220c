// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/parameter_info_dlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "devices/rdc210/models/info_parameter.h"
#include "modbus/parameter_control.h"
#include "model/translate_qt.h"
#include "widgets/grid.h"

namespace kv {

// A modeless dialog that looks up parameter rows by their label code. SetValues stores the device
// type, the parameter list, the optional extra-control dictionary and the status rows, then calls
// UpdateParams. UpdateParams builds the list tab from InfoListRows and greys the rows that call
// marks. GetInfo turns the code in the edit into a row and appends that row's info lines, or a
// not-existing line, to the results memo. FindParameter first lets OnFindParameter show the
// control and falls back to GetInfo when it does not. Choosing a list row copies its label into
// the edit, so both buttons act on it.
TParameterInfoDlg::TParameterInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ParameterInfoDlg"));
  setWindowTitle(TrQ("Parameter info"));
  setModal(false);
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* lbl = new QLabel(TrQ("&Label:"), this);
  FEdtLabel = new QLineEdit(this);
  FEdtLabel->setObjectName(QStringLiteral("EdtLabel"));
  FEdtLabel->setMaximumWidth(120);
  lbl->setBuddy(FEdtLabel);
  auto* btnFind = new QPushButton(TrQ("&Find parameter.."), this);
  btnFind->setObjectName(QStringLiteral("BtnFindParameter"));
  btnFind->setToolTip(TrQ("Locates parameter with given Label in the user interface"));
  // None of the buttons is auto-default, so Return in the label edit reaches only the
  // returnPressed connection (Get info) and clicks no button.
  btnFind->setAutoDefault(false);
  auto* btnInfo = new QPushButton(TrQ("&Get info"), this);
  btnInfo->setObjectName(QStringLiteral("BtnGetInfo"));
  btnInfo->setToolTip(TrQ("Shows information of parameter with given Label"));
  btnInfo->setAutoDefault(false);
  auto* btnClear = new QPushButton(TrQ("&Clear results"), this);
  btnClear->setObjectName(QStringLiteral("BtnClearResults"));
  btnClear->setAutoDefault(false);
  top->addWidget(lbl);
  top->addWidget(FEdtLabel);
  top->addWidget(btnFind);
  top->addWidget(btnInfo);
  top->addWidget(btnClear);
  top->addStretch(1);
  lay->addLayout(top);

  FTabs = new QTabWidget(this);
  FTabs->setObjectName(QStringLiteral("PgcInfo"));
  FMemo = new QPlainTextEdit;
  FMemo->setObjectName(QStringLiteral("MemoResults"));
  FMemo->setReadOnly(true);
  FMemo->setAccessibleName(TrQ("Results"));
  // The lines are aligned at "=": a fixed-width font keeps them so.
  FMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FTabs->addTab(FMemo, TrQ("&Results"));
  auto* listPage = new QWidget;
  auto* listLay = new QVBoxLayout(listPage);
  FGrid = new TKvGrid(listPage);
  FGrid->setObjectName(QStringLiteral("GridParams"));
  FGrid->setAccessibleName(TrQ("Parameter list"));
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* btnUpdate = new QPushButton(TrQ("&Update list"), listPage);
  btnUpdate->setObjectName(QStringLiteral("BtnUpdateList"));
  btnUpdate->setAutoDefault(false);
  listLay->addWidget(FGrid);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnUpdate);
  bottom->addStretch(1);
  listLay->addLayout(bottom);
  FTabs->addTab(listPage, TrQ("&Parameter list"));
  lay->addWidget(FTabs, 1);
  resize(720, 480);

  connect(FEdtLabel, &QLineEdit::returnPressed, this, &TParameterInfoDlg::GetInfo);
  connect(btnFind, &QPushButton::clicked, this, &TParameterInfoDlg::FindParameter);
  connect(btnInfo, &QPushButton::clicked, this, &TParameterInfoDlg::GetInfo);
  connect(btnClear, &QPushButton::clicked, this, &TParameterInfoDlg::ClearResults);
  connect(btnUpdate, &QPushButton::clicked, this, &TParameterInfoDlg::UpdateParams);
  // Row 0 is the header. Column 0 of a list row holds its label, which becomes the code to look
  // up.
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
    if (i.isValid() && i.row() >= 1) FEdtLabel->setText(FGrid->Model()->Cell(i.row(), 0));
  });
}

TParameterInfoDlg::~TParameterInfoDlg() = default;

void TParameterInfoDlg::SetValues(TDeviceType deviceType, TModbusParameterList* params,
                                  const QHash<int, QWidget*>* additionalControls, const std::vector<int>& actionRows,
                                  const std::vector<int>& statusRows) {
  FDeviceType = deviceType;
  FParams = params;
  FAdditional = additionalControls;
  FActionRows = actionRows;
  FStatusRows = statusRows;
  UpdateParams();
}

void TParameterInfoDlg::UpdateParams() {
  TKvGridModel* m = FGrid->Model();
  m->Clear();
  // With no parameters, the grid is left as a single empty six-column row with no header text.
  if (!FParams || !FParams->Count()) {
    m->SetSize(1, 6);
    return;
  }
  // Tells InfoListRows whether a row's control is showing: 1 for visible, 0 for hidden, -1 for no
  // control. The first main control decides when present. The additional dictionary, keyed by row,
  // is read only when there is no usable main control.
  auto controlState = [this](int row) {
    const TModbusParameter* p = FParams->Params(row);
    if (!p->FMainControls.empty() && p->FMainControls.front()) return p->FMainControls.front()->IsVisible() ? 1 : 0;
    if (FAdditional) {
      const auto it = FAdditional->constFind(row);
      if (it != FAdditional->constEnd() && it.value()) return it.value()->isVisible() ? 1 : 0;
    }
    return -1;
  };
  const auto rows = InfoListRows(*FParams, FDeviceType, FStatusRows, controlState);
  m->SetSize(int(rows.size()) + 1, 6);
  m->SetFixedRows(1);
  const QStringList header = InfoListHeader();
  for (int c = 0; c < header.size(); ++c) m->SetCell(0, c, header[c]);
  // Greyed rows use the palette's disabled text colour, so they follow the active style.
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < rows[r].Cells.size(); ++c) {
      m->SetCell(int(r) + 1, c, rows[r].Cells[c]);
      if (rows[r].Grey) m->SetFontColor(int(r) + 1, c, grey);
    }
  }
  FGrid->AutoSizeColumns(50);
  // Column 2 is capped at 300 pixels after auto-sizing; narrower content keeps its own width.
  FGrid->SetColWidth(2, std::min(FGrid->columnWidth(2), 300));
}

void TParameterInfoDlg::GetInfo() {
  const QString code = FEdtLabel->text().trimmed();
  // Without a parameter list, every code counts as not existing.
  const int row = FParams ? InfoRowOfCode(*FParams, FDeviceType, code) : -1;
  if (row < 0)
    FMemo->appendPlainText(InfoNotExistingText(code));
  else
    for (const QString& l : InfoLines(*FParams, row)) FMemo->appendPlainText(l);
  // The results tab is brought forward and scrolled to the end so the newest lines are in view.
  FTabs->setCurrentIndex(0);
  FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
}

void TParameterInfoDlg::FindParameter() {
  const QString code = FEdtLabel->text().trimmed();
  bool found = false;
  // found starts false, so the handler must set it to true when it showed the control. Otherwise,
  // or with no handler, the not-in-UI line is written and GetInfo adds the row's details.
  if (OnFindParameter) OnFindParameter(code, found);
  if (found) return;
  FMemo->appendPlainText(InfoNotInUIText(code));
  GetInfo();
}

void TParameterInfoDlg::ClearResults() { FMemo->clear(); }

}  // namespace kv
