// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/rdc210_grouped_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "devices/device_properties.h"
#include "devices/rdc210/rdc210_pages.h"
#include "model/modbus_item.h"
#include "model/translate_qt.h"
#include "modbus/parameter_handler.h"
#include "units/unit_controller.h"
#include "widgets/numerical_input.h"
#include "widgets/page_control.h"
#include "widgets/parameter_control_adapters.h"

namespace kv {

namespace {
// Width of every input; SequenceColumnWidth and PlaceSequenceRows also use it in their column
// arithmetic.
constexpr int kControlWidth = 150;
// A grid group with more rows than this is split into two halves side by side.
constexpr int kLongGroup = 12;

// Keeps letters and digits only, so "Fan control" becomes "Fancontrol"; this is used in object
// names.
QString ObjectKey(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c.isLetterOrNumber()) out += c;
  return out;
}

// The four boolean parameter types, which all get a check box.
bool IsBoolType(TModbusParameterType t) {
  return t == mptBoolTrue || t == mptBoolYes || t == mptBoolOn || t == mptBoolOpen;
}
}  // namespace

QString RowUnitText(const TModbusParameter& p) {
  const TUnitController* uc = MainUnitController();
  // Without a unit controller the program counts as Celsius, so FUom is shown unchanged.
  const bool celsius = !uc || uc->TemperatureIsCelsius();
  if (p.FParamType == mptScaledFloat) {
    if (p.FUom == QStringLiteral("°C")) return celsius ? p.FUom : QStringLiteral("°F");
    // A kelvin difference shows as °F in Fahrenheit, matching the °F shown for an absolute
    // temperature.
    if (p.FUom == QStringLiteral("K")) return celsius ? p.FUom : QStringLiteral("°F");
  }
  // Times of day say "hh:mm" in their captions; choices and switches have no unit.
  if (p.FParamType == mptMinutes || p.FParamType == mptEnum || IsBoolType(p.FParamType)) return {};
  return p.FUom;
}

TFrameRDC210GroupedPage::TFrameRDC210GroupedPage(const QString& pageName, QWidget* parent)
    : TFrameRDC210Page(parent), FPageName(pageName) {
  setObjectName(QStringLiteral("Frame") + ObjectKey(pageName));
}

// Null until properties are set and set up; every helper that needs parameters returns early or
// gives null through this.
TParameterHandler* TFrameRDC210GroupedPage::Handler() const {
  TDeviceProperties* d = DeviceProperties();
  return d && d->IsSetUp() ? d->ParamHandler() : nullptr;
}

TModbusParameter* TFrameRDC210GroupedPage::Param(int row) const {
  TParameterHandler* h = Handler();
  return h ? h->Param(row) : nullptr;
}

bool TFrameRDC210GroupedPage::RowShown(int row) const {
  TParameterHandler* h = Handler();
  TModbusParameter* p = h ? h->Param(row) : nullptr;
  // Visible is given every parameter, so a row's visibility can depend on other rows' values.
  return p && p->Visible(h->Params());
}

// Compares with the box title, which SetupControls sets to the translated caption.
QGroupBox* TFrameRDC210GroupedPage::Group(const QString& caption, const QString& tab) const {
  for (const auto& g : FGroups)
    if (g.first == tab && g.second->title() == caption) return g.second;
  return nullptr;
}

bool TFrameRDC210GroupedPage::IsCommandRow(int row) const { return rdc210::IsActionRow(row); }

QString TFrameRDC210GroupedPage::ButtonCaption(int row) const {
  const TModbusParameter* p = Param(row);
  return p ? p->Name() : QString();
}

