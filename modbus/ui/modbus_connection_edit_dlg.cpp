// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/ui/modbus_connection_edit_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "modbus/modbus_connection_handler.h"
#include "modbus/ui/com_info_list.h"
#include "modbus/ui/link_dialog_parts.h"

namespace kv {

namespace {

// A radio group in the shape of the design's radio group: a titled box of buttons whose
// ids are the entries' positions.
QGroupBox* MakeRadioGroup(const QString& title, const char* name, const QStringList& entries, int columns,
                          QButtonGroup*& group, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QLatin1String(name));
  auto* grid = new QGridLayout(box);
  group = new QButtonGroup(box);
  // Rows are the entry count divided by the columns, rounded up: 9 rates in 3 columns give 3 rows,
  // so entry 4 (14400) lands in row 1, column 1.
  const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
  for (int i = 0; i < entries.size(); ++i) {
    auto* b = new QRadioButton(entries[i], box);
    b->setObjectName(QLatin1String(name) + QLatin1Char('_') + QString::number(i));
    // The id is the entry's position, so checkedId() is directly the dialog index, and -1 when
    // nothing is checked.
    group->addButton(b, i);
    // Column-wise, as the design's groups fill.
    grid->addWidget(b, i % rows, i / rows);
  }
  // Spare height goes below the buttons, so groups side by side line up their entries.
  grid->setRowStretch(rows, 1);
  return box;
}

// Tab enters a radio group at its checked entry and arrows move inside it; Qt does this
// only once a group had the focus, so the dialog opens that way too.
void TabToCheckedEntry(QButtonGroup* group) {
  // With nothing checked the first button takes tab focus, so the group can still be reached from
  // the keyboard; every other button takes focus only by click.
  const bool anyChecked = group->checkedButton() != nullptr;
  for (QAbstractButton* b : group->buttons())
    b->setFocusPolicy(b->isChecked() || (!anyChecked && b == group->buttons().first()) ? Qt::StrongFocus
                                                                                        : Qt::ClickFocus);
}

}  // namespace

