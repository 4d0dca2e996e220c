// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/valve/frame_valve_configuration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

#include "devices/rdc210/rdc210_labels.h"
#include "model/process_state.h"
#include "model/translate_qt.h"
#include "widgets/image_picker_combo.h"
#include "widgets/numerical_input.h"
#include "widgets/parameter_control_adapters.h"

// The pictures are compiled into this static library: their resource must be registered
// by hand before the first use.
static void InitValvePicturesResource() { Q_INIT_RESOURCE(valve_pictures); }

namespace kv {

using namespace rdc210;

namespace {

// Size of the piping picture; the pickers stand on its lines.
constexpr int kPanelWidth = 760;
// Fixed size of the valve panel and of the piping picture that fills it; the picker coordinates in
// kPlaces assume exactly this size.
constexpr int kPanelHeight = 500;
// Size of each entry's picture in a picker; the drop-down width in RefreshPickers adds this width
// (48).
constexpr QSize kValvePictureSize(48, 48);

// Where each picker stands on the piping picture: left edge, the line's height, width.
struct TPickerPlace {
  // Y is the vertical centre of the picker, not its top; PlacePickers subtracts half the picker's
  // height from it.
  int X, LineY, Width;
};
// Indexed by TValvePicker, so there must be exactly one entry per picker, in the enumeration's
// order. The line heights 60, 150, 250 and 390 also set where PlacePickers puts the line captions.
constexpr TPickerPlace kPlaces[vpCount] = {
    {36, 250, 170},   // liquid solenoid
    {214, 250, 170},  // expansion valve
    {170, 60, 240},   // wet return / suction
    {150, 150, 170},  // hot gas
    {250, 390, 170},  // defrost drain
    {60, 390, 170},   // drain solenoid
    {150, 455, 170},  // quick drain
};

// A control the page keeps itself: the handler may ask whether it is enabled and shown,
// but never sets its value (the page shows the row when told it changed).
class TPageMaintainedControl : public TWidgetParameterControl {
 public:
  // Adds no behaviour of its own; it exists as a distinct control type that Bind attaches to rows
  // as their manually maintained control.
  TPageMaintainedControl(QWidget* widget, TParameterControlKind kind) : TWidgetParameterControl(widget, kind) {}
};

// Builds a bold line caption with an object name, so it can be found by name.
QLabel* Caption(const QString& text, QWidget* parent, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  // The picture is white in both styles: its captions keep dark text.
  l->setStyleSheet(QStringLiteral("color: #28323c; background: transparent;"));
  return l;
}

}  // namespace

// The resource is registered once, by a function-local static that is initialized on the first
// call. A missing or invalid SVG gives a null pixmap, which callers show as an empty label. An
// empty size uses the SVG's default size. The background is transparent, so the picture can lie on
// the piping image.
QPixmap TFrameValveConfiguration::ValvePicture(const QString& name, QSize size) {
  static const bool registered = (InitValvePicturesResource(), true);
  (void)registered;
  QSvgRenderer renderer(QStringLiteral(":/valves/%1.svg").arg(name));
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) size = renderer.defaultSize();
  QPixmap pix(size);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  renderer.render(&p);
  return pix;
}

// Only names the page here; widgets are built later by SetupControls.
TFrameValveConfiguration::TFrameValveConfiguration(QWidget* parent) : TFrameRDC210Page(parent) {
  setObjectName(QStringLiteral("FrameValveConfiguration"));
}

TFrameValveConfiguration::~TFrameValveConfiguration() {
  // The rows must not keep pointing at the page's stand-ins once it is gone.
  if (DeviceProperties() && DeviceProperties()->IsSetUp()) {
    for (int label : {R20, R04, D2B, D08}) {
      if (TModbusParameter* p = DeviceProperties()->ParamHandler()->Param(label)) {
        if (std::find(FMaintained.begin(), FMaintained.end(), p->FManualMaintainedControl) != FMaintained.end()) {
          p->FManualMaintainedControl = nullptr;
          p->FDoManMaintControlChange = nullptr;
        }
      }
    }
  }
}

