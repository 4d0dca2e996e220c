// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/frame_device_connection.h"

#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/ini_file.h"
#include "devices/device_family_registry.h"
#include "model/process_state.h"
#include "model/translate_qt.h"
#include "modbus/modbus_connection_handler.h"
#include "modbus/ui/com_port_combo.h"
#include "modbus/ui/modbus_connection_edit_dlg.h"
#include "modbus/ui/modbus_tcpip_connection_editor_dlg.h"
#include "modbus/ui/pkz_usb.h"
#include "operations/device_clock.h"
#include "operations/device_link.h"
#include "operations/write_settings.h"
#include "screens/device_connection_model.h"
#include "update/device_software_update.h"
#include "update/version_handler.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"
#include "widgets/ipv4_edit.h"
#include "widgets/toggle_switch.h"

namespace kv {

namespace {
// Settings-file section that LoadFromIni reads and SaveToIni writes for the auto-connect and
// USB-detect check boxes.
const char* const SecGeneral = "General";

// The status pictures: a green tick and a red cross, drawn so that they follow the
// screen's scale.
QPixmap StatusPicture(bool ok) {
  // Everything is drawn on a fixed 20-pixel square: the disc keeps a 1-pixel border inside it, and
  // the tick and cross coordinates below assume this size.
  const int s = 20;
  QPixmap pm(s, s);
  // A transparent fill keeps the corners outside the disc see-through on any background colour.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ok ? QColor(46, 160, 67) : QColor(207, 34, 46));
  p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
  // The white round-capped pen draws the symbol over the coloured disc; the fill brush set above
  // is not used for the lines.
  p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (ok) {
    QPainterPath tick;
    tick.moveTo(5.5, 10.5);
    tick.lineTo(8.7, 13.7);
    tick.lineTo(14.5, 6.8);
    p.drawPath(tick);
  } else {
    p.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 13.5));
    p.drawLine(QPointF(13.5, 6.5), QPointF(6.5, 13.5));
  }
  return pm;
}

// Waits without sleeping the window: timers and repaints go on, input waits.
void WaitResponsive(int ms) {
  // A local event loop that the single-shot timer quits after ms milliseconds, so the caller
  // resumes only once that time has passed.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  // ExcludeUserInputEvents holds clicks and key presses back until the loop ends, while timers and
  // paint events still run.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The caption also becomes the accessible name, so assistive tools announce the same text that is
// shown; the object name lets the button be found by name.
QPushButton* MakeButton(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(caption);
  return b;
}
}  // namespace

// Order matters: the timer is configured first, BuildControls creates every widget, and only then
// can ResetInfoGrid and RePositionInfo fill and place them.
TFrameDeviceConnection::TFrameDeviceConnection(QWidget* parent) : TFrameCommonBase(parent) {
  setObjectName(QStringLiteral("FrameDeviceConnection"));
  // Single-shot delayed check after device ID changes; DeviceIDChanged restarts it on each change,
  // so only the last ID reached is checked when it fires.
  FConnectTimer.setSingleShot(true);
  FConnectTimer.setInterval(conn::kConnectDelayMs);
  connect(&FConnectTimer, &QTimer::timeout, this, [this] { ConnectTimerTick(); });
  BuildControls();
  ResetInfoGrid();
  RePositionInfo();
}

// A pending delayed check is stopped so it cannot fire into a frame being destroyed.
TFrameDeviceConnection::~TFrameDeviceConnection() {
  FConnectTimer.stop();
  // The version handler is set from outside and not deleted here; cutting its connections to this
  // frame keeps its later signals from reaching the destroyed widgets.
  if (FDeviceVersionHandler) FDeviceVersionHandler->disconnect(this);
}

