// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/qva/frame_qva_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "devices/qva/qva_frame_model.h"
#include "devices/qva/qva_labels.h"
#include "devices/qva/qva_properties.h"
#include "model/translate_qt.h"
#include "widgets/ipv4_edit.h"
#include "widgets/numerical_input.h"
#include "widgets/parameter_control_adapters.h"

namespace kv {

using namespace qva;

namespace {
// The RS-485 and Ethernet blocks as the device takes them.
constexpr int kRS485StartRegister = 3100;
// Only one of these starts is used per write: WriteConnectionSettings picks it by which group is
// enabled and passes it with the packed words to OnWriteConnectionParams.
constexpr int kEthernetStartRegister = 3180;
// Compared with the IP mode combo's current index in UpdateIPEnabling; only at this index do the
// address, gateway and subnet edits become editable.
constexpr int kStaticIP = 0;
}  // namespace

// --- shared ---

TFrameQVAPage::TFrameQVAPage(QWidget* parent) : TFrameParameters(parent) {}

// Creates a titled box under Content() and returns it, handing its grid back through `grid` so
// callers can append rows. Column 3 takes all spare width, so caption, input and unit (columns
// 0–2) stay compact and anything put in column 3 sits right after them.
QGroupBox* TFrameQVAPage::AddGroup(QVBoxLayout* lay, const QString& title, QGridLayout*& grid) {
  auto* box = new QGroupBox(title, Content());
  grid = new QGridLayout(box);
  grid->setColumnStretch(3, 1);
  grid->setHorizontalSpacing(8);
  lay->addWidget(box);
  return box;
}

// The caller connects the click; the object name lets the button be found by name.
QPushButton* TFrameQVAPage::MakeButton(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// The strings are joined with newlines and wrapping is off, so each given string is exactly one
// line on screen; the text can be selected with the mouse.
QLabel* TFrameQVAPage::AddNote(QVBoxLayout* lay, const QStringList& lines, const char* name) {
  auto* l = new QLabel(lines.join('\n'), Content());
  l->setObjectName(QLatin1String(name));
  l->setWordWrap(false);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lay->addWidget(l);
  return l;
}

// Null for any label not added through AddRow; buttons registered straight with AddParamControl
// never go into FControls.
TWidgetParameterControl* TFrameQVAPage::ControlOf(int label) const { return FControls.value(label, nullptr); }

// Chooses the editor by parameter type: the three boolean types give a check box carrying its own
// caption, enums a combo box, scaled floats a fixed-point input, every other type a spin box. An
// empty caption falls back to the parameter's description. Returns the editor so callers can keep
// a typed pointer.
QWidget* TFrameQVAPage::AddRow(QGridLayout* grid, int label, const QString& caption) {
  TModbusParameter* p = QVAProperties->Params()->Params(label);
  QWidget* parent = grid->parentWidget();
  const int row = grid->rowCount();
  // The parameter's code ends the object name of every widget in the row, after a prefix such as
  // Chk, Cmb, Inp, Spin, Lbl or Unit.
  const QString code = p->WPXLabel();
  TWidgetParameterControl* control = nullptr;
  QWidget* w = nullptr;
  QLabel* cap = nullptr;
  switch (p->FParamType) {
    case mptBoolTrue:
    case mptBoolYes:
    case mptBoolOn: {
      auto* chk = new QCheckBox(caption.isEmpty() ? p->Description() : caption, parent);
      chk->setObjectName(QStringLiteral("Chk") + code);
      control = new TCheckBoxControl(chk);
      w = chk;
      // Spans the caption, input and unit columns, since a check box shows its own text and gets
      // no caption label.
      grid->addWidget(chk, row, 0, 1, 3);
      break;
    }
    case mptEnum: {
      auto* cmb = new QComboBox(parent);
      cmb->setObjectName(QStringLiteral("Cmb") + code);
      cmb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      control = new TComboBoxControl(cmb);
      w = cmb;
      break;
    }
    // Fixed notation with the parameter's own decimals, so the value shows exactly that many
    // places.
    case mptScaledFloat: {
      auto* inp = new TNumericalInput(parent);
      inp->setObjectName(QStringLiteral("Inp") + code);
      inp->SetNumericType(ntFixed);
      inp->SetDataType(dtDouble);
      inp->SetDecimals(p->FDecimals);
      inp->setFixedWidth(90);
      control = new TNumericInputControl(inp);
      w = inp;
      break;
    }
    default: {
      auto* spin = new QSpinBox(parent);
      spin->setObjectName(QStringLiteral("Spin") + code);
      spin->setMinimumWidth(90);
      control = new TSpinEditControl(spin);
      w = spin;
      break;
    }
  }
  TParameterControls others;
  // Only non-check-box editors get a caption in column 0 and, when the parameter has a display
  // unit, a unit label in column 2; both are registered as companions of the control, not as
  // controls.
  if (!qobject_cast<QCheckBox*>(w)) {
    cap = new QLabel(caption.isEmpty() ? p->Description() + ':' : caption, parent);
    cap->setObjectName(QStringLiteral("Lbl") + code);
    cap->setBuddy(w);
    grid->addWidget(cap, row, 0);
    grid->addWidget(w, row, 1, Qt::AlignLeft);
    others.push_back(new TCompanionControl(cap));
    const QString unit = p->DisplayUnitStr();
    if (!unit.isEmpty()) {
      auto* u = new QLabel(unit, parent);
      u->setObjectName(QStringLiteral("Unit") + code);
      grid->addWidget(u, row, 2);
      others.push_back(new TCompanionControl(u));
    }
  }
  // Wired first, then kept in FControls for ControlOf and handed to the base list together with
  // its companion labels.
  WireControl(control);
  FControls.insert(label, control);
  AddParamControl(label, {control}, others);
  return w;
}

// --- Control ---

TFrameControlParameters::TFrameControlParameters(QWidget* parent) : TFrameQVAPage(parent) {
  setObjectName(QStringLiteral("FrameControlParameters"));
}

// Rebuilds the page from scratch: the old layout and the direct child widgets of Content() are
// deleted first, so a second call leaves no duplicate rows. The order of the AddRow calls is the
// order on screen.
void TFrameControlParameters::SetupControls() {
  delete Content()->layout();
  qDeleteAll(Content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  auto* lay = new QVBoxLayout(Content());
  QGridLayout* g = nullptr;
  AddGroup(lay, TrQ("Control parameters:"), g);
  // Kept because UpdateUIVisibility later moves the button within this grid.
  FControlGrid = g;
  AddRow(g, ID1, TrQ("QVA operation:"));
  AddRow(g, ID2);
  AddRow(g, ID3, TrQ("AI signal from external controller:"));
  // Each row number is taken just before its opening-degree row is appended, so it equals the row
  // that input lands on.
  FRowOD = g->rowCount();
  // qobject_cast gives null if AddRow built some other editor; ODValue then yields 0 for this
  // input.
  FSpinOD = qobject_cast<QSpinBox*>(AddRow(g, ID4, TrQ("Requested opening degree (manual mode):")));
  FRowModbusOD = g->rowCount();
  FInpModbusOD = qobject_cast<TNumericalInput*>(AddRow(g, ID203, TrQ("Requested opening degree (Modbus):")));
  BtnSetOD = MakeButton("BtnSetOD", TrQ("Set Opening Degree"), g->parentWidget());
  // Starts in column 3 of the Modbus row; UpdateUIVisibility may move it to the manual row.
  g->addWidget(BtnSetOD, FRowModbusOD, 3, Qt::AlignLeft);
  // The page writes nothing itself: the click only reaches OnODChanged, when one is set.
  connect(BtnSetOD, &QPushButton::clicked, this, [this] {
    if (OnODChanged) OnODChanged(this);
  });
  FNoteOD = AddNote(lay,
                    {TrQ("Note: Opening degree can only be changed here if:"),
                     TrQ("   1. \"QVA operation\" is Manual, or"),
                     TrQ("   2. \"QVA operation\" is Auto, and \"AI signal...\" is Modbus"),
                     TrQ("Remember to press <Write settings> if you change \"QVA operation\", before attempting to set "
                         "the opening degree.")},
                    "MemoNoteOD");

  AddGroup(lay, TrQ("Control setup:"), g);
  AddRow(g, ID8);
  // Detecting the valve is a command: the button runs it as a manual action.
  BtnDetectValve = MakeButton("BtnDetectValve", TrQ("Automatic detect valve"), g->parentWidget());
  // Column 1 of a new row, under the inputs, with no caption label.
  g->addWidget(BtnDetectValve, g->rowCount(), 1, Qt::AlignLeft);
  auto* detect = new TButtonControl(BtnDetectValve);
  WireControl(detect);
  // Registered under ID9 but not put in FControls, so ControlOf(ID9) stays null.
  AddParamControl(ID9, {detect}, {});
  for (int l : {ID5, ID75, ID6, ID76, ID7}) AddRow(g, l);
  AddRow(g, ID13, TrQ("Inverse operation"));
  AddRow(g, ID16, TrQ("Enable forced closing"));
  AddRow(g, ID18);
  AddRow(g, ID21, TrQ("Uninterruptible Power Supply (UPS)"));
  for (int l : {ID22, ID23, ID151}) AddRow(g, l);
  FNoteDetect = AddNote(lay,
                        {TrQ("Note: detecting the valve will take a few minutes. "),
                         TrQ("When finished, press <Read settings> to see the detected valve type.")},
                        "MemoNoteDetect");

  AddGroup(lay, TrQ("2 step mode:"), g);
  AddRow(g, ID157, TrQ("2 step mode"));
  for (int l : {ID158, ID159, ID160, ID161, ID162}) AddRow(g, l);
  lay->addStretch();
  // Runs last, once the button and both opening-degree rows exist.
  UpdateUIVisibility();
}

// 1 while the manual-mode control exists and is enabled, otherwise 2; ODValue reads the input this
// number selects.
int TFrameControlParameters::OD_ID() const {
  TWidgetParameterControl* od = ControlOf(ID4);
  return od && od->Enabled() ? 1 : 2;
}

double TFrameControlParameters::ODValue() const {
  if (OD_ID() == 1) return FSpinOD ? FSpinOD->value() : 0;
  // The text as typed, also before the input was left.
  return FInpModbusOD ? RoundedModbusOD(FInpModbusOD->Value()) : 0;
}

// The early return covers calls made before SetupControls has built the button.
void TFrameControlParameters::UpdateUIVisibility() {
  if (!BtnSetOD) return;
  TWidgetParameterControl* od = ControlOf(ID4);
  TWidgetParameterControl* mod = ControlOf(ID203);
  const bool odOn = od && od->Enabled(), modOn = mod && mod->Enabled();
  // Usable when at least one of the two opening-degree inputs is enabled.
  BtnSetOD->setEnabled(odOn || modOn);
  // Level with the input it writes: the Modbus setpoint when both can be used.
  const int row = modOn || !odOn ? FRowModbusOD : FRowOD;
  // The button is taken out and re-added at the chosen row, still in column 3. E.g. only the
  // manual input enabled gives FRowOD; neither enabled gives FRowModbusOD, with the button
  // disabled.
  FControlGrid->removeWidget(BtnSetOD);
  FControlGrid->addWidget(BtnSetOD, row, 3, Qt::AlignLeft);
}

// Hides or shows rather than disabling; null entries, before SetupControls, are skipped.
void TFrameControlParameters::EnableReadWrite(bool enabled) {
  for (QWidget* w : {static_cast<QWidget*>(BtnSetOD), static_cast<QWidget*>(BtnDetectValve),
                     static_cast<QWidget*>(FNoteOD), static_cast<QWidget*>(FNoteDetect)})
    if (w) w->setVisible(enabled);
}

// --- Settings ---

TFrameSettings::TFrameSettings(QWidget* parent) : TFrameQVAPage(parent) {
  setObjectName(QStringLiteral("FrameSettings"));
}

// Same rebuild as the control page; the name group at the end is built by hand rather than through
// AddRow.
void TFrameSettings::SetupControls() {
  delete Content()->layout();
  qDeleteAll(Content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  auto* lay = new QVBoxLayout(Content());
  QGridLayout* g = nullptr;
  AddGroup(lay, TrQ("Alarm settings:"), g);
  AddRow(g, ID19, TrQ("Analog output signal for active alarms:"));
  AddRow(g, ID20, TrQ("Valve position in safe state:"));
  AddRow(g, ID27, TrQ("Opening degree in safe state:"));
  AddGroup(lay, TrQ("Lost step prevention:"), g);
  AddRow(g, ID28, TrQ("Boost action:"));
  AddRow(g, ID29, TrQ("Boost delay:"));
  AddRow(g, ID30, TrQ("Max offset between encoder and step counter before boosting starts:"));
  AddRow(g, ID31, TrQ("Reset/Suppress A9 alarm and DO Common Alarm ON:"));
  AddRow(g, ID32, TrQ("Reset delay for A9 alarms:"));
  AddGroup(lay, TrQ("Service:"), g);
  AddRow(g, ID49, TrQ("Service reminder"));
  AddRow(g, ID234, TrQ("Service interval:"));
  AddRow(g, ID52, TrQ("User logout time:"));
  AddRow(g, ID54, TrQ("Bluetooth:"));
  AddGroup(lay, TrQ("Display:"), g);
  AddRow(g, ID55, TrQ("Screen saver:"));
  AddRow(g, ID56, TrQ("Backlight level:"));
  AddRow(g, ID57, TrQ("Contrast level:"));
  AddGroup(lay, TrQ("Modbus heartbeat"), g);
  AddRow(g, ID155, TrQ("Modbus heartbeat:"));
  AddRow(g, ID156, TrQ("Modbus heartbeat interval:"));

  // The name uses a plain line edit, not a bound parameter control; it is checked by CheckName and
  // sent through BtnWriteName.
  FNameGroup = new QGroupBox(Content());
  FNameGroup->setObjectName(QStringLiteral("GBName"));
  auto* h = new QHBoxLayout(FNameGroup);
  auto* cap = new QLabel(TrQ("QVA name:"), FNameGroup);
  EdName = new QLineEdit(FNameGroup);
  EdName->setObjectName(QStringLiteral("EdName"));
  // At most 16 characters can be typed; ValidQVAName still decides whether the text is accepted.
  EdName->setMaxLength(16);
  EdName->setMinimumWidth(160);
  cap->setBuddy(EdName);
  // Lets eventFilter see the edit losing focus.
  EdName->installEventFilter(this);
  BtnWriteName = MakeButton("BtnWriteName", TrQ("Write name"), FNameGroup);
  // An invalid name shows the error and stops here; a valid one is stored in the properties, then
  // OnNameChanged does the write.
  connect(BtnWriteName, &QPushButton::clicked, this, [this] {
    if (!CheckName() || !QVAProperties) return;
    QVAProperties->SetQVAName(EdName->text());
    if (OnNameChanged) OnNameChanged(this);
  });
  h->addWidget(cap);
  h->addWidget(EdName);
  h->addWidget(BtnWriteName);
  // Only the horizontal margins change, to 10; top and bottom keep the layout's own values.
  h->setContentsMargins(10, h->contentsMargins().top(), 10, h->contentsMargins().bottom());
  // The group ends a little right of its last visible control.
  auto* row = new QHBoxLayout;
  row->addWidget(FNameGroup);
  row->addStretch();
  lay->addLayout(row);
  // The name's rows are kept by the edit, not by bound controls.
  for (int l = ID53; l <= ID53g; ++l) QVAProperties->Params()->Params(l)->FUIControlManuallyMaintained = true;
  lay->addStretch();
}

// On failure it shows the error, selects the whole text and puts focus back in the edit so the
// user can retype at once; returns whether the name passed.
bool TFrameSettings::CheckName() {
  if (ValidQVAName(EdName->text())) return true;
  ShowMessageDlg(InvalidQVANameMessage(), QMessageBox::Critical);
  EdName->selectAll();
  EdName->setFocus();
  return false;
}

bool TFrameSettings::eventFilter(QObject* watched, QEvent* event) {
  // Acts only on a focus loss with an invalid name; every event still goes on to the base filter.
  if (watched == EdName && event->type() == QEvent::FocusOut && !ValidQVAName(EdName->text())) {
    // After the focus change is done, or it would move on anyway.
    QTimer::singleShot(0, this, [this] { CheckName(); });
  }
  return TFrameQVAPage::eventFilter(watched, event);
}

void TFrameSettings::SetUIValuesFromParams() {
  // The null checks cover calls before SetupControls has run or before properties are set.
  if (EdName && QVAProperties) EdName->setText(QVAProperties->QVAName());
}

void TFrameSettings::GetParamsFromUIValues() {
  // An invalid name is dropped silently and the properties keep their previous name.
  if (EdName && QVAProperties && ValidQVAName(EdName->text())) QVAProperties->SetQVAName(EdName->text());
}

void TFrameSettings::EnableReadWrite(bool enabled) {
  // Hidden rather than disabled while reads and writes are off.
  if (BtnWriteName) BtnWriteName->setVisible(enabled);
}

// --- Connection settings ---

TFrameConnectionSettings::TFrameConnectionSettings(QWidget* parent) : TFrameQVAPage(parent) {
  setObjectName(QStringLiteral("FrameConnectionSettings"));
}

namespace {
// Items are the parameter's enum texts in stored order, so a combo index is the very value the
// properties' getters return and setters take.
QComboBox* EnumCombo(TQVAProperties* qva, int label, QWidget* parent, const char* name) {
  auto* cmb = new QComboBox(parent);
  cmb->setObjectName(QLatin1String(name));
  QStringList items;
  qva->Params()->Params(label)->FEnumVals.AddToStrings(items);
  cmb->addItems(items);
  return cmb;
}

TIPv4Edit* IPEdit(QWidget* parent, const char* name) {
  auto* e = new TIPv4Edit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMinimumWidth(140);
  return e;
}

// Same caption-and-input placement as AddRow's columns 0 and 1, but no parameter control is
// registered.
void AddLabelled(QGridLayout* g, const QString& caption, QWidget* w) {
  const int row = g->rowCount();
  auto* l = new QLabel(caption, g->parentWidget());
  l->setBuddy(w);
  g->addWidget(l, row, 0);
  g->addWidget(w, row, 1, Qt::AlignLeft);
}
}  // namespace

// These widgets are not bound parameter controls: values move only through SetUIValuesFromParams
// and the two read/write buttons.
void TFrameConnectionSettings::SetupControls() {
  delete Content()->layout();
  qDeleteAll(Content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  auto* lay = new QVBoxLayout(Content());
  QGridLayout* g = nullptr;
  GBEthernet = AddGroup(lay, TrQ("Ethernet:"), g);
  GBEthernet->setObjectName(QStringLiteral("GBEthernet"));
  CmbIPMode = EnumCombo(QVAProperties, ID116, GBEthernet, "CmbIPMode");
  AddLabelled(g, TrQ("IP address mode:"), CmbIPMode);
  // A new IP mode re-decides whether the address edits can be edited.
  connect(CmbIPMode, &QComboBox::currentIndexChanged, this, [this] { UpdateIPEnabling(); });
  InpPort = new TNumericalInput(GBEthernet);
  InpPort->setObjectName(QStringLiteral("InpPort"));
  InpPort->SetNumericType(ntFixed);
  // An unsigned word with no decimals, limited to 0–65535.
  InpPort->SetDataType(dtWord);
  InpPort->SetDecimals(0);
  InpPort->SetMin(0);
  InpPort->SetMax(65535);
  InpPort->setFixedWidth(90);
  AddLabelled(g, TrQ("Ethernet port:"), InpPort);
  EdIP = IPEdit(GBEthernet, "EdIPAddress");
  AddLabelled(g, TrQ("Ethernet IP address:"), EdIP);
  EdGateway = IPEdit(GBEthernet, "EdGateway");
  AddLabelled(g, TrQ("Ethernet Default Gateway:"), EdGateway);
  EdSubnet = IPEdit(GBEthernet, "EdSubnet");
  AddLabelled(g, TrQ("Ethernet Subnet Mask:"), EdSubnet);

  GBRS485 = AddGroup(lay, TrQ("RS 485"), g);
  GBRS485->setObjectName(QStringLiteral("GBRS485"));
  SpinNetAddress = new QSpinBox(GBRS485);
  SpinNetAddress->setObjectName(QStringLiteral("SpinNetAddress"));
  // Network addresses accepted here run from 1 to 125.
  SpinNetAddress->setRange(1, 125);
  AddLabelled(g, TrQ("Modbus network address:"), SpinNetAddress);
  CmbBaud = EnumCombo(QVAProperties, ID59, GBRS485, "CmbBaud");
  AddLabelled(g, TrQ("Modbus baud rate:"), CmbBaud);
  CmbParity = EnumCombo(QVAProperties, ID61, GBRS485, "CmbParity");
  AddLabelled(g, TrQ("Modbus parity:"), CmbParity);
  CmbStopBits = EnumCombo(QVAProperties, ID63, GBRS485, "CmbStopBits");
  AddLabelled(g, TrQ("Modbus stops bits:"), CmbStopBits);
  CmbEnable = EnumCombo(QVAProperties, ID237, GBRS485, "CmbEnable");
  AddLabelled(g, TrQ("Modbus enable:"), CmbEnable);

  auto* buttons = new QHBoxLayout;
  BtnRead = MakeButton("BtnReadConnection", TrQ("Read connection settings"), Content());
  BtnWrite = MakeButton("BtnWriteConnection", TrQ("Write connection settings"), Content());
  connect(BtnRead, &QPushButton::clicked, this, [this] { ReadConnectionSettings(); });
  connect(BtnWrite, &QPushButton::clicked, this, [this] { WriteConnectionSettings(); });
  buttons->addWidget(BtnRead);
  buttons->addWidget(BtnWrite);
  buttons->addStretch();
  lay->addLayout(buttons);
  AddNote(lay,
          {TrQ("Connection settings are not updated when you use the global \"Write settings\" command."),
           TrQ("Use the buttons above to read/write connection settings, and note that if you write new settings, "
               "you will loose the current connection.")},
          "MemoNoteConnection");
  lay->addStretch();
  // Kept by this page's own controls rather than bound ones.
  for (int l : {ID58, ID59, ID61, ID63, ID237, ID116, ID115, ID114, ID114a, ID113, ID113a, ID112, ID112a})
    QVAProperties->Params()->Params(l)->FUIControlManuallyMaintained = true;
  // Applies a link kind set before the widgets existed, when SetTcpLink returned early.
  SetTcpLink(FTcp);
}

void TFrameConnectionSettings::UpdateIPEnabling() {
  // Needs both an enabled Ethernet group, meaning a TCP link, and the mode at kStaticIP; e.g. on a
  // serial link the edits stay disabled whatever the mode.
  const bool editable = GBEthernet->isEnabled() && CmbIPMode->currentIndex() == kStaticIP;
  for (QWidget* w : {EdIP, EdGateway, EdSubnet}) w->setEnabled(editable);
}

// Exactly one group is enabled: Ethernet for a TCP link, RS 485 otherwise. FTcp is stored first so
// that a call before SetupControls still takes effect when the page is built.
void TFrameConnectionSettings::SetTcpLink(bool tcp) {
  FTcp = tcp;
  if (!GBEthernet) return;
  GBEthernet->setEnabled(tcp);
  GBRS485->setEnabled(!tcp);
  UpdateIPEnabling();
}

void TFrameConnectionSettings::SetUIValuesFromParams() {
  if (!QVAProperties || !CmbIPMode) return;
  // The properties' values are used directly as combo indices, matching EnumCombo's item order.
  CmbIPMode->setCurrentIndex(QVAProperties->IPAddressType());
  InpPort->SetValue(QVAProperties->IPPort());
  EdIP->SetAddress(QVAProperties->IPAddress());
  EdGateway->SetAddress(QVAProperties->Gateway());
  EdSubnet->SetAddress(QVAProperties->Subnet());
  SpinNetAddress->setValue(QVAProperties->ModbusNetworkAddress());
  CmbBaud->setCurrentIndex(QVAProperties->ModbusBaudRate());
  CmbParity->setCurrentIndex(QVAProperties->ModbusParity());
  CmbStopBits->setCurrentIndex(QVAProperties->ModbusStopsBits());
  CmbEnable->setCurrentIndex(QVAProperties->ModbusEnable());
  UpdateIPEnabling();
}

// Which labels are requested depends on the enabled group, i.e. the link kind. The read itself is
// OnReadConnectionParams'; the fields are then reloaded from the properties, even when no handler
// is set.
void TFrameConnectionSettings::ReadConnectionSettings() {
  if (!QVAProperties) return;
  TLabelList labels;
  if (GBRS485->isEnabled()) QVAProperties->FillRS485ConnectionLabels(labels);
  else QVAProperties->FillIPConnectionLabels(labels);
  if (OnReadConnectionParams) OnReadConnectionParams(this, labels);
  SetUIValuesFromParams();
}

void TFrameConnectionSettings::WriteConnectionSettings() {
  if (!QVAProperties) return;
  // Writing cuts the current connection, so nothing changes unless the user answers Yes.
  if (ShowMessageDlg(TrQ("Changing connection parameters means that you will loose your current connection.") +
                         QStringLiteral("\r\n") + TrQ("Do you want to continue?"),
                     QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  TWordList words;
  int start;
  // Only the enabled group's fields are copied into the properties and packed; the other group's
  // settings are left as they were.
  if (GBRS485->isEnabled()) {
    QVAProperties->SetModbusNetworkAddress(uint16_t(SpinNetAddress->value()));
    QVAProperties->SetModbusBaudRate(CmbBaud->currentIndex());
    QVAProperties->SetModbusParity(CmbParity->currentIndex());
    QVAProperties->SetModbusStopsBits(CmbStopBits->currentIndex());
    QVAProperties->SetModbusEnable(CmbEnable->currentIndex());
    QVAProperties->FillRS485ConnectionValues(words);
    start = kRS485StartRegister;
  } else {
    QVAProperties->SetIPAddressType(CmbIPMode->currentIndex());
    // Cast to 16 bits, matching the 0–65535 range set on the input.
    QVAProperties->SetIPPort(uint16_t(InpPort->ValueInSI()));
    QVAProperties->SetIPAddress(EdIP->Address());
    QVAProperties->SetGateway(EdGateway->Address());
    QVAProperties->SetSubnet(EdSubnet->Address());
    QVAProperties->FillIPConnectionValues(words);
    start = kEthernetStartRegister;
  }
  // The page only packs the words; OnWriteConnectionParams writes them from `start`.
  if (OnWriteConnectionParams) OnWriteConnectionParams(this, start, words);
}

// Disabled, not hidden, unlike the buttons on the other pages.
void TFrameConnectionSettings::EnableReadWrite(bool enabled) {
  if (!BtnRead) return;
  BtnRead->setEnabled(enabled);
  BtnWrite->setEnabled(enabled);
}

// --- Actions ---

TFrameManualQVAActions::TFrameManualQVAActions(QWidget* parent) : TFrameQVAPage(parent) {
  setObjectName(QStringLiteral("FrameManualQVAActions"));
}

// ActionButtons is cleared together with the widgets, so EnableReadWrite never touches deleted
// buttons.
void TFrameManualQVAActions::SetupControls() {
  delete Content()->layout();
  qDeleteAll(Content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  ActionButtons.clear();
  auto* lay = new QVBoxLayout(Content());
  // Each call adds a box and returns its vertical layout, so following buttons go into the newest
  // group.
  const auto group = [&](const QString& title) {
    auto* box = new QGroupBox(title, Content());
    auto* v = new QVBoxLayout(box);
    lay->addWidget(box);
    return v;
  };
  // A manual action: the button writes the command row when clicked.
  const auto action = [&](QVBoxLayout* v, int label, const char* name, const QString& caption) {
    QPushButton* b = MakeButton(name, caption, v->parentWidget());
    b->setMinimumWidth(200);
    v->addWidget(b, 0, Qt::AlignLeft);
    auto* c = new TButtonControl(b);
    WireControl(c);
    // No companions; the wired control runs the action on click.
    AddParamControl(label, {c}, {});
    ActionButtons << b;
    return b;
  };
  QVBoxLayout* v = group(TrQ("Alarms:"));
  action(v, ID229, "BtnResetA9", TrQ("Reset A9 alarm"));
  v = group(TrQ("Service:"));
  action(v, ID51, "BtnResetService", TrQ("Reset service interval"));
  action(v, ID26, "BtnClearEventLog", TrQ("Clear event log"));
  v = group(TrQ("System:"));
  // Reboot and factory reset ask first; only then does the page run the action.
  const auto confirmed = [&](int label, const char* name, const QString& caption, const QString& question) {
    QPushButton* b = MakeButton(name, caption, v->parentWidget());
    b->setMinimumWidth(200);
    v->addWidget(b, 0, Qt::AlignLeft);
    auto* c = new TButtonControl(b);
    c->OnChange = [this, question](IParameterControl* sender) {
      if (ShowMessageDlg(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        UIManualActionClick(sender);
    };
    AddParamControl(label, {c}, {});
    ActionButtons << b;
  };
  confirmed(ID231, "BtnReboot", TrQ("Reboot QVA"),
            TrQ("Are you sure you want to reboot the QVA?") + QStringLiteral("\r\n\r\n") +
                TrQ("(Note, reboot will take a few seconds where you cannot contact the QVA)"));
  confirmed(ID236, "BtnFactoryReset", TrQ("Factory reset"),
            TrQ("Are you sure you want to reset settings to Factory default?"));
  v = group(TrQ("Calibration:"));
  // Calibration has no parameter control: the kind, 1 for normal or 2 for extended, is stored in
  // the properties and OnCalibrate does the write.
  for (auto [kind, name, caption] : {std::tuple{1, "BtnNormalCalibration", TrQ("Normal calibration")},
                                     std::tuple{2, "BtnExtendedCalibration", TrQ("Extended calibration")}}) {
    QPushButton* b = MakeButton(name, caption, v->parentWidget());
    b->setMinimumWidth(200);
    v->addWidget(b, 0, Qt::AlignLeft);
    // `kind = kind` copies the structured binding into the lambda, since before C++20 a lambda
    // cannot capture a binding directly.
    connect(b, &QPushButton::clicked, this, [this, kind = kind] {
      if (!QVAProperties) return;
      QVAProperties->SetCalibration(uint16_t(kind));
      if (OnCalibrate) OnCalibrate(this);
    });
  }
  lay->addStretch();
}

// The calibration buttons are not in ActionButtons, so they stay enabled whatever `enabled` is.
void TFrameManualQVAActions::EnableReadWrite(bool enabled) {
  for (QPushButton* b : ActionButtons) b->setEnabled(enabled);
}

}  // namespace kv