// Builds the left column of option groups and the right valve panel in a splitter, connects the
// handlers, and then binds to the current device if there is one.
void TFrameValveConfiguration::SetupControls() {
  // A second call does nothing, because the content already has a layout.
  if (Content()->layout()) return;
  auto* main = new QHBoxLayout(Content());
  main->setContentsMargins(8, 8, 8, 8);
  main->setSpacing(12);

  auto* splitter = new QSplitter(Qt::Horizontal, Content());
  splitter->setObjectName(QStringLiteral("Splitter"));
  splitter->setChildrenCollapsible(false);
  auto* left = new QWidget(splitter);
  left->setObjectName(QStringLiteral("PanelLeft"));
  // The left column is kept between 300 and 520 pixels wide, and collapsing of the splitter's
  // children is switched off, so neither panel can vanish.
  left->setMinimumWidth(300);
  left->setMaximumWidth(520);
  auto* col = new QVBoxLayout(left);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(5);

  auto* gbMode = new QGroupBox(TrQ("Evaporator &control mode:"), left);
  gbMode->setObjectName(QStringLiteral("GBEvapMode"));
  auto* modeLay = new QVBoxLayout(gbMode);
  CmbEvapMode = new QComboBox(gbMode);
  CmbEvapMode->setObjectName(QStringLiteral("CmbEvapMode"));
  CmbEvapMode->setAccessibleName(TrQ("Evaporator control mode:"));
  modeLay->addWidget(CmbEvapMode);
  LblRefrigerant = new QLabel(TrQ("&Refrigerant:"), gbMode);
  LblRefrigerant->setObjectName(QStringLiteral("LblRefrigerant"));
  CmbRefrigerant = new QComboBox(gbMode);
  CmbRefrigerant->setObjectName(QStringLiteral("CmbRefrigerant"));
  CmbRefrigerant->setMaxVisibleItems(20);
  LblRefrigerant->setBuddy(CmbRefrigerant);
  // Shown by Refresh only when the chosen refrigerant is the user type; its text changes once the
  // splitter has been moved.
  LblUserRefrigerant = new QLabel(TrQ("Go to \"Quick setup\" page to define user refrigerant"), gbMode);
  LblUserRefrigerant->setObjectName(QStringLiteral("LblUserRefrigerant"));
  LblUserRefrigerant->setWordWrap(true);
  modeLay->addWidget(LblRefrigerant);
  modeLay->addWidget(CmbRefrigerant);
  modeLay->addWidget(LblUserRefrigerant);
  col->addWidget(gbMode);

  GBEvapPressure = new QGroupBox(TrQ("Evaporation pressure control:"), left);
  GBEvapPressure->setObjectName(QStringLiteral("GBEvapPressure"));
  auto* epLay = new QVBoxLayout(GBEvapPressure);
  ChkEvapPressure = new QCheckBox(TrQ("E&vaporation pressure control"), GBEvapPressure);
  ChkEvapPressure->setObjectName(QStringLiteral("ChkEvapPressure"));
  LblEvapPressureBy = new QLabel(TrQ("Evaporation pressure controlled &by:"), GBEvapPressure);
  LblEvapPressureBy->setObjectName(QStringLiteral("LblEvapPressureBy"));
  CmbEvapPressureBy = new QComboBox(GBEvapPressure);
  CmbEvapPressureBy->setObjectName(QStringLiteral("CmbEvapPressureBy"));
  // The item order has to match the index that FModel->EvapPressureBy and SetEvapPressureBy use: 0
  // for room temperature, 1 for evaporation pressure.
  CmbEvapPressureBy->addItems({TrQ("Room temperature"), TrQ("Evaporation pressure")});
  LblEvapPressureBy->setBuddy(CmbEvapPressureBy);
  epLay->addWidget(ChkEvapPressure);
  epLay->addWidget(LblEvapPressureBy);
  epLay->addWidget(CmbEvapPressureBy);
  col->addWidget(GBEvapPressure);

  GBThermostat = new QGroupBox(TrQ("&Thermostat control mode:"), left);
  GBThermostat->setObjectName(QStringLiteral("GBThermostat"));
  auto* thLay = new QVBoxLayout(GBThermostat);
  CmbThermostat = new QComboBox(GBThermostat);
  CmbThermostat->setObjectName(QStringLiteral("CmbThermostat"));
  CmbThermostat->setAccessibleName(TrQ("Thermostat control mode:"));
  thLay->addWidget(CmbThermostat);
  col->addWidget(GBThermostat);

  GBDefrost = new QGroupBox(TrQ("Defrost &method:"), left);
  GBDefrost->setObjectName(QStringLiteral("GBDefrost"));
  auto* dfLay = new QVBoxLayout(GBDefrost);
  CmbDefrost = new QComboBox(GBDefrost);
  CmbDefrost->setObjectName(QStringLiteral("CmbDefrost"));
  CmbDefrost->setAccessibleName(TrQ("Defrost method:"));
  // The index order is the defrost kind that FModel->DefrostKind returns and SetDefrostKind takes.
  CmbDefrost->addItems({TrQ("No defrost"), TrQ("Hot gas defrost"), TrQ("Electrical or water defrost")});
  ChkDripTray = new QCheckBox(TrQ("Separate &drip tray line"), GBDefrost);
  ChkDripTray->setObjectName(QStringLiteral("ChkDripTray"));
  dfLay->addWidget(CmbDefrost);
  dfLay->addWidget(ChkDripTray);
  col->addWidget(GBDefrost);

  GBDefrostStatus = new QGroupBox(TrQ("Defrost status:"), left);
  GBDefrostStatus->setObjectName(QStringLiteral("GBDefrostStatus"));
  auto* dsLay = new QVBoxLayout(GBDefrostStatus);
  ChkDefrostStatus = new QCheckBox(TrQ("Defrost &status (on/off) on a DO"), GBDefrostStatus);
  ChkDefrostStatus->setObjectName(QStringLiteral("ChkDefrostStatus"));
  auto* dsNote = new QLabel(TrQ("Can for example be used to control SERVA+HILVA in discharge line to raise discharge "
                                "pressure during hot gas defrost"),
                            GBDefrostStatus);
  dsNote->setObjectName(QStringLiteral("LblDefrostStatusNote"));
  dsNote->setWordWrap(true);
  dsLay->addWidget(ChkDefrostStatus);
  dsLay->addWidget(dsNote);
  col->addWidget(GBDefrostStatus);

  GBReheat = new QGroupBox(TrQ("Reheat function:"), left);
  GBReheat->setObjectName(QStringLiteral("GBReheat"));
  auto* rhLay = new QGridLayout(GBReheat);
  ChkReheat = new QCheckBox(TrQ("Enable Re&heat function"), GBReheat);
  ChkReheat->setObjectName(QStringLiteral("ChkReheat"));
  auto* lblSetpoint = new QLabel(TrQ("Setpoint relative h&umidity:"), GBReheat);
  lblSetpoint->setObjectName(QStringLiteral("LblReheatSetpoint"));
  InpReheatSetpoint = new TNumericalInput(GBReheat);
  InpReheatSetpoint->setObjectName(QStringLiteral("InpReheatSetpoint"));
  InpReheatSetpoint->setFixedWidth(70);
  lblSetpoint->setBuddy(InpReheatSetpoint);
  auto* lblPercent = new QLabel(TrQ("%"), GBReheat);
  lblPercent->setObjectName(QStringLiteral("LblReheatUnit"));
  ImgReheat = new QLabel(GBReheat);
  ImgReheat->setObjectName(QStringLiteral("ImgReheat"));
  ImgReheat->setPixmap(ValvePicture(QStringLiteral("reheat")));
  rhLay->addWidget(ChkReheat, 0, 0, 1, 3);
  rhLay->addWidget(lblSetpoint, 1, 0);
  rhLay->addWidget(InpReheatSetpoint, 1, 1);
  rhLay->addWidget(lblPercent, 1, 2);
  rhLay->addWidget(ImgReheat, 2, 0, 1, 3, Qt::AlignLeft);
  rhLay->setColumnStretch(0, 1);
  col->addWidget(GBReheat);
  col->addStretch(1);

  // Only the reheat rows are bound the ordinary way.
  auto* reheat = new TCheckBoxControl(ChkReheat);
  // WireControl runs before AddParamControl for each adapter; RH1 gets its caption and percent
  // label as companion controls.
  WireControl(reheat);
  AddParamControl(RH0, {reheat}, {});
  auto* setpoint = new TNumericInputControl(InpReheatSetpoint);
  WireControl(setpoint);
  AddParamControl(RH1, {setpoint}, {new TCompanionControl(lblSetpoint), new TCompanionControl(lblPercent)});
  // Toggling reheat reruns UpdateUIVisibility, so the reheat picture follows the check box.
  connect(ChkReheat, &QCheckBox::toggled, this, [this] { UpdateUIVisibility(); });

  auto* right = new QWidget(splitter);
  right->setObjectName(QStringLiteral("PanelRight"));
  auto* rightLay = new QVBoxLayout(right);
  rightLay->setContentsMargins(6, 0, 0, 0);
  FValvePanel = new QWidget(right);
  FValvePanel->setObjectName(QStringLiteral("PanelValves"));
  // The panel has a fixed size because the pickers and captions sit at absolute positions on the
  // picture; the piping label fills it from 0,0.
  FValvePanel->setFixedSize(kPanelWidth, kPanelHeight);
  ImgPiping = new QLabel(FValvePanel);
  ImgPiping->setObjectName(QStringLiteral("ImgPiping"));
  ImgPiping->setGeometry(0, 0, kPanelWidth, kPanelHeight);
  LblReturnLine = Caption(QString(), FValvePanel, "LblReturnLine");
  LblHotGasLine = Caption(TrQ("Hot gas defrost line"), FValvePanel, "LblHotGasLine");
  LblLiquidLine = Caption(QString(), FValvePanel, "LblLiquidLine");
  LblDrainLine = Caption(TrQ("Defrost drain line"), FValvePanel, "LblDrainLine");
  LblElectricalDefrost = Caption(TrQ("Electrical or water defrost") + QLatin1Char('\n') + TrQ("1DO"), FValvePanel,
                                 "LblElectricalDefrost");
  LblElectricalDefrost->setAlignment(Qt::AlignCenter);
  // The names are in TValvePicker order, one per picker.
  static const char* kPickerNames[vpCount] = {"PickerLiquidSolenoid", "PickerExpansionValve", "PickerWetReturn",
                                              "PickerHotGas",         "PickerDefrostDrain",   "PickerDrainSolenoid",
                                              "PickerQuickDrain"};
  for (int i = 0; i < vpCount; ++i) {
    auto* picker = new TImagePickerCombo(FValvePanel);
    picker->setObjectName(QLatin1String(kPickerNames[i]));
    picker->SetPictureSize(kValvePictureSize);
    FPickers[size_t(i)] = picker;
    // The picker's index is captured by value, so each lambda reports its own TValvePicker to
    // PickerSelected.
    connect(picker, qOverload<int>(&QComboBox::activated), this,
            [this, i](int index) { PickerSelected(TValvePicker(i), index); });
  }
  // Pickers are placed after they have been created, because their height comes from sizeHint.
  PlacePickers();

  rightLay->addWidget(FValvePanel, 0, Qt::AlignLeft | Qt::AlignTop);
  rightLay->addStretch(1);
  splitter->addWidget(left);
  splitter->addWidget(right);
  // Extra width goes to the right panel. The initial sizes are 330 for the left panel and 766 for
  // the right, which is the panel width of 760 plus the right layout's left margin of 6.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({330, kPanelWidth + 6});
  main->addWidget(splitter);
  // Once the user has moved the splitter, the note points at the detail page instead.
  connect(splitter, &QSplitter::splitterMoved, this, [this] {
    LblUserRefrigerant->setText(TrQ("Go to \"Details|Evaporator control\" page to define user refrigerant"));
  });

  // Handlers connect to activated rather than to currentIndexChanged, so only user choices reach
  // the model; Refresh can set indexes without recursing.
  connect(CmbEvapMode, qOverload<int>(&QComboBox::activated), this, &TFrameValveConfiguration::ModeSelected);
  connect(CmbRefrigerant, qOverload<int>(&QComboBox::activated), this, &TFrameValveConfiguration::RefrigerantSelected);
  connect(ChkEvapPressure, &QCheckBox::clicked, this, &TFrameValveConfiguration::EvapPressureClicked);
  connect(CmbEvapPressureBy, qOverload<int>(&QComboBox::activated), this,
          &TFrameValveConfiguration::EvapPressureBySelected);
  connect(CmbThermostat, qOverload<int>(&QComboBox::activated), this, &TFrameValveConfiguration::ThermostatSelected);
  connect(CmbDefrost, qOverload<int>(&QComboBox::activated), this, &TFrameValveConfiguration::DefrostSelected);
  connect(ChkDripTray, &QCheckBox::clicked, this, &TFrameValveConfiguration::DripTrayClicked);
  connect(ChkDefrostStatus, &QCheckBox::clicked, this, &TFrameValveConfiguration::DefrostStatusClicked);

  // Natural keyboard order: the left column top to bottom, then the valves along the lines.
  QWidget* order[] = {CmbEvapMode,     CmbRefrigerant, ChkEvapPressure,       CmbEvapPressureBy,
                      CmbThermostat,   CmbDefrost,     ChkDripTray,           ChkDefrostStatus,
                      ChkReheat,       InpReheatSetpoint, FPickers[vpWetReturn], FPickers[vpHotGas],
                      FPickers[vpLiquidSolenoid], FPickers[vpExpansionValve], FPickers[vpDrainSolenoid],
                      FPickers[vpDefrostDrain],   FPickers[vpQuickDrain]};
  // Chains each widget to the next one, from the mode combo down to the quick drain picker.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // With a device, Bind builds the model and refreshes the page; without one, Refresh shows only
  // the "None" mode.
  if (DeviceProperties()) Bind();
  else Refresh();
}