// Creates the widgets of both link groups, the status row, the info grid and the clock, main
// switch and software groups, and wires their signals; no page layout is used, so RePositionInfo
// sets every group's geometry.
void TFrameDeviceConnection::BuildControls() {
  RBModbusRTU = new QRadioButton(TrQ("Modbus RTU RS485"), this);
  RBModbusRTU->setObjectName(QStringLiteral("RBModbusRTU"));
  // RTU starts checked, so SerialLink() is true until the user or SetConnectionHandler picks TCP.
  RBModbusRTU->setChecked(true);
  RBModbusTCP = new QRadioButton(TrQ("Modbus TCP/IP (Ethernet)"), this);
  RBModbusTCP->setObjectName(QStringLiteral("RBModbusTCP"));
  // clicked is emitted only for user clicks, not for setChecked, so code that switches the buttons
  // does not reach LinkKindClicked.
  connect(RBModbusRTU, &QRadioButton::clicked, this, [this] { LinkKindClicked(); });
  connect(RBModbusTCP, &QRadioButton::clicked, this, [this] { LinkKindClicked(); });

  // Serial link.
  GBConnection = new QGroupBox(TrQ("Device connected to:"), this);
  GBConnection->setObjectName(QStringLiteral("GBConnection"));
  auto* g = new QGridLayout(GBConnection);
  auto* lblPort = new QLabel(TrQ("COM port:"), GBConnection);
  CBCOMPort = new TCOMPortCombo(GBConnection);
  CBCOMPort->setObjectName(QStringLiteral("CBCOMPort"));
  CBCOMPort->setMinimumWidth(220);
  lblPort->setBuddy(CBCOMPort);
  BtnClearCOMPort = new QToolButton(GBConnection);
  BtnClearCOMPort->setObjectName(QStringLiteral("BtnClearCOMPort"));
  BtnClearCOMPort->setText(QStringLiteral("\u2715"));
  BtnClearCOMPort->setToolTip(TrQ("Clear COM port selection"));
  BtnClearCOMPort->setAccessibleName(TrQ("Clear COM port selection"));
  BtnConnect = MakeButton("BtnConnect", TrQ("Connect"), GBConnection);
  BtnRefreshCOMPorts = MakeButton("BtnRefreshCOMPorts", TrQ("Refresh COM ports"), GBConnection);
  BtnConnectionSettings = MakeButton("BtnConnectionSettings", TrQ("Connection settings..."), GBConnection);
  auto* lblID = new QLabel(TrQ("Modbus device ID of device you want to configure:"), GBConnection);
  SEDeviceID = new QSpinBox(GBConnection);
  SEDeviceID->setObjectName(QStringLiteral("SEDeviceID"));
  // The allowed IDs come from the conn limits; the default ID is 1.
  SEDeviceID->setRange(conn::kMinDeviceID, conn::kMaxDeviceID);
  SEDeviceID->setValue(1);
  lblID->setBuddy(SEDeviceID);
  CBAutoConnect = new QCheckBox(TrQ("Automatically try to connect to device when you change the device ID"), GBConnection);
  CBAutoConnect->setObjectName(QStringLiteral("CBAutoConnect"));
  CBDetectOnUSBChange = new QCheckBox(TrQ("Automatically identify device when USB connection is changed"), GBConnection);
  CBDetectOnUSBChange->setObjectName(QStringLiteral("CBDetectOnUSBChange"));
  // The status row serves both links, so it stands below whichever link group is shown.
  PnlStatus = new QWidget(this);
  PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
  // Both status pictures are built once and hidden; StatusUpdate hides both and then shows exactly
  // one after each check.
  ImgOK = new QLabel(PnlStatus);
  ImgOK->setObjectName(QStringLiteral("ImgOK"));
  ImgOK->setPixmap(StatusPicture(true));
  ImgOK->hide();
  ImgFail = new QLabel(PnlStatus);
  ImgFail->setObjectName(QStringLiteral("ImgFail"));
  ImgFail->setPixmap(StatusPicture(false));
  ImgFail->hide();
  LblStatus = new QLabel(PnlStatus);
  LblStatus->setObjectName(QStringLiteral("LblStatus"));
  auto* status = new QHBoxLayout(PnlStatus);
  status->setContentsMargins(4, 0, 4, 0);
  status->addWidget(ImgOK);
  status->addWidget(ImgFail);
  // Stretch factor 1 gives the status text all the width the pictures leave.
  status->addWidget(LblStatus, 1);
  // Row 0 holds the port label, the combo with its clear button and Connect; row 1 refresh and
  // settings; rows 2 to 4 the device ID and the two check boxes spanning the columns.
  g->addWidget(lblPort, 0, 0);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(CBCOMPort, 1);
  portRow->addWidget(BtnClearCOMPort);
  g->addLayout(portRow, 0, 1);
  g->addWidget(BtnConnect, 0, 2);
  g->addWidget(BtnRefreshCOMPorts, 1, 1, Qt::AlignLeft);
  g->addWidget(BtnConnectionSettings, 1, 2);
  g->addWidget(lblID, 2, 0, 1, 2);
  g->addWidget(SEDeviceID, 2, 2);
  g->addWidget(CBAutoConnect, 3, 0, 1, 3);
  g->addWidget(CBDetectOnUSBChange, 4, 0, 1, 3);
  g->setColumnStretch(1, 1);

  connect(BtnConnect, &QPushButton::clicked, this, [this] { CheckConnection(); });
  connect(BtnRefreshCOMPorts, &QPushButton::clicked, this, [this] { RefreshCOMPorts(false); });
  // The clear button empties the combo under FInternalCall, so COMPortChosen does not start a
  // check for the now empty port.
  connect(BtnClearCOMPort, &QToolButton::clicked, this, [this] {
    FInternalCall = true;
    CBCOMPort->setCurrentIndex(-1);
    CBCOMPort->setEditText(QString());
    FInternalCall = false;
  });
  // activated fires only when the user picks an entry from the list, not when code changes the
  // selection.
  connect(CBCOMPort, &QComboBox::activated, this, [this] { COMPortChosen(); });
  // Only an editable combo has a line edit; a typed path is then checked once editing finishes.
  if (CBCOMPort->lineEdit())
    connect(CBCOMPort->lineEdit(), &QLineEdit::editingFinished, this, [this] { COMPortChosen(); });
  // Spin changes go to DeviceIDChanged, which reports the new ID to the owner and, with
  // auto-connect on, restarts the delayed check.
  connect(SEDeviceID, &QSpinBox::valueChanged, this, [this] { DeviceIDChanged(); });
  // Without a connection handler there is nothing to edit, so both settings buttons do nothing
  // until SetConnectionHandler has run.
  auto openSerialSettings = [this] {
    if (!FModbusConnectionHandler) return;
    // The dialog gets the handler by reference and runs modally on the stack.
    TModbusConnectionEditDlg dlg(*FModbusConnectionHandler, TrQ("Connection settings"), this);
    dlg.exec();
  };
  connect(BtnConnectionSettings, &QPushButton::clicked, this, openSerialSettings);

  // TCP link.
  GBConnectionTCP = new QGroupBox(TrQ("Device connected to:"), this);
  GBConnectionTCP->setObjectName(QStringLiteral("GBConnectionTCP"));
  auto* t = new QGridLayout(GBConnectionTCP);
  auto* lblIP = new QLabel(TrQ("IP address:"), GBConnectionTCP);
  EdIPAddress = new TIPv4Edit(GBConnectionTCP);
  EdIPAddress->setObjectName(QStringLiteral("EdIPAddress"));
  // A private address as a start; the user types the controller's.
  EdIPAddress->SetAddress((192u << 24) | (168u << 16) | (1u << 8) | 100u);
  lblIP->setBuddy(EdIPAddress);
  BtnConnectTCP = MakeButton("BtnConnectTCP", TrQ("Connect"), GBConnectionTCP);
  BtnConnectionSettingsTCP = MakeButton("BtnConnectionSettingsTCP", TrQ("Connection settings..."), GBConnectionTCP);
  t->addWidget(lblIP, 0, 0);
  t->addWidget(EdIPAddress, 0, 1);
  t->addWidget(BtnConnectTCP, 0, 2);
  t->addWidget(BtnConnectionSettingsTCP, 1, 2);
  t->setColumnStretch(1, 1);
  // Hidden at start to match the checked RTU button; SetConnectionHandler, SetSupportTCPIP and
  // LinkKindClicked switch the two groups.
  GBConnectionTCP->hide();
  // The IP edit has no change handler here, so the typed address reaches OnDeviceAddressChange
  // only when Connect is pressed, after the check has run.
  connect(BtnConnectTCP, &QPushButton::clicked, this, [this] {
    CheckConnection();
    if (OnDeviceAddressChange) OnDeviceAddressChange(this, EdIPAddress->Address());
  });
  connect(BtnConnectionSettingsTCP, &QPushButton::clicked, this, [this] {
    if (!FModbusConnectionHandler) return;
    TModbusTCPIPConnectionEditorDlg dlg(*FModbusConnectionHandler, this);
    dlg.exec();
  });

  // Device information.
  GBDeviceInfo = new QGroupBox(TrQ("Device info:"), this);
  GBDeviceInfo->setObjectName(QStringLiteral("GBDeviceInfo"));
  auto* i = new QVBoxLayout(GBDeviceInfo);
  GridDeviceInfo = new TKvGrid(GBDeviceInfo);
  GridDeviceInfo->setObjectName(QStringLiteral("GridDeviceInfo"));
  GridDeviceInfo->setAccessibleName(TrQ("Device info:"));
  // Four rows by two columns with the header column fixed; ShowInfo resizes the rows to each
  // header list.
  GridDeviceInfo->Model()->SetSize(4, 2);
  GridDeviceInfo->Model()->SetFixedCols(1);
  // Scroll bars are off because RePositionInfo sizes the grid so that every row and column is
  // shown.
  GridDeviceInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridDeviceInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  i->addWidget(GridDeviceInfo);

  // Clock.
  GBClock = new QGroupBox(TrQ("Real time clock:"), this);
  GBClock->setObjectName(QStringLiteral("GBClock"));
  auto* c = new QGridLayout(GBClock);
  auto* lblTimeCaption = new QLabel(TrQ("Controller time:"), GBClock);
  // Shows a dash until GetTime or SyncClock writes a time.
  LblControllerTime = new QLabel(QStringLiteral("-"), GBClock);
  LblControllerTime->setObjectName(QStringLiteral("LblControllerTime"));
  BtnReadTime = MakeButton("BtnReadTime", TrQ("Read controller time"), GBClock);
  BtnSyncClock = MakeButton("BtnSyncClock", TrQ("Syncronize with PC clock"), GBClock);
  c->addWidget(lblTimeCaption, 0, 0);
  c->addWidget(LblControllerTime, 0, 1, 1, 2);
  c->addWidget(BtnReadTime, 1, 0, 1, 2);
  c->addWidget(BtnSyncClock, 1, 2);
  c->setColumnStretch(1, 1);
  connect(BtnReadTime, &QPushButton::clicked, this, [this] { GetTime(); });
  connect(BtnSyncClock, &QPushButton::clicked, this, [this] { SyncClock(); });

  // Main switch.
  GBMainSwitch = new QGroupBox(TrQ("Main switch"), this);
  GBMainSwitch->setObjectName(QStringLiteral("GBMainSwitch"));
  auto* m = new QHBoxLayout(GBMainSwitch);
  TSMainSwitch = new TToggleSwitch(GBMainSwitch);
  TSMainSwitch->setObjectName(QStringLiteral("TSMainSwitch"));
  TSMainSwitch->setAccessibleName(TrQ("Main switch"));
  // Starts on and disabled; StatusUpdate enables it only while connected to a family that has a
  // main switch.
  TSMainSwitch->setChecked(true);
  TSMainSwitch->setEnabled(false);
  m->addWidget(TSMainSwitch);
  m->addStretch();
  connect(TSMainSwitch, &TToggleSwitch::clicked, this, [this] { MainSwitchClicked(); });

  // Device software.
  GBDeviceSoftware = new QGroupBox(TrQ("Device software update:"), this);
  GBDeviceSoftware->setObjectName(QStringLiteral("GBDeviceSoftware"));
  auto* d = new QVBoxLayout(GBDeviceSoftware);
  // The label starts with the up-to-date text until a version check reports otherwise.
  LblDeviceSoftwareStatus = new QLabel(conn::SoftwareStatusText(conn::ssUpToDate), GBDeviceSoftware);
  LblDeviceSoftwareStatus->setObjectName(QStringLiteral("LblDeviceSoftwareStatus"));
  BtnUpdateDeviceSW = MakeButton("BtnUpdateDeviceSW", TrQ("Update device software"), GBDeviceSoftware);
  // Stays disabled until OnNewVersion arrives while a device is connected.
  BtnUpdateDeviceSW->setEnabled(false);
  d->addWidget(LblDeviceSoftwareStatus);
  d->addWidget(BtnUpdateDeviceSW, 0, Qt::AlignLeft);
  connect(BtnUpdateDeviceSW, &QPushButton::clicked, this, [this] {
    // The package as it was downloaded and verified, by its full path in the download folder.
    QString error;
    // An empty path, also when no version handler is set, means no usable package: the error is
    // shown and the button disabled until the next new version is reported.
    const QString package = FDeviceVersionHandler ? FDeviceVersionHandler->VerifiedDownload(&error) : QString();
    if (package.isEmpty()) {
      ShowMessageDlg(error, QMessageBox::Critical);
      BtnUpdateDeviceSW->setEnabled(false);
      return;
    }
    UpdateDeviceSW(package);
  });

  ImgDevice = new QLabel(this);
  ImgDevice->setObjectName(QStringLiteral("ImgDevice"));
  ImgDevice->setFixedSize(160, 160);
  ImgDevice->setAlignment(Qt::AlignCenter);
  // Draws the placeholder picture and applies the initial software-group visibility, which also
  // runs RePositionInfo.
  ShowDevicePicture();
  UpdateSoftwareGroupVisibility();
}