// A row without a parameter comes back empty, and SetupControls skips it because Control is null.
TFrameRDC210GroupedPage::TRowWidgets TFrameRDC210GroupedPage::CreateRow(int row, QWidget* parent) {
  TRowWidgets w;
  TModbusParameter* p = Param(row);
  if (!p) return w;
  const QString code = p->WPXLabel();
  // Command rows are just a button with no caption or unit; other rows get caption, control and
  // unit, and the control depends on the parameter type.
  if (IsCommandRow(row)) {
    auto* b = new QPushButton(ButtonCaption(row), parent);
    b->setObjectName(QStringLiteral("Btn") + code);
    w.Control = b;
    w.Adapter = new TButtonControl(b);
  } else {
    w.Caption = new QLabel(rdc210::RowCaption(*p), parent);
    w.Caption->setObjectName(QStringLiteral("Lbl") + code);
    if (p->FParamType == mptEnum) {
      auto* c = new QComboBox(parent);
      c->setObjectName(QStringLiteral("Cmb") + code);
      c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      c->setMinimumWidth(kControlWidth);
      w.Control = c;
      w.Adapter = new TComboBoxControl(c);
    } else if (IsBoolType(p->FParamType)) {
      auto* c = new QCheckBox(parent);
      c->setObjectName(QStringLiteral("Chk") + code);
      w.Control = c;
      w.Adapter = new TCheckBoxControl(c);
    } else if (p->FParamType == mptScaledFloat) {
      auto* c = new TNumericalInput(parent);
      c->setObjectName(QStringLiteral("Inp") + code);
      c->SetDataType(dtDouble);
      c->SetNumericType(ntFixed);
      c->SetDecimals(p->FDecimals);
      // Only °C and K get a unit family; any other unit stays ufNumber and gets no unit
      // controller.
      if (p->FUom == QStringLiteral("°C")) c->SetUnitFamily(ufTemperature);
      else if (p->FUom == QStringLiteral("K")) c->SetUnitFamily(ufTemperatureDifference);
      // Temperatures show in the program's unit; without the controller they would show
      // in kelvin.
      if (c->UnitFamily() != ufNumber) c->SetUnitController(MainUnitController());
      c->setFixedWidth(kControlWidth);
      w.Control = c;
      w.Adapter = new TNumericInputControl(c);
    } else if (p->FParamType == mptMinutes) {
      auto* c = new QLineEdit(parent);
      c->setObjectName(QStringLiteral("Edt") + code);
      c->setFixedWidth(kControlWidth);
      w.Control = c;
      w.Adapter = new TMaskedEditControl(c);
    } else {
      auto* c = new QSpinBox(parent);
      c->setObjectName(QStringLiteral("Spin") + code);
      c->setFixedWidth(kControlWidth);
      w.Control = c;
      w.Adapter = new TSpinEditControl(c);
    }
    w.Caption->setBuddy(w.Control);
    w.Unit = new QLabel(RowUnitText(*p), parent);
    w.Unit->setObjectName(QStringLiteral("Unit") + code);
  }
  // Control is set on every branch that reaches this point, since p is not null here.
  w.Control->setToolTip(p->Description());
  return w;
}

void TFrameRDC210GroupedPage::AddLine(QGridLayout* grid, const TRowWidgets& w, int line, int column) {
  // A negative line appends the row below the last one in the grid.
  if (line < 0) line = grid->rowCount();
  if (!w.Caption) {
    // A row without a caption is a button, spanning the caption, control and unit columns.
    grid->addWidget(w.Control, line, column, 1, 3, Qt::AlignLeft);
    return;
  }
  grid->addWidget(w.Caption, line, column);
  grid->addWidget(w.Control, line, column + 1, Qt::AlignLeft);
  // Each half uses three columns, column to column + 2; SetupControls starts the second half at 4,
  // so column 3 stays as a gap.
  if (w.Unit) grid->addWidget(w.Unit, line, column + 2);
}

void TFrameRDC210GroupedPage::SetRowHidden(int row, bool hidden) {
  // An unknown row gives a default TRowWidgets with null pointers, so nothing is hidden.
  const TRowWidgets w = FRows.value(row);
  for (QWidget* x : {static_cast<QWidget*>(w.Caption), w.Control, static_cast<QWidget*>(w.Unit)})
    if (x) x->setHidden(hidden);
}

std::vector<bool> TFrameRDC210GroupedPage::RowsShown(const std::vector<int>& rows) const {
  std::vector<bool> out;
  // A row that is not on this page counts as hidden.
  for (int r : rows) out.push_back(FRows.contains(r) && RowShown(r));
  return out;
}