// Builds the serial tab and the timing tab, then loads the handler's current values.
TModbusConnectionEditDlg::TModbusConnectionEditDlg(TModbusConnectionHandler& handler, const QString& caption,
                                                   QWidget* parent)
    : QDialog(parent), FHandler(handler) {
  setObjectName(QStringLiteral("ModbusConnectionEditDlg"));
  setWindowTitle(caption);

  // The tabs and every widget below end up owned by the dialog through their parents or layouts.
  FPages = new QTabWidget(this);
  FPages->setObjectName(QStringLiteral("PageControl"));

  // Serial line.
  auto* serial = new QWidget;
  serial->setObjectName(QStringLiteral("TabSerial"));
  auto* serialLayout = new QVBoxLayout(serial);
  auto* portRow = new QHBoxLayout;
  auto* lblPort = new QLabel(TrQ("Serial &Port:"), serial);
  lblPort->setObjectName(QStringLiteral("LblPort"));
  FCmbPort = new QComboBox(serial);
  FCmbPort->setObjectName(QStringLiteral("CmbPort"));
  FCmbPort->setEditable(true);
  FCmbPort->setInsertPolicy(QComboBox::NoInsert);
  // The entries are device paths, not friendly names, so the shown text is the path itself and
  // SetValues can find a stored port by its text.
  FCmbPort->addItems(SerialPortNames());
  FCmbPort->setMinimumContentsLength(18);
  lblPort->setBuddy(FCmbPort);
  FCmbPort->setAccessibleName(PlainCaption(lblPort->text()));
  portRow->addWidget(lblPort);
  portRow->addWidget(FCmbPort, 1);
  serialLayout->addLayout(portRow);

  QStringList bauds;
  // Listed in DialogBaudRates order, so each radio id equals the dialog baud index.
  for (int b : DialogBaudRates) bauds << QString::number(b);
  serialLayout->addWidget(MakeRadioGroup(TrQ("&Baud Rate [bps]:"), "RgBaudRate", bauds, 3, FBaudRates, serial));
  auto* lineRow = new QHBoxLayout;
  // Entry positions match TSerialDialogValues: parity 0 none, 1 odd, 2 even; stop bits 0 one, 1
  // two.
  lineRow->addWidget(
      MakeRadioGroup(TrQ("P&arity:"), "RgParity", {TrQ("None"), TrQ("Odd"), TrQ("Even")}, 1, FParity, serial));
  lineRow->addWidget(
      MakeRadioGroup(TrQ("&Stop Bits:"), "RgStopBits", {TrQ("1 bit"), TrQ("2 bits")}, 1, FStopBits, serial));
  serialLayout->addLayout(lineRow);
  serialLayout->addStretch(1);
  FPages->addTab(serial, TrQ("Serial Communication"));

  // Transaction timing.
  auto* timing = new QWidget;
  timing->setObjectName(QStringLiteral("TabModbus"));
  auto* timingLayout = new QVBoxLayout(timing);
  auto* form = new QFormLayout;
  // Fields keep their size hint rather than stretching across the tab.
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  FEdRefetchDelay = AddNumberRow(form, TrQ("&Refetch Delay [ms]:"), "EdRefetchDelay",
                                 TrQ("Time delay before a transaction gets re-executed"), 0, 4294967295.0);
  FEdSendTimeout = AddNumberRow(form, TrQ("&Send Timeout [ms]:"), "EdSendTimeout",
                                TrQ("Total time-out period for write operations"), 0, 4294967295.0);
  FEdReceiveTimeout = AddNumberRow(form, TrQ("R&eceive Timeout [ms]:"), "EdReceiveTimeout",
                                   TrQ("Total time-out period for read operations"), 0, 4294967295.0);
  // A transaction is tried at least once.
  FEdMaxRetries = AddNumberRow(form, TrQ("&Maximum Retries:"), "EdMaxRetries",
                               TrQ("Number of trimes to retry a failed read or write operation"), 1, 4294967295.0);
  timingLayout->addLayout(form);
  FChkUseFastValues = new QCheckBox(TrQ("Use fast values when detecting device type"), timing);
  FChkUseFastValues->setObjectName(QStringLiteral("ChkUseFastValues"));
  timingLayout->addWidget(FChkUseFastValues);
  auto* buttons = new QHBoxLayout;
  auto* btnDefaults = new QPushButton(TrQ("Set default values"), timing);
  btnDefaults->setObjectName(QStringLiteral("BtnSetDefaultValues"));
  // Not auto-default, so Enter in a field still reaches OK rather than pressing a preset button.
  btnDefaults->setAutoDefault(false);
  auto* btnFast = new QPushButton(TrQ("Set fast values"), timing);
  btnFast->setObjectName(QStringLiteral("BtnSetFastValues"));
  btnFast->setAutoDefault(false);
  buttons->addWidget(btnDefaults);
  buttons->addWidget(btnFast);
  buttons->addStretch(1);
  timingLayout->addLayout(buttons);
  auto* note = new QLabel(
      TrQ("Note: Fast settings will not speed up communication with a connected device, but it will make user "
          "interface respond faster if no device is connected. If you experience connection issues, then use "
          "default values and deselect \"Use fast values...\""),
      timing);
  note->setObjectName(QStringLiteral("LblNote"));
  note->setWordWrap(true);
  timingLayout->addWidget(note);
  timingLayout->addStretch(1);
  FPages->addTab(timing, TrQ("Modbus Transaction Management"));

  // The presets fill only the timing fields and the check box; the handler changes only on OK.
  connect(btnDefaults, &QPushButton::clicked, this, [this] { SetTransactionValues(DefaultTransactionValues); });
  connect(btnFast, &QPushButton::clicked, this, [this] { SetTransactionValues(FastTransactionValues); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FPages);
  layout->addWidget(MakeOkCancel(this));

  // After each toggle the tab stop moves to the newly checked entry.
  for (QButtonGroup* g : {FBaudRates, FParity, FStopBits})
    connect(g, &QButtonGroup::idToggled, this, [g] { TabToCheckedEntry(g); });
  // Loaded from the handler once here; values changed on the handler later do not show in an open
  // dialog.
  SetValues(ReadSerialDialogValues(FHandler));
  FPages->setCurrentIndex(0);
}

TSerialDialogValues TModbusConnectionEditDlg::Values() const {
  TSerialDialogValues v;
  // Trimmed here and again in ApplySerialDialogValues.
  v.Port = FCmbPort->currentText().trimmed();
  v.BaudIndex = FBaudRates->checkedId();  // -1 (no entry) sets 38400
  // Unlike the rate, an unchecked parity or stop-bit group reads as 0: no parity, one stop bit.
  v.Parity = std::max(FParity->checkedId(), 0);
  v.StopBits = std::max(FStopBits->checkedId(), 0);
  // The range holds values to 0..4294967295 with no decimals, so each cast is exact.
  v.RefetchDelay = static_cast<quint32>(FEdRefetchDelay->value());
  v.SendTimeout = static_cast<quint32>(FEdSendTimeout->value());
  v.ReceiveTimeout = static_cast<quint32>(FEdReceiveTimeout->value());
  v.MaxRetries = static_cast<quint32>(FEdMaxRetries->value());
  v.UseFastSettingsForDetection = FChkUseFastValues->isChecked();
  return v;
}

void TModbusConnectionEditDlg::SetValues(const TSerialDialogValues& v) {
  // findText gives -1 for an unlisted port, clearing the selection; setEditText then shows the
  // port as typed text either way.
  FCmbPort->setCurrentIndex(FCmbPort->findText(v.Port));
  FCmbPort->setEditText(v.Port);
  // An index with no button leaves the previous check in place.
  if (auto* b = FBaudRates->button(v.BaudIndex)) b->setChecked(true);
  if (auto* b = FParity->button(v.Parity)) b->setChecked(true);
  if (auto* b = FStopBits->button(v.StopBits)) b->setChecked(true);
  // A quint32 converts to double exactly.
  FEdRefetchDelay->setValue(v.RefetchDelay);
  FEdSendTimeout->setValue(v.SendTimeout);
  FEdReceiveTimeout->setValue(v.ReceiveTimeout);
  FEdMaxRetries->setValue(v.MaxRetries);
  FChkUseFastValues->setChecked(v.UseFastSettingsForDetection);
  // Focus policies are set here too, since setChecked on a button that is already checked emits no
  // toggle.
  for (QButtonGroup* g : {FBaudRates, FParity, FStopBits}) TabToCheckedEntry(g);
}

void TModbusConnectionEditDlg::SetTransactionValues(const TTransactionValues& v) {
  FEdRefetchDelay->setValue(v.RefetchDelay);
  FEdSendTimeout->setValue(v.SendTimeout);
  FEdReceiveTimeout->setValue(v.ReceiveTimeout);
  FEdMaxRetries->setValue(v.MaxRetries);
  // Both presets also tick the fast-values box.
  FChkUseFastValues->setChecked(true);
}

void TModbusConnectionEditDlg::accept() {
  // Applied before QDialog::accept(), so the handler holds the new values by the time exec()
  // returns Accepted; FReopened keeps whether the port was closed and opened again.
  FReopened = ApplySerialDialogValues(FHandler, Values());
  QDialog::accept();
}

bool RS485ConnectionDetails(TModbusConnectionHandler& handler, QWidget* parent) {
  // Any other link type returns false without showing the dialog.
  if (handler.ModbusConnectionType() != mctRS485) return false;
  TModbusConnectionEditDlg dlg(handler, LinkDialogTitle(), parent);
  // The dialog lives on the stack and is destroyed when this returns.
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace kv