// --- Set-up ---

void TFrameDeviceConnection::SetConnectionHandler(TModbusConnectionHandler* handler) {
  // The link is rebuilt on every call; a null handler leaves no link, and DeviceLink then throws.
  FModbusConnectionHandler = handler;
  FLink = handler ? std::make_unique<TDeviceLink>(*handler) : nullptr;
  if (!handler) return;
  FInternalCall = true;
  // TCP is taken from the handler only when this frame supports it; otherwise the serial group is
  // shown.
  const bool tcp = handler->ModbusConnectionType() == mctTCPIP && FSupportTCPIP;
  (tcp ? RBModbusTCP : RBModbusRTU)->setChecked(true);
  GBConnection->setVisible(!tcp);
  GBConnectionTCP->setVisible(tcp);
  // The handler's port is copied only when no port is chosen here, so a port already selected, for
  // example from the settings file, wins.
  if (!handler->SerialPort().isEmpty() && SelectedCOMPort().isEmpty()) CBCOMPort->SetSelectedCOMPort(handler->SerialPort());
  FInternalCall = false;
  // Runs after FInternalCall is cleared and pushes the link kind, address, port and timeout now
  // shown into the handler and link.
  ApplyLinkToHandler();
  RePositionInfo();
}

TDeviceLink& TFrameDeviceConnection::DeviceLink() {
  // Callers that need the link before a handler is set get an EOperationError with osUsage instead
  // of a null reference.
  if (!FLink) throw EOperationError(osUsage, QStringLiteral("the connection page has no link"));
  return *FLink;
}

void TFrameDeviceConnection::SetupVersionHandler(TVersionHandler* handler, const QString& versionFileURL,
                                                 const QString& setupFileURL, const QString& stdURLPath) {
  // The old handler's signals to this frame are cut before the new one is wired, so status texts
  // come only from the current handler.
  if (FDeviceVersionHandler) FDeviceVersionHandler->disconnect(this);
  FDeviceVersionHandler = handler;
  if (!handler) return;
  // Paths on the update server reach the server of the settings.
  handler->VersionFileURL = UpdateServerAddress(versionFileURL);
  handler->SetupFileURL = UpdateServerAddress(setupFileURL);
  handler->URLPath = UpdateServerAddress(stdURLPath);
  connect(handler, &TVersionHandler::OnNewVersion, this, [this] {
    LblDeviceSoftwareStatus->setText(conn::SoftwareStatusText(conn::ssNewAvailable));
    // The update button follows FConnected: a new version reported while no device is connected
    // only changes the label.
    BtnUpdateDeviceSW->setEnabled(FConnected);
  });
  connect(handler, &TVersionHandler::OnNoUpdates, this,
          [this] { LblDeviceSoftwareStatus->setText(conn::SoftwareStatusText(conn::ssUpToDate)); });
  // A general error and a failed version check show the same failed text.
  auto failed = [this] { LblDeviceSoftwareStatus->setText(conn::SoftwareStatusText(conn::ssCheckFailed)); };
  connect(handler, &TVersionHandler::OnError, this, failed);
  connect(handler, &TVersionHandler::OnVersionCheckFailed, this, failed);
}

// Each display setter stores its flag and re-lays out, because RePositionInfo leaves hidden groups
// out of the column.
void TFrameDeviceConnection::SetDisplayClock(bool show) {
  FDisplayClock = show;
  GBClock->setVisible(show);
  RePositionInfo();
}

void TFrameDeviceConnection::SetDisplayMainSwitch(bool show) {
  FDisplayMainSwitch = show;
  GBMainSwitch->setVisible(show);
  RePositionInfo();
}

void TFrameDeviceConnection::SetDisplayDeviceSoftware(bool show) {
  FDisplayDeviceSoftware = show;
  UpdateSoftwareGroupVisibility();
  RePositionInfo();
}

void TFrameDeviceConnection::SetSupportTCPIP(bool support) {
  FSupportTCPIP = support;
  // The radio buttons show only when TCP is supported; RePositionInfo then leaves their row out.
  RBModbusRTU->setVisible(support);
  RBModbusTCP->setVisible(support);
  if (!support) {
    // Forcing serial checks RTU, shows the serial group and sets the handler to RS485, all under
    // FInternalCall so LinkKindClicked does not run.
    FInternalCall = true;
    RBModbusRTU->setChecked(true);
    GBConnection->show();
    GBConnectionTCP->hide();
    FInternalCall = false;
    if (FModbusConnectionHandler) FModbusConnectionHandler->SetModbusConnectionType(mctRS485);
  }
  RePositionInfo();
}

// Only the two clock buttons follow this flag.
void TFrameDeviceConnection::EnableReadWrite(bool enabled) {
  BtnReadTime->setEnabled(enabled);
  BtnSyncClock->setEnabled(enabled);
}

void TFrameDeviceConnection::SetNoAutoUpdate(bool noAutoUpdate) {
  FNoAutoUpdate = noAutoUpdate;
  UpdateSoftwareGroupVisibility();
}