void TFrameRDC210GroupedPage::ResetRowsToFactory(const std::vector<int>& rows) {
  TParameterHandler* h = Handler();
  if (!h) return;
  for (int r : rows) {
    const TRowWidgets w = FRows.value(r);
    TModbusParameter* p = h->Param(r);
    if (!w.Adapter || !p) continue;
    // Only spin edits, numerical inputs and check boxes are reset; other kinds reach continue and
    // raise no change event.
    switch (w.Adapter->Kind()) {
      case pckSpinEdit:
        // Rounds to the nearest whole number: a factory value of 2.6 shows as 3.
        w.Adapter->SetValue(std::lround(p->FFactory));
        break;
      case pckNumericInput: {
        // Through the row so that the control gets the value in its own unit.
        const float kept = p->FValue;
        // The factory value is swapped in just for SetUIValue, which brings it into the control in
        // the displayed unit; the parameter keeps its old value afterwards.
        p->FValue = p->FFactory;
        h->SetUIValue(p, w.Adapter);
        p->FValue = kept;
        break;
      }
      case pckCheckBox:
        // Any factory value above 0.5 counts as checked.
        w.Adapter->SetChecked(p->FFactory > 0.5f);
        break;
      default:
        continue;
    }
    // Each reset control raises the event it would raise after a user edit, so the change is
    // handled the same way.
    if (w.Adapter->Kind() == pckCheckBox) UIControlChange(w.Adapter);
    else UIEditExit(w.Adapter);
  }
}

// Without a handler there is nothing to check, so the page passes; an empty message from the rules
// means every rule holds.
bool TFrameRDC210GroupedPage::CheckOrderRules() {
  TParameterHandler* h = Handler();
  if (!h) return true;
  const QString msg = rdc210::CheckOrderRules(
      rdc210::OrderRules(FPageName), *h->Params(), [this](int row) { return RowShown(row); },
      [this](int row) {
        const TRowWidgets w = FRows.value(row);
        if (w.Caption) return w.Caption->text();
        const TModbusParameter* p = Param(row);
        return p ? rdc210::RowCaption(*p) : QString();
      });
  if (msg.isEmpty()) return true;
  ShowMessageDlg(msg, QMessageBox::Warning);
  return false;
}

// Widest caption, 10 px gap, the control, 6 px gap and a unit of at least 30 px: caption 120 and
// unit 20 give 120+10+150+6+30 = 316.
int TFrameRDC210GroupedPage::SequenceColumnWidth(const std::vector<int>& rows) const {
  int caption = 0;
  int unit = 0;
  for (int r : rows) {
    const TRowWidgets w = FRows.value(r);
    if (w.Caption) caption = std::max(caption, w.Caption->sizeHint().width());
    if (w.Unit) unit = std::max(unit, w.Unit->sizeHint().width());
  }
  return caption + 10 + kControlWidth + 6 + std::max(unit, 30);
}