// Centres each picker vertically on its line. For example, a picker 30 pixels high on the liquid
// line at 250 gets its top at 235.
void TFrameValveConfiguration::PlacePickers() {
  for (int i = 0; i < vpCount; ++i) {
    TImagePickerCombo* picker = FPickers[size_t(i)];
    const int h = picker->sizeHint().height();
    picker->setGeometry(kPlaces[i].X, kPlaces[i].LineY - h / 2, kPlaces[i].Width, h);
  }
  // Each line caption sits 40 pixels above its line, for example the return line caption at y 20
  // above the line at 60.
  LblReturnLine->move(16, 60 - 40);
  LblHotGasLine->move(16, 150 - 40);
  LblLiquidLine->move(16, 250 - 40);
  LblDrainLine->move(16, 390 - 40);
  for (QLabel* l : {LblReturnLine, LblHotGasLine, LblLiquidLine, LblDrainLine}) l->adjustSize();
  LblElectricalDefrost->adjustSize();
  // Centres the electrical defrost caption horizontally on x 535, with its top at 325; adjustSize
  // has to run first so that width() is final.
  LblElectricalDefrost->move(535 - LblElectricalDefrost->width() / 2, 325);
}

// Before SetupControls (CmbEvapMode still null) the properties are only stored, because
// SetupControls calls Bind itself. While updates are held, the bind is postponed and
// HoldUIUpdates(false) runs it.
void TFrameValveConfiguration::SetDeviceProperties(TDeviceProperties* properties) {
  TFrameRDC210Page::SetDeviceProperties(properties);
  if (!CmbEvapMode) return;  // SetupControls binds
  if (FHoldUIUpdates) {
    FPendingBind = true;
    return;
  }
  Bind();
}