void TFrameDeviceConnection::SetAutomaticUpdates(bool automaticUpdates) {
  // Computed before the flag is stored: true only on a change from off to on while connected;
  // switching on while already on starts nothing.
  const bool start = automaticUpdates && !FAutomaticUpdates && FConnected;
  FAutomaticUpdates = automaticUpdates;
  UpdateSoftwareGroupVisibility();
  // Turned on while a device is connected: its software is checked now, not at the next connection.
  if (start) StartVersionCheck();
}

void TFrameDeviceConnection::UpdateSoftwareGroupVisibility() {
  // All three conditions must hold: display wanted, automatic updates on and no-auto-update off.
  GBDeviceSoftware->setVisible(FDisplayDeviceSoftware && FAutomaticUpdates && !FNoAutoUpdate);
  RePositionInfo();
}

// --- Connection ---

bool TFrameDeviceConnection::SerialLink() const { return !RBModbusTCP->isChecked(); }

// Copies link kind, current address, TCP port and timeout into FLink and sets the handler's type
// and serial port only where they differ; without both handler and link it does nothing.
void TFrameDeviceConnection::ApplyLinkToHandler() {
  if (!FModbusConnectionHandler || !FLink) return;
  const bool tcp = !SerialLink();
  if (FModbusConnectionHandler->ModbusConnectionType() != (tcp ? mctTCPIP : mctRS485))
    FModbusConnectionHandler->SetModbusConnectionType(tcp ? mctTCPIP : mctRS485);
  FLink->FTcp = tcp;
  FLink->FAddress = DeviceAddress();
  FLink->FTcpPort = FModbusConnectionHandler->TCPIPPort();
  // TCP uses the larger of connection and general timeout; serial uses the receive timeout with a
  // floor of 100 ms, so 40 gives 100 and 250 stays 250.
  FLink->FTimeoutMs = tcp ? std::max(FModbusConnectionHandler->ConnectionTimeout(), FModbusConnectionHandler->Timeout())
                          : static_cast<int>(std::max<quint32>(FModbusConnectionHandler->ReceiveTimeout(), 100));
  if (!tcp) {
    // Only the serial link takes the selected port; for TCP FSerialPort keeps whatever it held.
    FLink->FSerialPort = SelectedCOMPort();
    if (FModbusConnectionHandler->SerialPort() != FLink->FSerialPort)
      FModbusConnectionHandler->SetSerialPort(FLink->FSerialPort);
  }
}

bool TFrameDeviceConnection::ValidDeviceType() const {
  // Validity is decided from the probed type ID together with the device-lock flag and the locked
  // type.
  return conn::IsValidDeviceType(FDeviceTypeID, FLockDevice, FLockedDeviceType);
}

TDeviceType TFrameDeviceConnection::DeviceType() const { return conn::DeviceTypeOfID(FDeviceTypeID); }

// Wait texts form a stack: a non-empty text is pushed, an empty one pops the top, and the owner is
// shown the new top or an empty text; USBAttached's text thus returns after each nested check pops
// its own.
void TFrameDeviceConnection::WaitMessage(const QString& text) {
  if (text.isEmpty()) {
    if (!FWaitTexts.isEmpty()) FWaitTexts.removeLast();
  } else {
    FWaitTexts << text;
  }
  if (OnWaitMessage) OnWaitMessage(FWaitTexts.isEmpty() ? QString() : FWaitTexts.last());
}

// Returns at once when a check is already running, address changes are being ignored or there is
// no handler; otherwise resets all device state, probes the type over the link and refreshes the
// whole page through StatusUpdate.
void TFrameDeviceConnection::CheckConnection() {
  if (FInCheckConnection || FIgnoreChangeOfDevAddress || !FModbusConnectionHandler) return;
  FInCheckConnection = true;
  // A pending delayed check is cancelled because this one covers it.
  FConnectTimer.stop();
  ++FCheckCount;
  // The family before the reset, compared afterwards to tell StatusUpdate whether it changed.
  const TDeviceType oldFamily = DeviceType();
  WaitMessage(conn::TxtCheckingConnection());
  FConnected = false;
  FWrongDeviceSW = false;
  FDeviceTypeID = 0;
  FUnknownHeaders.clear();
  FUnknownValues.clear();
  const bool serial = SerialLink();
  // A serial link with no port skips the probe and goes straight to the not-connected status.
  if (!(serial && SelectedCOMPort().isEmpty())) {
    try {
      ApplyLinkToHandler();
      // Remembers the port this check used, so COMPortChosen can skip the same port when already
      // connected.
      FCheckedPort = serial ? SelectedCOMPort() : QString();
      if (FLink->ConnectTo(DeviceAddress())) {
        // The transaction hooks bracket the probe, and the owner is first asked to let its own
        // pending transactions finish.
        if (OnStartTransaction) OnStartTransaction();
        if (OnWaitForTransactionsToFinish) OnWaitForTransactionsToFinish(nullptr);
        if (FModbusProgress) FModbusProgress->setMaximum(1);
        FDeviceTypeID = ProbeDeviceType(*FModbusConnectionHandler);
        if (OnEndTransaction) OnEndTransaction();
        // Connected means a valid device type answered, not just that the link opened.
        FConnected = ValidDeviceType();
        if (FConnected) {
          if (OnDeviceTypeChanged) OnDeviceTypeChanged(this, DeviceType());
        } else if (FDeviceTypeID > 0) {
          // Shown after the status update, which clears the grid.
          kv::ReadUnknownDeviceInfo(*FLink, FUnknownHeaders, FUnknownValues);
        }
      }
    } catch (const std::exception&) {
      // Any std::exception from the link or probe counts as not connected; the status update below
      // still runs.
      FConnected = false;
    }
  }
  // Reached on every call past the guard, so the page shows the result of each attempt and the
  // wait text pushed above is popped.
  StatusUpdate(DeviceType() != oldFamily);
  WaitMessage(QString());
  FInCheckConnection = false;
}

void TFrameDeviceConnection::ResetInfoGrid() {
  QStringList values;
  // One dash per default header, four rows.
  for (int r = 0; r < 4; ++r) values << QStringLiteral("-");
  ShowInfo(conn::DefaultInfoHeaders(), values);
}

void TFrameDeviceConnection::ShowInfo(const QStringList& headers, const QStringList& values) {
  TKvGridModel* m = GridDeviceInfo->Model();
  // Rows follow the header count: missing values become empty cells and surplus values are
  // dropped.
  m->SetSize(static_cast<int>(headers.size()), 2);
  for (int r = 0; r < headers.size(); ++r) {
    m->SetCell(r, 0, headers[r]);
    m->SetCell(r, 1, r < values.size() ? values[r] : QString());
  }
  // Columns are refitted to the new text before RePositionInfo measures the grid.
  GridDeviceInfo->AutoSizeColumns(60);
  RePositionInfo();
}

void TFrameDeviceConnection::ReportVersion(int major, int minor) {
  // FCurrentMajor and FCurrentMinor are what ReadDeviceInformation compares with the newest
  // version and CheckDeviceSoftwareVersion with the device.
  FCurrentMajor = major;
  FCurrentMinor = minor;
  if (OnDeviceVersionChanged) OnDeviceVersionChanged(major, minor);
}