// Sequence rows are placed with fixed geometry in layout coordinates instead of a grid, so hidden
// rows can leave their slots empty.
void TFrameRDC210GroupedPage::PlaceSequenceRows(QGroupBox* box, const std::vector<int>& rows,
                                                const rdc210::TSequenceLayout& layout, QWidget* resetButton) {
  constexpr int kLeft = 12;
  constexpr int kColumnGap = 24;
  const int colWidth = SequenceColumnWidth(rows);
  int caption = 0;
  for (int r : rows)
    if (const TRowWidgets w = FRows.value(r); w.Caption) caption = std::max(caption, w.Caption->sizeHint().width());
  // The pitch is in design pixels; a taller font stretches it so that rows never overlap.
  const int lineHeight = std::max(22, FRows.isEmpty() ? 22 : FRows.begin()->Control->sizeHint().height());
  const double scale = std::max(1.0, (lineHeight + 3) / double(rdc210::TSequenceLayout::kRowPitch));
  // Converts a design Y to pixels: with scale 1.0, design Y 30 goes to 30 + 4 = 34.
  auto y = [&](int designY) { return int(std::lround(designY * scale)) + 4; };
  bool twoColumns = false;
  // Rows and slots are matched by index; entries beyond the shorter list are ignored.
  for (size_t i = 0; i < rows.size() && i < layout.Slots.size(); ++i) {
    const auto& slot = layout.Slots[i];
    const TRowWidgets w = FRows.value(rows[i]);
    SetRowHidden(rows[i], !slot.Visible);
    if (!slot.Visible || !w.Control) continue;
    if (slot.Column == 1) twoColumns = true;
    // Column 1 starts one column width plus a 24 px gap to the right of column 0.
    const int x = kLeft + slot.Column * (colWidth + kColumnGap);
    const int top = y(slot.Y);
    const int h = w.Control->sizeHint().height();
    if (w.Caption) w.Caption->setGeometry(x, top, caption, h);
    w.Control->setGeometry(x + caption + 10, top, std::max(kControlWidth, w.Control->sizeHint().width()), h);
    // The unit gets what is left of the column after caption, control and the 16 px of gaps.
    if (w.Unit) w.Unit->setGeometry(x + caption + 10 + kControlWidth + 6, top, colWidth - caption - kControlWidth - 16, h);
  }
  if (resetButton) {
    resetButton->adjustSize();
    resetButton->move(kLeft, y(layout.ResetButtonY));
  }
  // Column width 316 gives 24+316 = 340 for one column and 24+632+24 = 680 for two.
  const int width = kLeft * 2 + colWidth * (twoColumns ? 2 : 1) + (twoColumns ? kColumnGap : 0);
  // The minimum and maximum heights are equal, which fixes the group's height at the layout's
  // value.
  box->setMinimumSize(width, y(layout.GroupHeight));
  box->setMaximumWidth(width);
  box->setMaximumHeight(y(layout.GroupHeight));
  box->setVisible(layout.GroupVisible);
}

// The default places all groups of a tab in one column, with a stretch at the bottom.
void TFrameRDC210GroupedPage::PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) {
  (void)tab;
  auto* lay = new QVBoxLayout(container);
  for (QGroupBox* b : boxes) lay->addWidget(b);
  lay->addStretch(1);
}