void TFrameValveConfiguration::HoldUIUpdates(bool hold) {
  FHoldUIUpdates = hold;
  // Releasing the hold runs a postponed bind only when one is pending and the controls exist.
  if (!hold && FPendingBind && CmbEvapMode) Bind();
}

void TFrameValveConfiguration::Bind() {
  FPendingBind = false;
  TDeviceProperties* dev = DeviceProperties();
  // With no device or one that is not set up, the model is dropped and Refresh shows the empty
  // state.
  if (!dev || !dev->IsSetUp()) {
    FModel.reset();
    Refresh();
    return;
  }
  FModel = std::make_unique<TValveConfiguration>(dev->Params(), dev->FDeviceType);
  TParameterHandler* handler = dev->ParamHandler();

  // The rows this page shows in its own controls: the handler reaches them through
  // stand-ins, and a change made elsewhere (Quick setup's refrigerant, the Details pages)
  // comes back here.
  if (FMaintained.empty()) {
    FMaintained = {new TPageMaintainedControl(CmbRefrigerant, pckComboBox),
                   new TPageMaintainedControl(CmbEvapPressureBy, pckComboBox),
                   new TPageMaintainedControl(ChkDripTray, pckCheckBox),
                   new TPageMaintainedControl(ChkDefrostStatus, pckCheckBox)};
  }
  // R20 is the refrigerant combo, R04 the pressure-by combo, and D2B and D08 the drip tray and
  // defrost status check boxes. Refresh shows D2B and D08 as checked only for the value 1.
  const int rows[] = {R20, R04, D2B, D08};
  for (size_t i = 0; i < std::size(rows); ++i) {
    TModbusParameter* p = handler->Param(rows[i]);
    FMaintained[i]->SetTag(rows[i]);
    p->FManualMaintainedControl = FMaintained[i];
    // A change to one of these rows made elsewhere refreshes this page. Changes made while
    // FInternalCall is set come from this page's own work and are ignored, which stops a refresh
    // from triggering itself.
    p->FDoManMaintControlChange = [this](TModbusParameter*) {
      if (!FInternalCall) Refresh();
    };
  }

  // The refrigerant list is rebuilt from R20's enumeration for each device, because another device
  // can offer other refrigerants.
  FRefrigerants = std::make_unique<TKelvantoRefrigerantList>();
  QStringList texts;
  handler->Param(R20)->FEnumVals.AddToStrings(texts);
  FRefrigerants->AddDeviceRefrigerants(texts);
  {
    // The combo's signals are blocked while it is cleared and refilled.
    QSignalBlocker block(CmbRefrigerant);
    QStringList names;
    FRefrigerants->FillListWithTotalNames(names);
    CmbRefrigerant->clear();
    CmbRefrigerant->addItems(names);
  }
  // A new device may have other modes, so the mode list is refilled before the values are shown.
  RebuildModes();
  // Clearing the cached entries makes RefreshPickers rebuild every picker for the new device, even
  // when the entries compare equal.
  for (auto& entries : FPickerEntries) entries.clear();
  SetUIValuesFromParams();
}