void TFrameDeviceConnection::StatusUpdate(bool newDeviceType) {
  // Grid and identity are cleared first, so whatever is shown afterwards belongs to this check.
  ResetInfoGrid();
  FIdentity = TDeviceIdentity{};
  // Provisional version: the newest known version if one is set, else the current one;
  // ReadDeviceInformation reports the device's own later.
  ReportVersion(NewestMajorVer() > 0 ? NewestMajorVer() : CurrentMajorVer(),
                NewestMajorVer() > 0 ? NewestMinorVer() : CurrentMinorVer());
  ImgOK->hide();
  ImgFail->hide();
  if (FConnected) {
    LblStatus->setText(conn::TxtConnected());
    ImgOK->show();
    // Order: switch state, then the identity read, which may change FDeviceTypeID, then the
    // version check, whose file name depends on the device type.
    UpdateMainSwitchState();
    ReadDeviceInformation();
    StartVersionCheck();
  } else {
    LblStatus->setText(conn::TxtNotConnected());
    ImgFail->show();
    // Not connected but answered with an unknown type: the info read in CheckConnection is shown
    // now, after ResetInfoGrid above cleared the grid.
    if (!FUnknownHeaders.isEmpty()) ShowInfo(FUnknownHeaders, FUnknownValues);
    BtnUpdateDeviceSW->setEnabled(false);
  }
  SetOffline(!FConnected);
  // Enabled only while connected to a family with a main switch.
  TSMainSwitch->setEnabled(FConnected && HasMainSwitch());
  ShowDevicePicture();
  if (OnConnectionStatusChanged) OnConnectionStatusChanged(FConnected);
  (void)newDeviceType;  // the device frames learn a new family through OnDeviceTypeChanged
}

void TFrameDeviceConnection::ReadDeviceInformation() {
  if (!FLink) return;
  if (OnStartTransaction) OnStartTransaction();
  try {
    // A failed identification leaves an empty identity, so the type ID and grid stay as reset.
    FIdentity = IdentifyDevice(*FLink, false);
    FDeviceTypeID = FIdentity.TypeID;
    ShowInfo(FIdentity.InfoHeaders, FIdentity.InfoValues);
  } catch (const std::exception&) {
    FIdentity = TDeviceIdentity{};
  }
  if (OnEndTransaction) OnEndTransaction();
  int newestMajor = NewestMajorVer(), newestMinor = NewestMinorVer();
  // With no newest version set, the newest version the family supports is used.
  if (newestMajor <= 0) NewestSupportedVersion(DeviceType(), newestMajor, newestMinor);
  // A device that reported no major version is taken to run the newest version.
  if (FIdentity.Major <= 0)
    ReportVersion(newestMajor, newestMinor);
  else
    ReportVersion(FIdentity.Major, FIdentity.Minor);
  // When IsNewerVersion holds for the reported version against the newest one, the device is
  // flagged, a warning shown and the owner told.
  if (conn::IsNewerVersion(FCurrentMajor, FCurrentMinor, newestMajor, newestMinor)) {
    FWrongDeviceSW = true;
    ShowMessageDlg(conn::TxtWrongDeviceSW(), QMessageBox::Warning);
    if (OnWrongDeviceSW) OnWrongDeviceSW();
  }
}

void TFrameDeviceConnection::StartVersionCheck() {
  // Without a version handler neither the build version nor a check is started.
  if (!FDeviceVersionHandler) return;
  // The build version sent is the current one, which is the identified device's version while
  // connected.
  FDeviceVersionHandler->SetBuildVersion(conn::BuildVersionText(CurrentMajorVer(), CurrentMinorVer()));
  // Downloads go to the user's own folder: the program folder may be read-only.
  // Without a download folder nothing is downloaded.
  if (!FDeviceVersionHandler->SetupTempFileName.isEmpty()) {
    // Only the folder of the existing temp name is kept; the file name is replaced by one for the
    // current device family in that folder.
    const QString folder = QFileInfo(FDeviceVersionHandler->SetupTempFileName).absolutePath();
    FDeviceVersionHandler->SetupTempFileName = conn::DeviceSoftwareFileName(folder, DeviceType());
  }
  // The download check itself runs only with automatic updates on and not suppressed; otherwise
  // only build version and file name are set.
  if (FAutomaticUpdates && !FNoAutoUpdate) {
    LblDeviceSoftwareStatus->setText(conn::SoftwareStatusText(conn::ssChecking));
    BtnUpdateDeviceSW->setEnabled(false);
    FDeviceVersionHandler->CheckVersionAsTask();
  }
}

// The grid changes only if the read of the unrecognised device succeeds.
void TFrameDeviceConnection::ReadUnknownDeviceInfo() {
  if (!FLink) return;
  QStringList h, v;
  if (kv::ReadUnknownDeviceInfo(*FLink, h, v)) ShowInfo(h, v);
}

// Returns false only when the device reports a major version above zero that differs in major or
// minor from the page's; page 3.2 against device 3.1 warns and returns false, a device reporting 0
// passes.
bool TFrameDeviceConnection::CheckDeviceSoftwareVersion() {
  // Without a link nothing can be compared, so callers go on.
  if (!FLink) return true;
  try {
    const TDeviceIdentity id = IdentifyDevice(*FLink, false);
    if (id.Major > 0 && (id.Major != FCurrentMajor || id.Minor != FCurrentMinor)) {
      ShowMessageDlg(conn::TxtVersionNotAligned(), QMessageBox::Warning);
      return false;
    }
  } catch (const std::exception&) {
    // Nothing answered: the read or write that follows reports the connection.
  }
  return true;
}

// --- Ports and USB ---

bool TFrameDeviceConnection::RefreshCOMPorts(bool checkConnection) {
  // The port chosen before refreshing, looked up by location in the new list.
  const QString old = SelectedCOMPort();
  // Refresh may change the combo's selection; FInternalCall keeps COMPortChosen from starting a
  // check for it.
  FInternalCall = true;
  CBCOMPort->Refresh();
  FInternalCall = false;
  bool found = false;
  // Found only when an entry's location equals the old port.
  for (const TCOMInfo& p : CBCOMPort->Ports())
    if (p.Location == old) found = true;
  // A check runs only when the caller asks and the old port is still listed.
  if (found && checkConnection) CheckConnection();
  return found;
}

void TFrameDeviceConnection::COMPortChosen() {
  // Ignores changes made by code and any made while a check is running.
  if (FInternalCall || FInCheckConnection) return;
  // Leaving the typed path unchanged is no new choice.
  if (SelectedCOMPort() == FCheckedPort && FConnected) return;
  CheckConnection();
}

void TFrameDeviceConnection::SetDetectUSBChange(bool on) {
  // Nothing happens when the requested state already holds; a non-null FUSB is the on state.
  if (on == (FUSB != nullptr)) return;
  if (on) {
    // Created with this frame as Qt parent and deleted explicitly when detection is turned off.
    FUSB = new TpkzUSB(this);
    connect(FUSB, &TpkzUSB::arrived, this, [this] { USBAttached(); });
    connect(FUSB, &TpkzUSB::removed, this, [this] { USBRemoved(); });
  } else {
    delete FUSB;
    FUSB = nullptr;
  }
}

