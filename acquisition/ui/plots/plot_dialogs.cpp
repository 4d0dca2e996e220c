// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/plots/plot_dialogs.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/ui/plots/data_acquisition_plot_item.h"
#include "model/translate_qt.h"
#include "widgets/color_picker_button.h"
#include "widgets/numerical_input.h"
#include "widgets/visual_style.h"

namespace kv {

namespace {
// These are the column indices of every device grid; Choices reads the Include, Color and Width
// cells through them.
enum { colParameter, colInclude, colColor, colWidth };
}

// Each row of a page is the device item with the same index. Devices without items get no page, so
// a page index can differ from its device index, and FGridDevice records the device index of each
// page.
TEditPlotDlg::TEditPlotDlg(TDataAcquisitionDeviceList* devices, const TDataAcquisitionPlotItemList* plot,
                           const QString& name, QWidget* parent)
    : QDialog(parent), FDevices(devices) {
  setWindowTitle(TrQ("Edit plot"));
  setObjectName(QStringLiteral("EditPlotDlg"));
  auto* lay = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  auto* lbl = new QLabel(TrQ("&Name:"), this);
  FEdName = new QLineEdit(name, this);
  FEdName->setObjectName(QStringLiteral("EdName"));
  lbl->setBuddy(FEdName);
  nameRow->addWidget(lbl);
  nameRow->addWidget(FEdName, 1);
  lay->addLayout(nameRow);
  FPages = new QTabWidget(this);
  FPages->setObjectName(QStringLiteral("PCDevices"));
  lay->addWidget(FPages, 1);
  // The style's highlight colour is used if it is valid; otherwise the palette's highlight is
  // used.
  const QColor shade = StyleColors().Highlight.isValid() ? StyleColors().Highlight : palette().highlight().color();
  // With devices null no page is made, and Choices returns nothing.
  for (int d = 0; devices && d < devices->Count(); ++d) {
    TDataAcquisitionDevice* dev = devices->Items(d);
    if (dev->Count() == 0) continue;
    auto* grid = new QTableWidget(dev->Count(), 4, FPages);
    grid->setObjectName(QStringLiteral("GridCurves"));
    grid->setHorizontalHeaderLabels({TrQ("Parameter"), TrQ("Include"), TrQ("Color"), TrQ("Width")});
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    for (int i = 0; i < dev->Count(); ++i) {
      TDataAcquisitionItem* item = dev->Items(i);
      int shownAt = -1;
      // This only decides the Include tick: a row is ticked when the plot holds an item for this
      // data item. A null plot leaves every row unticked.
      for (int k = 0; plot && k < plot->Count(); ++k)
        if (plot->Items(k)->FDataItem == item) shownAt = k;
      auto* p = new QTableWidgetItem(item->Title());
      p->setFlags(Qt::ItemIsEnabled);
      // Curves whose value can be changed while recording stand out.
      if (item->CanEditParam()) {
        // A lighter shade of the highlight is used as the background, with text chosen to contrast
        // with it.
        p->setBackground(shade.lighter(150));
        p->setForeground(TKvStyle::ContrastText(shade.lighter(150)));
      }
      grid->setItem(i, colParameter, p);
      auto* inc = new QTableWidgetItem;
      inc->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      inc->setCheckState(shownAt >= 0 ? Qt::Checked : Qt::Unchecked);
      grid->setItem(i, colInclude, inc);
      auto* col = new QTableWidgetItem;
      col->setFlags(Qt::ItemIsEnabled);
      // The colour is kept under UserRole as well as in the background, because Choices and the
      // colour dialog read it from UserRole.
      col->setBackground(QColor::fromRgb(item->Color()));
      col->setData(Qt::UserRole, QColor::fromRgb(item->Color()));
      col->setToolTip(TrQ("Click to choose the colour"));
      grid->setItem(i, colColor, col);
      auto* w = new QSpinBox(grid);
      w->setRange(1, 20);
      // A width outside 1–20 is shown clamped. For example, 35 shows as 20 and comes back as 20 if
      // the row is ticked.
      w->setValue(std::clamp(item->LineWidth(), 1, 20));
      grid->setCellWidget(i, colWidth, w);
    }
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setSectionResizeMode(colParameter, QHeaderView::Stretch);
    // Clicks on any other column are ignored. A cancelled colour dialog returns an invalid colour,
    // so the old colour stays.
    connect(grid, &QTableWidget::cellClicked, this, [grid](int row, int column) {
      if (column != colColor) return;
      QTableWidgetItem* c = grid->item(row, column);
      const QColor chosen = QColorDialog::getColor(c->data(Qt::UserRole).value<QColor>(), grid, TrQ("Color"));
      if (!chosen.isValid()) return;
      c->setData(Qt::UserRole, chosen);
      c->setBackground(chosen);
    });
    // FGrids and FGridDevice are pushed together, so the same index refers to the same page in
    // both.
    FPages->addTab(grid, dev->FDeviceName);
    FGrids.push_back(grid);
    FGridDevice.push_back(d);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(TrQ("&OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(TrQ("&Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);
  resize(520, 420);
}

QString TEditPlotDlg::Name() const { return FEdName->text(); }

// Collects the ticked rows of every page, with the device index mapped through FGridDevice and the
// row number used as the item index. Colour or width changes on unticked rows are ignored. Nothing
// is applied to the plot here.
std::vector<TEditPlotDlg::TChoice> TEditPlotDlg::Choices() const {
  std::vector<TChoice> out;
  for (size_t g = 0; g < FGrids.size(); ++g) {
    QTableWidget* grid = FGrids[g];
    for (int r = 0; r < grid->rowCount(); ++r) {
      if (grid->item(r, colInclude)->checkState() != Qt::Checked) continue;
      out.push_back({FGridDevice[g], r, grid->item(r, colColor)->data(Qt::UserRole).value<QColor>(),
                     static_cast<QSpinBox*>(grid->cellWidget(r, colWidth))->value()});
    }
  }
  return out;
}

// --- Edit line ---------------------------------------------------------------------------

TEditLineDlg::TEditLineDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditLineDlg"));
  // Non-modal, so the plot stays usable while the dialog is open.
  setModal(false);
  auto* lay = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  FColor = new TColorPickerButton(this);
  FColor->setObjectName(QStringLiteral("CBColor"));
  FWidth = new QSpinBox(this);
  FWidth->setObjectName(QStringLiteral("SEWidth"));
  // The range here is 1–100, wider than the 1–20 offered by Edit plot.
  FWidth->setRange(1, 100);
  form->addRow(TrQ("&Color:"), FColor);
  form->addRow(TrQ("&Width:"), FWidth);
  lay->addLayout(form);
  FCustomScale = new QGroupBox(TrQ("Custom &Y axis scale:"), this);
  FCustomScale->setObjectName(QStringLiteral("GBCustomScale"));
  FCustomScale->setCheckable(true);
  auto* sf = new QFormLayout(FCustomScale);
  // Both bounds use fixed notation with two decimals, limited to ±1e12.
  auto makeInput = [this](const char* name) {
    auto* n = new TNumericalInput(this);
    n->setObjectName(QString::fromLatin1(name));
    n->SetNumericType(ntFixed);
    n->SetDigits(12);
    n->SetDecimals(2);
    n->SetMin(-1e12);
    n->SetMax(1e12);
    return n;
  };
  FMin = makeInput("EdMinValue");
  FMax = makeInput("EdMaxValue");
  sf->addRow(TrQ("M&inimum value:"), FMin);
  sf->addRow(TrQ("M&aximum value:"), FMax);
  lay->addWidget(FCustomScale);
  auto* row = new QHBoxLayout;
  FBtnApply = new QPushButton(TrQ("&Apply"), this);
  FBtnApply->setObjectName(QStringLiteral("BtnApply"));
  FBtnNext = new QPushButton(TrQ("&Next"), this);
  FBtnNext->setObjectName(QStringLiteral("BtnNext"));
  auto* close = new QPushButton(TrQ("C&lose"), this);
  row->addStretch(1);
  row->addWidget(FBtnApply);
  row->addWidget(FBtnNext);
  row->addWidget(close);
  lay->addLayout(row);
  connect(FBtnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(FBtnNext, &QPushButton::clicked, this, [this] { Next(); });
  // Close only hides the dialog; a later SetPlotItem loads it again.
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  // Colour and width apply at once.
  connect(FColor, &TColorPickerButton::ColorChanged, this, [this](const QColor& c) {
    if (FLoading || !FItem) return;
    FItem->SetColor(c);
    FPlot->Replot();
  });
  connect(FWidth, &QSpinBox::valueChanged, this, [this](int w) {
    if (FLoading || !FItem) return;
    FItem->SetLineWidth(w);
    FPlot->Replot();
  });
  // Unticking the custom scale returns to automatic scaling at once. Ticking it changes nothing
  // until Apply has checked the bounds.
  connect(FCustomScale, &QGroupBox::toggled, this, [this](bool on) {
    if (FLoading || !FItem || on) return;
    FItem->FAutoScaleYAxis = true;
    FItem->RescaleYAxis(true);
    FPlot->RepositionAxis();
  });
}

// The plot and item are stored even when the item is null; the handlers and Apply then do nothing.
void TEditLineDlg::SetPlotItem(TDataAcquisitionPlotItemList* plot, TDataAcquisitionPlotItem* item) {
  FPlot = plot;
  FItem = item;
  if (!item) return;
  FLoading = true;
  setWindowTitle(TrQ("Edit ") + item->Title());
  FColor->SetColor(item->Color());
  FColor->SetDefaultColor(item->Color());
  FWidth->setValue(item->LineWidth());
  FCustomScale->setChecked(!item->FAutoScaleYAxis);
  // Under automatic scaling the fields show the axis bounds in use, so ticking the custom scale
  // starts from what is on screen.
  FMin->SetValue(item->FAutoScaleYAxis ? item->FYMinOnAxis : item->FFixedYMin);
  FMax->SetValue(item->FAutoScaleYAxis ? item->FYMaxOnAxis : item->FFixedYMax);
  FLoading = false;
}

bool TEditLineDlg::Apply() {
  if (!FItem) return false;
  if (FCustomScale->isChecked()) {
    const double mn = FMin->Value(), mx = FMax->Value();
    // Equal bounds are rejected too. For example, minimum 5 with maximum 5 gives the error and
    // leaves the item unchanged.
    if (!(mx > mn)) {
      QMessageBox::critical(this, TrQ("Error"), TrQ("Minimum value must be less than maximum value"));
      FMin->setFocus();
      return false;
    }
    FItem->FAutoScaleYAxis = false;
    // The arguments are passed maximum first.
    FItem->UpdateFixedScaling(mx, mn);
  } else {
    FItem->FAutoScaleYAxis = true;
  }
  // Both branches rescale the item's Y axis and reposition the plot's axes.
  FItem->RescaleYAxis(true);
  FPlot->RepositionAxis();
  return true;
}

// Moves to the item after the current one and wraps round. For example, with 3 items the one at
// index 2 goes to 0. If the current item is not found, the move goes to item 0.
void TEditLineDlg::Next() {
  if (!FPlot || FPlot->Count() == 0) return;
  int i = 0;
  for (int k = 0; k < FPlot->Count(); ++k)
    if (FPlot->Items(k) == FItem) i = (k + 1) % FPlot->Count();
  // The controls are reloaded from the new item, so unapplied minimum or maximum edits are lost.
  SetPlotItem(FPlot, FPlot->Items(i));
}

}  // namespace kv