// Without a model the combo offers only "None". It always leaves index 0 selected, and its signals
// are blocked while it is refilled.
void TFrameValveConfiguration::RebuildModes() {
  QSignalBlocker block(CmbEvapMode);
  CmbEvapMode->clear();
  if (FModel) {
    CmbEvapMode->addItems(FModel->ModeItems());
    CmbEvapMode->setToolTip(FModel->ModeHint());
  } else {
    CmbEvapMode->addItem(TrQ("None"));
  }
  CmbEvapMode->setCurrentIndex(0);
}

// A disconnect changes nothing here; a connect rebuilds the modes.
void TFrameValveConfiguration::ConnectionChanged(bool connected) {
  if (!connected || !CmbEvapMode) return;
  // Another controller may run other software: its modes are offered, and none is shown
  // until its values have been read.
  RebuildModes();
}

// Does nothing until SetupControls has built the widgets.
void TFrameValveConfiguration::SetUIValuesFromParams() {
  if (!CmbEvapMode) return;
  Refresh();
}

// Handlers skip while the page is setting its own widgets, while the base class has UI change
// events switched off, or when no model exists.
bool TFrameValveConfiguration::Ignore() const { return FInternalCall || !UIChangeEventsEnabled() || !FModel; }

// Pushes each changed row's new value through the handler to every main control bound to that row,
// so other pages follow. It then reports one manual change. An empty list reports nothing, and
// rows the handler does not know are skipped.
void TFrameValveConfiguration::RowsChanged(const QList<int>& labels) {
  if (labels.isEmpty() || !DeviceProperties()) return;
  TParameterHandler* handler = DeviceProperties()->ParamHandler();
  for (int label : labels) {
    TModbusParameter* p = handler->Param(label);
    if (!p) continue;
    for (IParameterControl* c : p->FMainControls) handler->SetUIValue(p, c);
  }
  ParamChangedManually();
}