void TFrameDeviceConnection::USBAttached() {
  // Runs only with detection enabled in the check box, while not connected and outside another
  // check or USB handling.
  if (FInUSBChange || FInCheckConnection || !CBDetectOnUSBChange->isChecked() || FConnected) return;
  FInUSBChange = true;
  WaitMessage(conn::TxtUSBAttached());
  // Gives the new adapter time to appear in the port list before the refresh.
  WaitResponsive(conn::kUSBSettleMs);
  RefreshCOMPorts(false);
  const TCOMInfoList ports = CBCOMPort->Ports();
  // Ports are tried in the order USBSearchOrder gives for the list size, and the search stops at
  // the first connection.
  for (int i : conn::USBSearchOrder(static_cast<int>(ports.size()))) {
    FInternalCall = true;
    // The port is set silently and then checked explicitly, so each port is checked once.
    CBCOMPort->SetSelectedCOMPort(ports[i].Location);
    FInternalCall = false;
    CheckConnection();
    if (FConnected) break;
  }
  // No port answered: the selection is cleared so no stale port stays chosen.
  if (!FConnected) {
    FInternalCall = true;
    CBCOMPort->setCurrentIndex(-1);
    CBCOMPort->setEditText(QString());
    FInternalCall = false;
  }
  WaitMessage(QString());
  FInUSBChange = false;
}

void TFrameDeviceConnection::USBRemoved() {
  // Only a connected link can be lost, so nothing happens otherwise.
  if (FInUSBChange || FInCheckConnection || !FConnected) return;
  FInUSBChange = true;
  const QString selected = SelectedCOMPort();
  RefreshCOMPorts(false);
  bool present = false;
  for (const TCOMInfo& p : CBCOMPort->Ports())
    if (p.Location == selected) present = true;
  // A typed path (a pseudo-terminal, an adapter the system does not list) is never in the
  // list: it is gone when its device node is.
  if (!present && !selected.isEmpty() && QFile::exists(selected)) present = true;
  // Re-checked only when the selected port is gone, so StatusUpdate shows the result for it.
  if (!present) CheckConnection();
  FInUSBChange = false;
}

// --- Addresses ---

void TFrameDeviceConnection::DeviceIDChanged() {
  // Values set by SetDeviceAddress under FInternalCall are not reported back to the owner.
  if (FInternalCall) return;
  if (OnDeviceAddressChange) OnDeviceAddressChange(this, static_cast<quint32>(SEDeviceID->value()));
  // Each change restarts the single-shot timer, so stepping quickly through several IDs leads to
  // one check after the delay.
  if (CBAutoConnect->isChecked()) FConnectTimer.start();
}

void TFrameDeviceConnection::ConnectTimerTick() { CheckConnection(); }

// Code that checks a button under FInternalCall is ignored; a user click switches handler type,
// visible group and layout, then checks the new link.
void TFrameDeviceConnection::LinkKindClicked() {
  if (FInternalCall) return;
  const bool tcp = RBModbusTCP->isChecked();
  // The handler type is set here, so ApplyLinkToHandler in the check finds it already matching.
  if (FModbusConnectionHandler) FModbusConnectionHandler->SetModbusConnectionType(tcp ? mctTCPIP : mctRS485);
  GBConnection->setVisible(!tcp);
  GBConnectionTCP->setVisible(tcp);
  RePositionInfo();
  CheckConnection();
}

quint32 TFrameDeviceConnection::DeviceAddressRS485() const { return static_cast<quint32>(SEDeviceID->value()); }
quint32 TFrameDeviceConnection::DeviceAddressTCPIP() const { return EdIPAddress->Address(); }

// The serial link's address is the Modbus device ID, the TCP link's the packed IPv4 address.
quint32 TFrameDeviceConnection::DeviceAddress() const {
  return SerialLink() ? DeviceAddressRS485() : DeviceAddressTCPIP();
}

void TFrameDeviceConnection::SetDeviceAddress(quint32 address) {
  // An unchanged address is skipped unless FForceAddressCheck is set.
  if (address == DeviceAddress() && !FForceAddressCheck) return;
  FInternalCall = true;
  // The address goes into whichever control the current link shows, through DeviceIDOfAddress for
  // the spin box.
  if (SerialLink())
    SEDeviceID->setValue(conn::DeviceIDOfAddress(address));
  else
    EdIPAddress->SetAddress(address);
  FInternalCall = false;
  // FInternalCall kept DeviceIDChanged from starting the timer, so exactly one check runs here.
  CheckConnection();
}

quint32 TFrameDeviceConnection::DataAqDeviceAddress() const {
  // Zero when no handler is set.
  return FModbusConnectionHandler ? FModbusConnectionHandler->ServerAddress() : 0;
}

// Connects the link to another address without touching the controls; FConnected follows the
// result, but the status row is not updated.
void TFrameDeviceConnection::SetDataAqDeviceAddress(quint32 address) {
  if (!FLink) return;
  ApplyLinkToHandler();
  FConnected = FLink->ConnectTo(address);
}

QString TFrameDeviceConnection::SelectedCOMPort() const { return CBCOMPort->SelectedCOMPort(); }

// Sets the port silently; no check is started.
void TFrameDeviceConnection::SetSelectedCOMPort(const QString& port) {
  FInternalCall = true;
  CBCOMPort->SetSelectedCOMPort(port);
  FInternalCall = false;
}

// Formatting and parsing follow the current link kind: TCP when the TCP button is checked.
QString TFrameDeviceConnection::DeviceAddressToStr(quint32 address) const {
  return conn::DeviceAddressToStr(address, !SerialLink());
}

quint32 TFrameDeviceConnection::StrToDeviceAddress(const QString& text) const {
  return conn::StrToDeviceAddress(text, !SerialLink());
}

// While connected to an identified device its version; otherwise the newest set version or, if
// none, the newest the family supports, the locked family on a locked frame.
int TFrameDeviceConnection::CurrentMajorVer() const {
  if (FConnected && FIdentity.Major > 0) return FIdentity.Major;
  int major = FNewestMajorVer, minor = FNewestMinorVer;
  if (major <= 0) NewestSupportedVersion(FLockDevice ? FLockedDeviceType : DeviceType(), major, minor);
  return major;
}

int TFrameDeviceConnection::CurrentMinorVer() const {
  // Same choice as CurrentMajorVer, so major and minor always come from one source.
  if (FConnected && FIdentity.Major > 0) return FIdentity.Minor;
  int major = FNewestMajorVer, minor = FNewestMinorVer;
  if (major <= 0) NewestSupportedVersion(FLockDevice ? FLockedDeviceType : DeviceType(), major, minor);
  return minor;
}

bool TFrameDeviceConnection::AutoConnectOnDeviceIDChange() const { return CBAutoConnect->isChecked(); }
void TFrameDeviceConnection::SetAutoConnectOnDeviceIDChange(bool on) { CBAutoConnect->setChecked(on); }
bool TFrameDeviceConnection::FindConnectionOnUSBChange() const { return CBDetectOnUSBChange->isChecked(); }
void TFrameDeviceConnection::SetFindConnectionOnUSBChange(bool on) { CBDetectOnUSBChange->setChecked(on); }

// The port is restored silently, so loading never starts a check.
void TFrameDeviceConnection::LoadFromIni(const TIniFile& ini) {
  FInternalCall = true;
  CBCOMPort->LoadSelectedCOMPort(ini);
  FInternalCall = false;
  // Both options default to off when the settings file has no value.
  CBAutoConnect->setChecked(ini.ReadBool(SecGeneral, "AutoConnect", false));
  CBDetectOnUSBChange->setChecked(ini.ReadBool(SecGeneral, "DetectOnUSBChange", false));
}

void TFrameDeviceConnection::SaveToIni(TIniFile& ini) const {
  CBCOMPort->SaveSelectedCOMPort(ini);
  ini.WriteBool(SecGeneral, "AutoConnect", CBAutoConnect->isChecked());
  ini.WriteBool(SecGeneral, "DetectOnUSBChange", CBDetectOnUSBChange->isChecked());
}

// --- Main switch and clock ---

