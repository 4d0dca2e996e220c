// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_evaporator_control.h"

#include <QComboBox>
#include <QGridLayout>
#include <QVBoxLayout>

#include "devices/device_properties.h"
#include "devices/rdc210/rdc210_labels.h"
#include "model/translate_qt.h"
#include "screens/rdc210/pages/rdc210_refrigerant_selector.h"
#include "screens/rdc210/valve/refrigerant_info_dlg.h"
#include "base/ini_file.h"
#include "widgets/page_control.h"
#include "widgets/undock_dlg.h"

namespace kv {

namespace {
// Captions that must match the page table: the TrimFeed group is looked up on the Parameters tab.
const QString kTrimFeedTab = QStringLiteral("TrimFeed Advanced");
const QString kTrimFeedGroup = QStringLiteral("TrimFeed parameters:");
const QString kParamsTab = QStringLiteral("Parameters");
}  // namespace

// The undock list belongs to the page, so the destructor can dock every window back first.
TFrameEvaporatorControl::TFrameEvaporatorControl(QWidget* parent)
    : TFrameRDC210GroupedPage(QStringLiteral("Evaporator control"), parent),
      FUndockList(std::make_unique<TUndockDlgList>()) {}

namespace {
// Keys are the box's object name plus a suffix, such as "SBParams_UndockW", all in one INI
// section.
const char* const kUndockSection = "EvapCtrlFrame";
std::string UndockKey(const QWidget* box, const char* suffix) { return (box->objectName() + suffix).toStdString(); }
}  // namespace

// Docks everything back before reading sizes, then writes each tab's width and height and flushes
// with UpdateFile; without a settings file or tabs, nothing is saved.
TFrameEvaporatorControl::~TFrameEvaporatorControl() {
  FUndockList->DockAll();
  if (FSettingsFile.isEmpty() || !Tabs()) return;
  TIniFile ini(FSettingsFile.toStdString());
  for (int i = 0; i < Tabs()->count(); ++i) {
    const QWidget* box = Tabs()->widget(i);
    const QSize size = UndockSize(box);
    ini.WriteInteger(kUndockSection, UndockKey(box, "_UndockW"), size.width());
    ini.WriteInteger(kUndockSection, UndockKey(box, "_UndockH"), size.height());
  }
  ini.UpdateFile();
}

// Missing keys read as kUndockSizeUnset. The keys use the scroll boxes' object names, so the names
// given in AfterSetup must already be in place.
void TFrameEvaporatorControl::SetSettingsFile(const QString& fileName) {
  FSettingsFile = fileName;
  if (fileName.isEmpty() || !Tabs()) return;
  const TIniFile ini(fileName.toStdString());
  for (int i = 0; i < Tabs()->count(); ++i) {
    QWidget* box = Tabs()->widget(i);
    SetUndockSize(box, QSize(ini.ReadInteger(kUndockSection, UndockKey(box, "_UndockW"), kUndockSizeUnset),
                             ini.ReadInteger(kUndockSection, UndockKey(box, "_UndockH"), kUndockSizeUnset)));
  }
}

// Toggles the current tab between docked and undocked, passing the tab's text along.
void TFrameEvaporatorControl::UndockCurrentTab() {
  QTabWidget* tabs = Tabs();
  if (!tabs || !tabs->currentWidget()) return;
  ToggleUndock(*FUndockList, tabs->currentWidget(), tabs->tabText(tabs->currentIndex()));
}

// A new device brings a new handler: the refrigerant selector is rebound to it and the TrimFeed
// visibility is applied again.
void TFrameEvaporatorControl::SetDeviceProperties(TDeviceProperties* properties) {
  TFrameRDC210GroupedPage::SetDeviceProperties(properties);
  if (FRefrigerant) FRefrigerant->Bind(Handler());
  ApplyFamily();
}

void TFrameEvaporatorControl::FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) {
  // Only a group that keeps row R20 gets the refrigerant selector; it goes on two new rows at the
  // bottom of that group's grid.
  if (!grid || std::find(group.Kept.begin(), group.Kept.end(), rdc210::R20) == group.Kept.end()) return;
  auto* lbl = new QLabel(TrQ("Refrigerant:"), box);
  lbl->setObjectName(QStringLiteral("LblRefrigerant"));
  auto* cmb = new QComboBox(box);
  cmb->setObjectName(QStringLiteral("CmbRefrigerant"));
  cmb->setMinimumWidth(150);
  lbl->setBuddy(cmb);
  FBtnInfo = new QPushButton(TrQ("Refrigerant &info..."), box);
  FBtnInfo->setObjectName(QStringLiteral("BtnRefrigerantInfo"));
  const int line = grid->rowCount();
  grid->addWidget(lbl, line, 0);
  grid->addWidget(cmb, line, 1, 1, 2, Qt::AlignLeft);
  grid->addWidget(FBtnInfo, line + 1, 1, 1, 2, Qt::AlignLeft);
  FRefrigerant = new TRefrigerantSelector(this, cmb);
  FRefrigerant->OnChanged = [this] { UpdateRefrigerant(); };
  connect(FBtnInfo, &QPushButton::clicked, this, [this] {
    // Info opens only for a chosen refrigerant that has basic data.
    if (const TKelvantoRefrigerant* r = FRefrigerant->Chosen(); r && r->HasBasicData())
      ShowRefrigerantInfo(this, r->RNumber());
  });
}