void TFrameRDC210GroupedPage::SetupControls() {
  // Runs only once: after the first run FGroups is not empty.
  if (!FGroups.isEmpty()) return;
  const std::vector<rdc210::TPageGroup> groups = rdc210::PageGroups(FPageName);
  const QStringList tabs = rdc210::PageTabs(FPageName);
  // A page whose tab list is empty or holds one empty name has no tab control; its groups go
  // straight into Content under the key "".
  const bool withTabs = !(tabs.size() == 1 && tabs.front().isEmpty()) && !tabs.isEmpty();
  if (withTabs) {
    auto* lay = new QVBoxLayout(Content());
    lay->setContentsMargins(0, 0, 0, 0);
    FTabs = new TPageControl(Content());
    FTabs->setObjectName(QStringLiteral("PageControl"));
    lay->addWidget(FTabs);
    for (const QString& t : tabs) {
      auto* scroll = new QScrollArea(FTabs);
      scroll->setObjectName(QStringLiteral("SB") + ObjectKey(t));
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      auto* inner = new QWidget;
      inner->setObjectName(QStringLiteral("Tab") + ObjectKey(t));
      scroll->setWidget(inner);
      FTabs->addTab(scroll, TrQ(t.toUtf8().constData()));
      FTabPages.insert(t, inner);
    }
  } else {
    FTabPages.insert(QString(), Content());
  }
  QHash<QString, QList<QGroupBox*>> boxes;
  for (const rdc210::TPageGroup& g : groups) {
    // A group whose tab is not in the tab list falls back to Content.
    QWidget* parent = FTabPages.value(g.Tab, Content());
    auto* box = new QGroupBox(TrQ(g.Caption.toUtf8().constData()), parent);
    box->setObjectName(QStringLiteral("Grp") + ObjectKey(g.Tab) + ObjectKey(g.Caption));
    // Manual groups get no grid, and their rows are left for the subclass to place.
    const bool manual = IsManualGroup(g);
    QGridLayout* grid = nullptr;
    if (!manual) {
      grid = new QGridLayout(box);
      grid->setHorizontalSpacing(10);
      grid->setVerticalSpacing(4);
      grid->setColumnStretch(3, 1);
    }
    for (const int& row : g.Bound) {
      TRowWidgets w = CreateRow(row, box);
      if (!w.Control) continue;
      // The adapter is wired before OnChange is wrapped below, so the wrapper is around the wired
      // handler.
      WireControl(w.Adapter);
      if (const TModbusParameter* p = Param(row); p && rdc210::IsTemperatureUnitRow(*p) && w.Adapter->OnChange) {
        // The program shows temperatures in the chosen unit before the change is reported,
        // so that everything the report refreshes already uses it.
        auto report = w.Adapter->OnChange;
        w.Adapter->OnChange = [this, report](IParameterControl* c) {
          SetTemperatureUnit(rdc210::CelsiusForPosition(c->ItemIndex()));
          RefreshUnitLabels();
          report(c);
        };
      }
      FRows.insert(row, w);
      FRowOrder << row;
      if (grid) {
        // A long group reads better in two halves side by side than as one tall column.
        const int n = int(g.Bound.size());
        const int half = n > kLongGroup ? (n + 1) / 2 : n;
        // The index comes from the element's address, which works because row is a reference into
        // g.Bound's contiguous storage.
        const int i = int(&row - g.Bound.data());
        if (i < half) AddLine(grid, w, i, 0);
        else AddLine(grid, w, i - half, 4);
        // With two halves, column 3 becomes a fixed 24 px gap and column 7 takes the spare width.
        if (half < n) {
          grid->setColumnMinimumWidth(3, 24);
          grid->setColumnStretch(3, 0);
          grid->setColumnStretch(7, 1);
        }
      }
      // Caption and unit are registered together with the control for the same row.
      TParameterControls others;
      if (w.Caption) others.push_back(new TCompanionControl(w.Caption));
      if (w.Unit) others.push_back(new TCompanionControl(w.Unit));
      AddParamControl(row, {w.Adapter}, others);
    }
    // Runs after the rows, so anything the subclass adds goes below them in the grid.
    FinishGroup(g, box, grid);
    FGroups << qMakePair(g.Tab, box);
    boxes[g.Tab] << box;
  }
  // Placing happens after every group exists, so each tab receives its complete list of boxes.
  for (auto it = FTabPages.begin(); it != FTabPages.end(); ++it) PlaceGroups(it.key(), it.value(), boxes.value(it.key()));
  // One caption column for the whole page, so that inputs line up from group to group.
  int captionWidth = 0;
  for (const auto& g : FGroups)
    if (auto* grid = qobject_cast<QGridLayout*>(g.second->layout()))
      for (int r = 0; r < grid->rowCount() * 2; ++r) {
        QLayoutItem* item = grid->itemAtPosition(r / 2, r % 2 * 4);
        int row, col, rowSpan, colSpan;
        if (!item || !qobject_cast<QLabel*>(item->widget())) continue;
        grid->getItemPosition(grid->indexOf(item->widget()), &row, &col, &rowSpan, &colSpan);
        // Labels that span several columns, such as a connection note, are left out of the width.
        if (colSpan == 1) captionWidth = std::max(captionWidth, item->widget()->sizeHint().width());
      }
  for (const auto& g : FGroups)
    if (auto* grid = qobject_cast<QGridLayout*>(g.second->layout())) {
      grid->setColumnMinimumWidth(0, captionWidth);
      // Column 4 gets the width only in grids that have a second half.
      if (grid->columnCount() > 4) grid->setColumnMinimumWidth(4, captionWidth);
    }
  AfterSetup();
}

void TFrameRDC210GroupedPage::showEvent(QShowEvent* event) {
  // A unit change made while the page was hidden shows in its labels the next time the page is
  // shown.
  RefreshUnitLabels();
  TFrameRDC210Page::showEvent(event);
}

void TFrameRDC210GroupedPage::RefreshTemperatureUnit() { RefreshUnitLabels(); }

// Only unit label texts change here; numerical inputs convert through their own unit controller.
void TFrameRDC210GroupedPage::RefreshUnitLabels() {
  for (auto it = FRows.begin(); it != FRows.end(); ++it)
    if (it->Unit)
      if (const TModbusParameter* p = Param(it.key())) it->Unit->setText(RowUnitText(*p));
}

}  // namespace kv