TDeviceProperties* TFrameDeviceConnection::Description() {
  // Prefers FDevice when no family is identified or its family matches; otherwise a family
  // description created on demand and replaced only when the family changes; null when no family
  // is known and no FDevice is set.
  const TDeviceType family = DeviceType();
  if (FDevice && (family == dtUnknown || FDevice->FDeviceType == family)) return FDevice;
  if (family == dtUnknown) return nullptr;
  if (!FFamilyDevice || FFamilyDevice->FDeviceType != family) FFamilyDevice = CreateFamilyProperties(family);
  return FFamilyDevice.get();
}

bool TFrameDeviceConnection::HasMainSwitch() {
  // A nonzero FMainSwitchLabel means a switch whatever the description says.
  if (FMainSwitchLabel != 0) return true;
  const TDeviceProperties* d = Description();
  return d && d->MainSwitchRow() >= 0;
}

bool TFrameDeviceConnection::MainSwitchOn() {
  // A device without a switch counts as on.
  if (!HasMainSwitch()) return true;
  TDeviceProperties* d = Description();
  // Without description or link the state cannot be read and is reported as off.
  if (!d || !FLink) return false;
  if (OnInitParameterRequest) OnInitParameterRequest();
  bool on = false;
  try {
    on = ReadWriteState(*d, *FLink).MainSwitchOn;
  } catch (const std::exception&) {
    // A failed read is reported as off.
    on = false;
  }
  if (OnDoneParameterRequest) OnDoneParameterRequest();
  return on;
}

void TFrameDeviceConnection::UpdateMainSwitchState() {
  // A family without a switch is always "on".
  const bool on = HasMainSwitch() ? MainSwitchOn() : true;
  // Signals are blocked so setting the state does not run MainSwitchClicked.
  const QSignalBlocker block(TSMainSwitch);
  TSMainSwitch->setChecked(on);
}

// Returns true at once when the switch reads off; otherwise asks through the owner's dialog if
// set, else a Yes/No box, and on yes sets turnOffAutomatically; it writes nothing itself.
bool TFrameDeviceConnection::MainSwitchOff(bool& turnOffAutomatically, const QString& deviceName) {
  if (!MainSwitchOn()) return true;
  const bool ok = OnWriteMainSwitchDlg
                      ? OnWriteMainSwitchDlg(deviceName)
                      : ShowMessageDlg(conn::TxtMainSwitchOff(deviceName), QMessageBox::Question,
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  if (ok) turnOffAutomatically = true;
  return ok;
}

void TFrameDeviceConnection::SetMainSwitch(bool value) {
  TDeviceProperties* d = Description();
  if (!d || !FLink) return;
  try {
    // Only EOperationError is shown to the user; other exceptions leave this method.
    kv::SetMainSwitch(*d, *FLink, value);
  } catch (const EOperationError& e) {
    ShowMessageDlg(e.Message(), QMessageBox::Warning);
  }
}

void TFrameDeviceConnection::MainSwitchClicked() {
  // The toggle has already flipped when clicked arrives, so isChecked is the wanted state.
  const bool wanted = TSMainSwitch->isChecked();
  if (!FConnected) {
    // Not connected: the toggle is flipped back silently and a warning shown.
    const QSignalBlocker block(TSMainSwitch);
    TSMainSwitch->setChecked(!wanted);
    ShowMessageDlg(conn::TxtCannotReadParameters(), QMessageBox::Warning);
    return;
  }
  // The device state is read first and written only if it differs.
  if (MainSwitchOn() != wanted) SetMainSwitch(wanted);
  if (OnSetUIParameters) OnSetUIParameters();
  // Read again so the toggle shows what the device reports after the write.
  UpdateMainSwitchState();
}

void TFrameDeviceConnection::GetTime() {
  TDeviceProperties* d = Description();
  // Needs a connection, a description with clock registers and a link; otherwise nothing happens.
  if (!FConnected || !d || !d->ClockRegisters() || !FLink) return;
  if (OnStartTransaction) OnStartTransaction();
  if (FModbusProgress) FModbusProgress->setMaximum(2);
  try {
    // The read time is shown in the user's locale in short format.
    LblControllerTime->setText(QLocale().toString(ReadDeviceClock(*d, *FLink), QLocale::ShortFormat));
  } catch (const EOperationError& e) {
    ShowMessageDlg(e.Message(), QMessageBox::Warning);
  }
  if (OnEndTransaction) OnEndTransaction();
}

void TFrameDeviceConnection::SyncClock() {
  TDeviceProperties* d = Description();
  if (!FConnected || !d || !d->ClockRegisters() || !FLink) return;
  if (OnStartTransaction) OnStartTransaction();
  try {
    // The label shows the time SetDeviceClock returns.
    LblControllerTime->setText(QLocale().toString(SetDeviceClock(*d, *FLink), QLocale::ShortFormat));
  } catch (const EOperationError& e) {
    ShowMessageDlg(e.Message(), QMessageBox::Warning);
  }
  if (OnEndTransaction) OnEndTransaction();
}

// Function-local static shared by all frames; UpdateDeviceSW uses it only when it tests true.
TWPXUpdateRunner& WPXUpdateRunner() {
  static TWPXUpdateRunner runner;
  return runner;
}

void TFrameDeviceConnection::UpdateDeviceSW(const QString& fileName) {
  // A serial link with no port cannot be updated.
  if (SerialLink() && SelectedCOMPort().isEmpty()) {
    ShowMessageDlg(TrQ("First connect to a device"), QMessageBox::Critical);
    return;
  }
  // The device restarts during the update: no automatic reconnection meanwhile.
  const bool autoConnect = AutoConnectOnDeviceIDChange(), findOnUSB = FindConnectionOnUSBChange();
  // Both options are turned off during the update and restored afterwards, also when no update
  // ran.
  SetAutoConnectOnDeviceIDChange(false);
  SetFindConnectionOnUSBChange(false);
  bool useDefault = true, updated = false;
  // The owner may run the update itself: clearing useDefault skips the built-in runner, and
  // updated carries the result.
  if (OnUpdateDeviceSoftware) OnUpdateDeviceSoftware(this, fileName, useDefault, updated);
  // The built-in runner is used only for these two families.
  const bool wpx = DeviceType() == dtRDC210 || DeviceType() == dtRDC260;
  if (useDefault && wpx && WPXUpdateRunner()) {
    TWPXUpdateRequest r;
    r.FileName = fileName;
    r.PortName = SelectedCOMPort();
    // Mode8E1 is set when the handler's parity reads 2.
    r.Mode8E1 = FModbusConnectionHandler && FModbusConnectionHandler->Parity() == 2;
    r.ModbusAddr = int(DeviceAddressRS485());
    r.OnDisconnect = [this] {
      // The flashing program needs the serial port for itself: no port, no link of ours
      // on it; the check after the update sets the chosen port again.
      if (FModbusConnectionHandler) FModbusConnectionHandler->SetSerialPort(QString());
      // The page shows not connected while the device is being flashed.
      FConnected = false;
      StatusUpdate(false);
    };
    // After flashing, a fresh check restores port and status.
    r.OnReconnect = [this] { CheckConnection(); };
    // The owner's hook can refuse the update; without a hook the runner's value of allowed stays.
    r.OnBefore = [this](bool& allowed) {
      if (OnBeforeDeviceSoftwareUpdate) allowed = OnBeforeDeviceSoftwareUpdate(this);
    };
    r.OnAfter = [this] {
      if (OnAfterDeviceSoftwareUpdate) OnAfterDeviceSoftwareUpdate(this);
    };
    // The runner gets the top-level window as parent for anything it shows.
    updated = WPXUpdateRunner()(window(), r);
  }
  SetAutoConnectOnDeviceIDChange(autoConnect);
  SetFindConnectionOnUSBChange(findOnUSB);
  // Only a successful update changes the text and disables the button until a new version is
  // reported.
  if (updated) {
    LblDeviceSoftwareStatus->setText(TrQ("Device software updated. Connect again once the device has restarted"));
    BtnUpdateDeviceSW->setEnabled(false);
  }
}

// --- Layout ---

void TFrameDeviceConnection::ShowDevicePicture() {
  // Connected: the identified family; otherwise the locked family on a locked frame, else unknown.
  const TDeviceType family = FConnected ? DeviceType() : (FLockDevice ? FLockedDeviceType : dtUnknown);
  const QString key = FamilyKey(family);
  QPixmap pm;
  // The family pictures are the program's resources; without them (tests) a plain frame.
  const QString file = QStringLiteral(":/pictures/family_%1.svg").arg(key);
  // The resource picture is scaled to the label; an empty key or a missing file leaves pm null.
  if (!key.isEmpty() && QFile::exists(file)) pm = QIcon(file).pixmap(ImgDevice->size());
  if (pm.isNull()) {
    pm = QPixmap(ImgDevice->size());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 2));
    p.setBrush(palette().color(QPalette::Base));
    // The placeholder rectangle is inset 20 px at the sides and 30 px at top and bottom with 8 px
    // corners; palette colours make it follow the style.
    p.drawRoundedRect(QRectF(pm.rect()).adjusted(20, 30, -20, -30), 8, 8);
    p.setPen(palette().color(QPalette::Text));
    // A question mark when no family key exists, else the family name.
    p.drawText(pm.rect(), Qt::AlignCenter, key.isEmpty() ? QStringLiteral("?") : FamilyName(family));
  }
  ImgDevice->setPixmap(pm);
}

