// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_system.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "devices/rdc210/rdc210_labels.h"
#include "devices/rdc210/rdc210_properties.h"
#include "model/modbus_item.h"
#include "model/translate_qt.h"
#include "modbus/parameter_handler.h"
#include "units/unit_controller.h"

namespace kv {

TFrameSystem::TFrameSystem(QWidget* parent) : TFrameRDC210GroupedPage(QStringLiteral("System"), parent) {}

// The cast gives null when the properties belong to another device type; every caller checks for
// that.
TRDC210Properties* TFrameSystem::Rdc() const { return dynamic_cast<TRDC210Properties*>(DeviceProperties()); }

// Both calls return early until FinishGroup has built the connection controls and the device is
// set up.
void TFrameSystem::SetDeviceProperties(TDeviceProperties* properties) {
  TFrameRDC210GroupedPage::SetDeviceProperties(properties);
  FillConnectionLists();
  ShowConnectionSettings();
}

void TFrameSystem::FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) {
  // The connection controls are appended under the rows of any group that has kept rows and a
  // grid.
  if (group.Kept.empty() || !grid) return;
  // Each line goes to the next free grid row: label in column 0, control in column 1, with the
  // label as buddy and an object name with the prefix Lbl.
  auto addLine = [&](const QString& caption, QWidget* control, const char* name) {
    auto* lbl = new QLabel(caption, box);
    lbl->setObjectName(QStringLiteral("Lbl") + QLatin1String(name));
    lbl->setBuddy(control);
    control->setObjectName(QLatin1String(name));
    control->setMinimumWidth(150);
    const int line = grid->rowCount();
    grid->addWidget(lbl, line, 0);
    grid->addWidget(control, line, 1, Qt::AlignLeft);
  };
  FAddress = new QSpinBox(box);
  FBaudRate = new QComboBox(box);
  FSerialMode = new QComboBox(box);
  addLine(TrQ("Modbus address:"), FAddress, "SpinModbusAddress");
  addLine(TrQ("Baudrate:"), FBaudRate, "CmbBaudrate");
  addLine(TrQ("Serial mode:"), FSerialMode, "CmbSerialMode");
  FBtnRead = new QPushButton(TrQ("Rea&d connection settings"), box);
  FBtnRead->setObjectName(QStringLiteral("BtnReadConnection"));
  FBtnWrite = new QPushButton(TrQ("Wri&te connection settings"), box);
  FBtnWrite->setObjectName(QStringLiteral("BtnWriteConnection"));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(FBtnRead);
  buttons->addWidget(FBtnWrite);
  buttons->addStretch(1);
  int line = grid->rowCount();
  // The buttons and the note below them span four columns, so the caption column width does not
  // grow with them.
  grid->addLayout(buttons, line, 0, 1, 4);
  // Read-only text that never scrolls: the two notes fit.
  auto* memo = new QLabel(rdc210::ConnectionMemoText(), box);
  memo->setObjectName(QStringLiteral("MemoConnection"));
  memo->setWordWrap(true);
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  memo->setContentsMargins(0, 6, 0, 0);
  grid->addWidget(memo, line + 1, 0, 1, 4);
  connect(FBtnRead, &QPushButton::clicked, this, [this] { ReadConnectionSettings(); });
  connect(FBtnWrite, &QPushButton::clicked, this, [this] { WriteConnectionSettings(); });
  // The buttons start disabled until the connection state reports a connection.
  ConnectionChanged(false);
}

void TFrameSystem::AfterSetup() {
  FillConnectionLists();
  ShowConnectionSettings();
}

void TFrameSystem::FillConnectionLists() {
  TParameterHandler* h = Handler();
  if (!h || !FAddress) return;
  // The page fills these three controls itself through ShowConnectionSettings, so they are flagged
  // as manually maintained.
  for (int row : {rdc210::G11, rdc210::G12, rdc210::G13}) h->Param(row)->FUIControlManuallyMaintained = true;
  const TModbusParameter* a = h->Param(rdc210::G11);
  // The spin box range comes from the parameter's limits, truncated to int.
  FAddress->setRange(int(a->FMin), int(a->FMax));
  FAddress->setToolTip(a->Description());
  // The combo items follow the enum values' order, so a combo index is the value that
  // ShowConnectionSettings sets and WriteConnectionSettings writes back.
  auto fill = [&](QComboBox* c, int row) {
    QStringList items;
    h->Param(row)->FEnumVals.AddToStrings(items);
    c->clear();
    c->addItems(items);
    c->setToolTip(h->Param(row)->Description());
  };
  fill(FBaudRate, rdc210::G12);
  fill(FSerialMode, rdc210::G13);
}

void TFrameSystem::ShowConnectionSettings() {
  TRDC210Properties* d = Rdc();
  if (!d || !FAddress) return;
  // The values come from the device object, not from the parameter handler, so they change only
  // through this page or a connection read.
  FAddress->setValue(d->ModbusAddress());
  FBaudRate->setCurrentIndex(d->ModbusBaudRate());
  FSerialMode->setCurrentIndex(d->ModbusSerialMode());
}

void TFrameSystem::ConnectionChanged(bool connected) {
  if (FBtnRead) FBtnRead->setEnabled(connected);
  if (FBtnWrite) FBtnWrite->setEnabled(connected);
}

// Returns the hand-built control for G11, G12 and G13, and null for every other row.
QWidget* TFrameSystem::ControlForRow(int row) const {
  if (row == rdc210::G11) return FAddress;
  if (row == rdc210::G12) return FBaudRate;
  if (row == rdc210::G13) return FSerialMode;
  return nullptr;
}

void TFrameSystem::ReadConnectionSettings() {
  if (!OnReadRows) return;
  // The controls are refreshed only when OnReadRows reports success; a failed read leaves them as
  // they were.
  if (OnReadRows({rdc210::G11, rdc210::G12, rdc210::G13})) ShowConnectionSettings();
}

void TFrameSystem::WriteConnectionSettings() {
  TRDC210Properties* d = Rdc();
  if (!d || !OnWriteWords) return;
  // Declining leaves the device object and the controller unchanged.
  if (ShowMessageDlg(rdc210::WriteConnectionQuestion(), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The device object takes the new values first, since FillRS485ConnectionValues packs the words
  // from it.
  d->SetModbusAddress(FAddress->value());
  d->SetModbusBaudRate(FBaudRate->currentIndex());
  d->SetModbusSerialMode(FSerialMode->currentIndex());
  TWordList words;
  d->FillRS485ConnectionValues(words);
  // The packed words are written as one block starting at kConnectionSettingsRegister.
  OnWriteWords(rdc210::kConnectionSettingsRegister, QVector<quint16>(words.begin(), words.end()));
}

void TFrameSystem::RefreshTemperatureUnit() {
  // Every temperature unit row found in FRowOrder sets the unit from its enum position; if there
  // are several, the last one wins.
  for (int row : FRowOrder)
    if (const TModbusParameter* p = Param(row); p && rdc210::IsTemperatureUnitRow(*p))
      SetTemperatureUnit(rdc210::CelsiusForPosition(p->ZeroBasedEnum()));
  RefreshUnitLabels();
}

}  // namespace kv