// Each box goes to the column with fewer layout items so far, ties going left. For boxes of 6, 4
// and 3 items: 6 goes left, 4 right, and then 3 right because 4 < 6.
void TFrameEvaporatorControl::PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) {
  (void)tab;
  // Two columns: the groups alternate so that both columns fill evenly.
  auto* grid = new QGridLayout(container);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  int leftRows = 0;
  int rightRows = 0;
  for (QGroupBox* b : boxes) {
    // A box without a layout counts as one item.
    const int n = b->layout() ? b->layout()->count() : 1;
    if (leftRows <= rightRows) {
      left->addWidget(b);
      leftRows += n;
    } else {
      right->addWidget(b);
      rightRows += n;
    }
  }
  left->addStretch(1);
  right->addStretch(1);
  grid->addLayout(left, 0, 0);
  grid->addLayout(right, 0, 1);
  grid->setColumnStretch(2, 1);
}

// Connects the undock hook, names the first three tab pages (their undock sizes and the TrimFeed
// lookup use these names), rebinds the refrigerant and applies the device family.
void TFrameEvaporatorControl::AfterSetup() {
  // The scroll boxes keep the names their undock sizes are stored under.
  if (auto* pages = qobject_cast<TPageControl*>(Tabs()))
    pages->OnUndockCurrentTab = [this](TPageControl*) { UndockCurrentTab(); };
  if (QTabWidget* tabs = Tabs()) {
    static const char* names[] = {"SBParams", "SBAdvancedParams", "SBTrimFeedAdvanced"};
    for (int i = 0; i < tabs->count() && i < 3; ++i) tabs->widget(i)->setObjectName(QLatin1String(names[i]));
  }
  if (FRefrigerant) FRefrigerant->Bind(Handler());
  ApplyFamily();
}

// The same rule as the alarm page: TrimFeed shows only for an RDC260, and not at all without
// device properties.
void TFrameEvaporatorControl::ApplyFamily() {
  TDeviceProperties* d = DeviceProperties();
  ShowTrimFeed(d && d->FDeviceType == dtRDC260);
}

// The TrimFeed tab is found by its object name, so it can be hidden only after AfterSetup has
// named it.
void TFrameEvaporatorControl::ShowTrimFeed(bool show) {
  if (QGroupBox* g = Group(kTrimFeedGroup, kParamsTab)) g->setVisible(show);
  if (QTabWidget* tabs = Tabs())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->objectName() == QLatin1String("SBTrimFeedAdvanced")) tabs->setTabVisible(i, show);
}

// FBtnInfo is created together with FRefrigerant, so the selector check covers both. The button is
// enabled only while the combo is enabled and the choice has basic data.
void TFrameEvaporatorControl::UpdateRefrigerant() {
  if (!FRefrigerant) return;
  FRefrigerant->Update();
  const TKelvantoRefrigerant* r = FRefrigerant->Chosen();
  FBtnInfo->setEnabled(FRefrigerant->Combo()->isEnabled() && r && r->HasBasicData());
}

// The order rules come first; then a page that has a refrigerant selector refuses an undefined
// refrigerant with a warning.
bool TFrameEvaporatorControl::ValidInputs() {
  if (!CheckOrderRules()) return false;
  if (FRefrigerant && !FRefrigerant->Defined()) {
    ShowMessageDlg(TrQ("Refrigerant is not defined"), QMessageBox::Warning);
    return false;
  }
  return true;
}

}  // namespace kv