// Places one column by hand: radio row, link group, status row, info group, then software, clock
// and main-switch groups, with the device picture to the right; the minimum size is then set to
// the box all of these fill.
void TFrameDeviceConnection::RePositionInfo() {
  // Nothing is placed before BuildControls has created the info group.
  if (!GBDeviceInfo) return;
  const int margin = 8;
  int y = margin;
  const int x = margin;
  // isVisibleTo tests the explicit hidden state, so this works before the frame is shown.
  if (RBModbusRTU->isVisibleTo(this)) {
    const QSize r = RBModbusRTU->sizeHint();
    RBModbusRTU->setGeometry(x, y, r.width(), r.height());
    const QSize t = RBModbusTCP->sizeHint();
    RBModbusTCP->setGeometry(x + r.width() + 16, y, t.width(), t.height());
    y += std::max(r.height(), t.height()) + conn::kGroupGap;
  }
  QGroupBox* link = SerialLink() ? GBConnection : GBConnectionTCP;
  // Activating the layout first makes sizeHint reflect the current contents.
  if (link->layout()) link->layout()->activate();
  const QSize ls = link->sizeHint();
  // The link group is at least 420 px wide.
  const int linkWidth = std::max(ls.width(), 420);
  link->setGeometry(x, y, linkWidth, ls.height());
  int linkBottom = y + ls.height() + conn::kGroupGap;
  // The status row is at least 22 px high.
  const int statusH = std::max(PnlStatus->sizeHint().height(), 22);
  PnlStatus->setGeometry(x, linkBottom, linkWidth, statusH);
  linkBottom += statusH;

  // The grid shows every line without scrolling; its group takes the grid's size, at
  // least the minimum width and as wide as the groups stacked below need.
  const int frame = 2 * GridDeviceInfo->frameWidth();
  // The grid frame is counted on both sides.
  int gridW = frame, gridH = frame;
  for (int c = 0; c < GridDeviceInfo->Model()->ColCount(); ++c) gridW += GridDeviceInfo->columnWidth(c);
  for (int r = 0; r < GridDeviceInfo->Model()->RowCount(); ++r) gridH += GridDeviceInfo->rowHeight(r);
  GridDeviceInfo->setFixedSize(gridW, gridH);
  GBDeviceInfo->layout()->activate();
  // The group's border and margins: its hint width minus the grid width.
  const int infoChrome = GBDeviceInfo->sizeHint().width() - gridW;
  QList<QGroupBox*> below;
  for (QGroupBox* g : {GBDeviceSoftware, GBClock, GBMainSwitch})
    if (g->isVisibleTo(this)) below << g;
  // A 300 px grid with 20 px of group border needs 320; a clock group hinting 350 raises that to
  // 350.
  int infoW = std::max(conn::kMinInfoWidth, gridW + infoChrome);
  for (QGroupBox* g : below) {
    g->layout()->activate();
    infoW = std::max(infoW, g->sizeHint().width());
  }
  // Every group of the column ends on one right edge: the widest decides.
  infoW = std::max(infoW, linkWidth);
  // Link group and status row are widened when the column is wider than them.
  if (infoW > linkWidth) {
    link->resize(infoW, link->height());
    PnlStatus->resize(infoW, PnlStatus->height());
  }
  // The value column takes what the group has to spare.
  const int spare = infoW - infoChrome - gridW;
  if (spare > 0 && GridDeviceInfo->Model()->ColCount() > 1) {
    const int last = GridDeviceInfo->Model()->ColCount() - 1;
    GridDeviceInfo->setColumnWidth(last, GridDeviceInfo->columnWidth(last) + spare);
    GridDeviceInfo->setFixedSize(gridW + spare, gridH);
    GBDeviceInfo->layout()->activate();
  }
  int gy = linkBottom + conn::kGroupGap;
  const int infoH = GBDeviceInfo->sizeHint().height();
  GBDeviceInfo->setGeometry(x, gy, infoW, infoH);
  gy += infoH;
  for (QGroupBox* g : below) {
    gy += conn::kGroupGap;
    const int h = g->sizeHint().height();
    g->setGeometry(x, gy, infoW, h);
    gy += h;
  }
  // The picture goes beside the link group, or beside the widest group when the page
  // is too narrow for that.
  const int widest = std::max(linkWidth, infoW);
  // The picture goes right of the link group; if that passes the frame's right edge it moves right
  // of the widest group, and a frame of zero width keeps the first place.
  int px = x + link->width() + margin;
  if (width() > 0 && px + ImgDevice->width() > width()) px = x + widest + margin;
  ImgDevice->move(px, link->y());
  // The minimum size covers both the column and the picture plus the margin.
  setMinimumSize(std::max(px + ImgDevice->width(), x + widest) + margin,
                 std::max(gy, link->y() + ImgDevice->height()) + margin);
}

void TFrameDeviceConnection::showEvent(QShowEvent* event) {
  TFrameCommonBase::showEvent(event);
  // Controls take the style's fonts and margins when first shown; place them after that.
  QTimer::singleShot(0, this, [this] {
    GridDeviceInfo->AutoSizeColumns(60);
    RePositionInfo();
  });
}

void TFrameDeviceConnection::changeEvent(QEvent* event) {
  TFrameCommonBase::changeEvent(event);
  // Another style brings other margins, fonts and colours.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::PaletteChange) {
    // Columns are refitted and the column re-laid out, and the placeholder picture is redrawn
    // because it uses palette colours.
    GridDeviceInfo->AutoSizeColumns(60);
    RePositionInfo();
    ShowDevicePicture();
  }
}

void TFrameDeviceConnection::resizeEvent(QResizeEvent* event) {
  TFrameCommonBase::resizeEvent(event);
  // Re-run on every resize, so the picture can move right of the widest group when the frame gets
  // narrower.
  RePositionInfo();
}

}  // namespace kv
