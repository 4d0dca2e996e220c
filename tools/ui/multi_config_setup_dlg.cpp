// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/multi_config_setup_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "tools/copy_rules.h"
#include "tools/ui/tools_dialog_support.h"
#include "widgets/grid.h"

namespace kv {

// The count editor accepts 0 to kMaxMultiDevices. The grid starts with the rows
// InitialDeviceAddresses gives for no configured devices.
TMultiConfigSetupDlg::TMultiConfigSetupDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MultiConfigSetupDlg"));
  setWindowTitle(TrQ("Configure multiple devices setup"));
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(TrQ("&Number of devices:"), this);
  FSENumDevices = new QSpinBox(this);
  FSENumDevices->setObjectName(QStringLiteral("SENumDevices"));
  FSENumDevices->setRange(0, kMaxMultiDevices);
  label->setBuddy(FSENumDevices);
  FSENumDevices->setAccessibleName(TrQ("Number of devices:"));
  row->addWidget(label);
  row->addWidget(FSENumDevices);
  row->addStretch(1);
  FBtnScan = ToolsButton(TrQ("&Scan network for devices..."), "BtnScan", this);
  FBtnScan->setAutoDefault(false);
  row->addWidget(FBtnScan);
  outer->addLayout(row);
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridDevices"));
  FGrid->setAccessibleName(TrQ("Modbus Device ID"));
  outer->addWidget(FGrid, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = ToolsButton(TrQ("OK"), "BtnOK", this);
  ok->setDefault(true);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(ToolsButton(TrQ("Cancel"), "BtnCancel", this), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(buttons);
  // A count change rebuilds the grid through CountChanged. ShowAddresses blocks this signal while
  // it sets the count itself, which stops the rebuild from starting itself again.
  connect(FSENumDevices, &QSpinBox::valueChanged, this, &TMultiConfigSetupDlg::CountChanged);
  connect(FBtnScan, &QPushButton::clicked, this, &TMultiConfigSetupDlg::Scan);
  resize(420, 420);
  ShowAddresses(InitialDeviceAddresses({}));
}

// Visibility is decided when the dialog is shown, so an OnScan assigned after construction still
// shows the button.
void TMultiConfigSetupDlg::showEvent(QShowEvent* event) {
  FBtnScan->setVisible(bool(OnScan));
  QDialog::showEvent(event);
}

QString TMultiConfigSetupDlg::ToStr(quint32 a) const {
  // Without a converter the address appears as a decimal number, for example 17 gives "17".
  return DeviceAddressToStr ? DeviceAddressToStr(a) : QString::number(a);
}

void TMultiConfigSetupDlg::SetCurrentDevices(const std::vector<quint32>& configured) {
  ShowAddresses(InitialDeviceAddresses(configured));
}

// Clears the grid to 0×0 first so that no old cells survive. It then makes one header row plus one
// row per address, with a name column and an address column. An address of 0 shows as an empty
// cell. For example, {5, 0} gives rows "Device | Modbus Device ID", then a row showing "5", then
// an empty row.
void TMultiConfigSetupDlg::ShowAddresses(const std::vector<quint32>& addresses) {
  {
    const QSignalBlocker block(FSENumDevices);
    FSENumDevices->setValue(int(addresses.size()));
  }
  TKvGridModel* m = FGrid->Model();
  m->SetSize(0, 0);
  m->SetSize(1 + int(addresses.size()), 2);
  m->SetFixedRows(1);
  m->SetFixedCols(1);
  m->SetCell(0, 0, TrQ("Device"));
  m->SetCell(0, 1, TrQ("Modbus Device ID"));
  for (int i = 0; i < int(addresses.size()); ++i) {
    m->SetCell(i + 1, 0, DeviceEntryName(i + 1));
    m->SetCell(i + 1, 1, addresses[size_t(i)] ? ToStr(addresses[size_t(i)]) : QString());
    m->SetEditable(i + 1, 1, true);
  }
  FGrid->AutoSizeColumns(120);
}

int TMultiConfigSetupDlg::DeviceCount() const { return FSENumDevices->value(); }

// Blank text gives 0. Otherwise the converter is used when set, and without one the text must be a
// plain decimal number. For example, "12" gives 12, while "12a" fails and gives 0.
quint32 TMultiConfigSetupDlg::DeviceAddress(int n) const {
  const QString text = FGrid->Model()->Cell(n + 1, 1).trimmed();
  if (text.isEmpty()) return 0;
  if (StrToDeviceAddress) return StrToDeviceAddress(text);
  bool ok = false;
  const uint v = text.toUInt(&ok);
  return ok ? v : 0;
}

std::vector<quint32> TMultiConfigSetupDlg::Addresses() const {
  std::vector<quint32> out;
  // Reads every data row: the grid's row count minus the one header row.
  for (int i = 0; i < FGrid->Model()->RowCount() - 1; ++i) out.push_back(DeviceAddress(i));
  return out;
}

// Reads the addresses typed so far before resizing, so the rows that stay keep their entries when
// the count changes.
void TMultiConfigSetupDlg::CountChanged(int count) { ShowAddresses(ResizeDeviceAddresses(Addresses(), count)); }

void TMultiConfigSetupDlg::Scan() {
  if (!OnScan) return;
  std::vector<quint32> found;
  // A cancelled scan leaves the grid and count unchanged.
  if (!OnScan(found)) return;
  // The scan's addresses as found: the count rule does not touch them.
  ShowAddresses(found);
}

}  // namespace kv