// The pattern shared by the handlers below: the model applies the choice and returns the rows it
// changed, Refresh shows the model, and RowsChanged spreads those rows. OnApplicationSelected is
// raised only when the mode change altered at least one row.
void TFrameValveConfiguration::ModeSelected(int index) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetMode(index);
  Refresh();
  RowsChanged(changed);
  if (!changed.isEmpty() && OnApplicationSelected) OnApplicationSelected();
}

void TFrameValveConfiguration::RefrigerantSelected(int index) {
  if (Ignore() || !FRefrigerants || index < 0 || index >= FRefrigerants->Count()) return;
  TModbusParameter* p = DeviceProperties()->ParamHandler()->Param(R20);
  // The combo is sorted by name, so the list entry gives R20's position in device order.
  const int position = (*FRefrigerants)[index].FDeviceEnumIdx;
  // A position outside R20's enumeration, or the one R20 already has, only refreshes, so the combo
  // returns to R20's value and nothing is reported.
  if (position < 0 || position >= p->FEnumVals.Count() || p->ZeroBasedEnum() == position) {
    Refresh();
    return;
  }
  // R20 is set directly rather than through the model, and Refresh then shows it.
  p->SetZeroBasedEnum(position);
  Refresh();
  RowsChanged({R20});
}

void TFrameValveConfiguration::EvapPressureClicked(bool on) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetEvapPressureControl(on);
  Refresh();
  RowsChanged(changed);
}

void TFrameValveConfiguration::EvapPressureBySelected(int index) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetEvapPressureBy(index);
  Refresh();
  RowsChanged(changed);
}

void TFrameValveConfiguration::ThermostatSelected(int index) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetThermostatIndex(index);
  Refresh();
  RowsChanged(changed);
}

void TFrameValveConfiguration::DefrostSelected(int index) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetDefrostKind(index);
  Refresh();
  RowsChanged(changed);
}

void TFrameValveConfiguration::DripTrayClicked(bool on) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetDripTray(on);
  Refresh();
  RowsChanged(changed);
}

void TFrameValveConfiguration::DefrostStatusClicked(bool on) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetDefrostStatus(on);
  Refresh();
  RowsChanged(changed);
}

// pickers report the index of the entry chosen in their own list; the model maps it to rows for
// that picker.
void TFrameValveConfiguration::PickerSelected(TValvePicker picker, int index) {
  if (Ignore()) return;
  const QList<int> changed = FModel->SetPickerIndex(picker, index);
  Refresh();
  RowsChanged(changed);
}

// Shows the model in every widget while FInternalCall is set, so the handlers and the row
// callbacks ignore what this causes. The previous flag is saved in was, so a nested call restores
// it and only the outermost call reports rows.
void TFrameValveConfiguration::Refresh() {
  if (!CmbEvapMode) return;
  const bool was = FInternalCall;
  FInternalCall = true;
  QList<int> normalized;
  // chosen decides whether the option groups and line captions are shown at all.
  const bool chosen = FModel && FModel->DetailsShown();
  if (FModel) {
    // Normalizing the thermostat may change rows. They are collected here and reported at the end,
    // once the flag has been restored.
    normalized = FModel->NormalizeThermostat();
    // A different item count means the model offers other modes than the combo holds, so the combo
    // is refilled before the index is set.
    if (CmbEvapMode->count() != FModel->ModeItems().size()) RebuildModes();
    CmbEvapMode->setCurrentIndex(FModel->Mode());

    GBEvapPressure->setEnabled(FModel->EvapPressureGroupEnabled());
    ChkEvapPressure->setChecked(FModel->EvapPressureControl());
    LblEvapPressureBy->setEnabled(FModel->EvapPressureByEnabled());
    CmbEvapPressureBy->setEnabled(FModel->EvapPressureByEnabled());
    CmbEvapPressureBy->setCurrentIndex(FModel->EvapPressureBy());

    const QStringList thermostat = FModel->ThermostatItems();
    QStringList shown;
    for (int i = 0; i < CmbThermostat->count(); ++i) shown << CmbThermostat->itemText(i);
    // The thermostat combo is refilled only when its texts differ from the model's, so an
    // unchanged list keeps its entries.
    if (shown != thermostat) {
      CmbThermostat->clear();
      CmbThermostat->addItems(thermostat);
    }
    CmbThermostat->setCurrentIndex(FModel->ThermostatIndex());

    const bool refrigerant = FModel->RefrigerantShown();
    LblRefrigerant->setVisible(refrigerant);
    CmbRefrigerant->setVisible(refrigerant);
    // -1 when no entry matches R20's value; the combo then shows nothing and the user note stays
    // hidden.
    const int r = FRefrigerants ? FRefrigerants->IndexOfDeviceEnum(
                                      DeviceProperties()->ParamHandler()->Param(R20)->ZeroBasedEnum())
                                : -1;
    CmbRefrigerant->setCurrentIndex(r);
    LblUserRefrigerant->setVisible(refrigerant && r >= 0 && (*FRefrigerants)[r].FRefrigType == rtUser);

    CmbDefrost->setCurrentIndex(FModel->DefrostKind());
    ChkDripTray->setEnabled(FModel->DripTrayEnabled());
    // Any value of D2B or D08 other than 1 shows as unchecked.
    ChkDripTray->setChecked(FModel->Params()->IntVal(D2B) == 1);
    ChkDefrostStatus->setEnabled(FModel->DefrostStatusShown());
    ChkDefrostStatus->setChecked(FModel->Params()->IntVal(D08) == 1);
  } else {
    RebuildModes();
    LblRefrigerant->hide();
    CmbRefrigerant->hide();
    LblUserRefrigerant->hide();
  }
  // Without a model, chosen is false and every option group hides; the defrost status and reheat
  // groups also need the model's own flags.
  GBEvapPressure->setVisible(chosen);
  GBThermostat->setVisible(chosen);
  GBDefrost->setVisible(chosen);
  GBDefrostStatus->setVisible(chosen && FModel->DefrostStatusShown());
  GBReheat->setVisible(chosen && FModel->ReheatShown());

  // An empty picture name hides the piping label; otherwise the SVG is rendered at the full panel
  // size of 760 by 500.
  const QString picture = FModel ? FModel->PipingPicture() : QString();
  ImgPiping->setVisible(!picture.isEmpty());
  if (!picture.isEmpty()) ImgPiping->setPixmap(ValvePicture(picture, QSize(kPanelWidth, kPanelHeight)));
  LblReturnLine->setVisible(chosen);
  LblLiquidLine->setVisible(chosen);
  if (chosen) {
    LblReturnLine->setText(FModel->ReturnLineCaption());
    LblLiquidLine->setText(FModel->LiquidLineCaption());
    LblReturnLine->adjustSize();
    LblLiquidLine->adjustSize();
  }
  LblHotGasLine->setVisible(chosen && FModel->HotGasCaptionsShown());
  LblDrainLine->setVisible(chosen && FModel->HotGasCaptionsShown());
  LblElectricalDefrost->setVisible(chosen && FModel->ElectricalCaptionShown());
  RefreshPickers();
  // The flag is restored before UpdateUIVisibility, so the outermost call may still switch off an
  // unused reheat.
  FInternalCall = was;
  UpdateUIVisibility();
  // Only the outermost call reports the rows that normalization changed; a nested call leaves them
  // to its caller.
  if (!was) RowsChanged(normalized);
}

// Hidden pickers are skipped completely: their title, entries and index keep their previous state
// until they are shown again.
void TFrameValveConfiguration::RefreshPickers() {
  for (int i = 0; i < vpCount; ++i) {
    TImagePickerCombo* picker = FPickers[size_t(i)];
    const TValvePickerView view = FModel ? FModel->Picker(TValvePicker(i)) : TValvePickerView{};
    picker->setVisible(view.Visible);
    if (!view.Visible) continue;
    picker->SetTitle(view.Title);
    picker->setAccessibleName(view.Title);
    picker->setToolTip(view.Title);
    // The picker is rebuilt only when the model's entries differ from the cached ones; the index
    // is set on every call.
    if (FPickerEntries[size_t(i)] != view.Entries) {
      QSignalBlocker block(picker);
      picker->clear();
      for (const TValveEntry& e : view.Entries)
        picker->AddPicture(ValvePicture(e.Picture, kValvePictureSize), e.Caption, e.Outputs);
      FPickerEntries[size_t(i)] = view.Entries;
      // Wide enough for the widest entry with its picture; all entries without scrolling.
      const QFontMetrics fm(picker->font());
      int widest = 0;
      for (const TValveEntry& e : view.Entries)
        widest = std::max({widest, fm.horizontalAdvance(e.Caption), fm.horizontalAdvance(e.Outputs)});
      // A list with a single entry gets 20 pixels more.
      const int single = view.Entries.size() == 1 ? 20 : 0;
      // Width = widest text + 48 + 20 + single + 5 + 16. For example, the widest text of 200 with
      // two entries gives 289, and with one entry 309. The height is set to fit every entry.
      picker->SetDropDownSize(widest + kValvePictureSize.width() + 20 + single + 5 + 16,
                              static_cast<int>(view.Entries.size()));
    }
    // Signals are blocked while the model's index is set.
    QSignalBlocker block(picker);
    picker->setCurrentIndex(view.Index);
  }
}

// Switches RH0 off when the reheat check box is disabled but still checked, and pushes that value
// to the row's controls. This is done only with a device and outside an internal refresh. The
// reheat picture then follows the check box.
void TFrameValveConfiguration::UpdateUIVisibility() {
  if (!ChkReheat) return;
  // A reheat that the controller does not use now must not stay switched on unseen.
  if (!ChkReheat->isEnabled() && ChkReheat->isChecked() && DeviceProperties() && !FInternalCall) {
    TParameterHandler* handler = DeviceProperties()->ParamHandler();
    if (TModbusParameter* p = handler->Param(RH0)) {
      p->SetBoolVal(false);
      for (IParameterControl* c : p->FMainControls) handler->SetUIValue(p, c);
    }
  }
  ImgReheat->setVisible(ChkReheat->isChecked());
}

// Without a model the inputs count as valid. Otherwise each validation error is shown in its own
// warning box, and the inputs are valid only when there is none.
bool TFrameValveConfiguration::ValidInputs() {
  if (!FModel) return true;
  const QStringList errors = FModel->ValidationErrors();
  for (const QString& e : errors) ShowMessageDlg(e, QMessageBox::Warning);
  return errors.isEmpty();
}

// False without a model or when the model's mode is vmNone.
bool TFrameValveConfiguration::ModeChosen() const { return FModel && FModel->Mode() != vmNone; }

// Falls back to the content widget before SetupControls has created the panel.
QWidget* TFrameValveConfiguration::ValvePanel() const { return FValvePanel ? FValvePanel : Content(); }

}  // namespace kv
