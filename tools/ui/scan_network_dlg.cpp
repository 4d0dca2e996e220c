// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/scan_network_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "tools/ui/tools_dialog_support.h"
#include "widgets/ipv4_edit.h"

namespace kv {

// Both range editors sit in the grid: spin boxes in column 1 for serial IDs and IPv4 edits in
// column 2. The IPv4 edits stay hidden until SetDeviceConnection selects TCP. The progress bar
// starts at 0 of 1, so it shows empty.
TScanNetworkDlg::TScanNetworkDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ScanNetworkDlg"));
  setWindowTitle(TrQ("Scan modbus network for devices..."));
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* firstLabel = new QLabel(TrQ("&First address to scan:"), this);
  auto* lastLabel = new QLabel(TrQ("&Last address to scan:"), this);
  FSEFirst = new QSpinBox(this);
  FSEFirst->setObjectName(QStringLiteral("SEFirst"));
  FSEFirst->setRange(kScanFirstMin, kScanFirstMax);
  FSEFirst->setValue(kScanFirstDefault);
  FSELast = new QSpinBox(this);
  FSELast->setObjectName(QStringLiteral("SELast"));
  FSELast->setRange(kScanLastMin, kScanLastMax);
  FSELast->setValue(kScanLastDefault);
  FEdFirstIP = new TIPv4Edit(this);
  FEdFirstIP->setObjectName(QStringLiteral("EdFirstIP"));
  FEdLastIP = new TIPv4Edit(this);
  FEdLastIP->setObjectName(QStringLiteral("EdLastIP"));
  FEdFirstIP->hide();
  FEdLastIP->hide();
  firstLabel->setBuddy(FSEFirst);
  lastLabel->setBuddy(FSELast);
  FSEFirst->setAccessibleName(TrQ("First address to scan:"));
  FSELast->setAccessibleName(TrQ("Last address to scan:"));
  FEdFirstIP->setAccessibleName(TrQ("First address to scan:"));
  FEdLastIP->setAccessibleName(TrQ("Last address to scan:"));
  grid->addWidget(firstLabel, 0, 0);
  grid->addWidget(FSEFirst, 0, 1);
  grid->addWidget(FEdFirstIP, 0, 2);
  grid->addWidget(lastLabel, 1, 0);
  grid->addWidget(FSELast, 1, 1);
  grid->addWidget(FEdLastIP, 1, 2);
  // A stretching empty column 3 keeps the range editors at their natural width on the left.
  grid->setColumnStretch(3, 1);
  outer->addLayout(grid);
  auto* foundLabel = new QLabel(TrQ("Found &devices at addresses:"), this);
  FLBFound = new QListWidget(this);
  FLBFound->setObjectName(QStringLiteral("LBFound"));
  foundLabel->setBuddy(FLBFound);
  FLBFound->setAccessibleName(TrQ("Found devices at addresses:"));
  outer->addWidget(foundLabel);
  outer->addWidget(FLBFound, 1);
  FLblProgress = new QLabel(this);
  FLblProgress->setObjectName(QStringLiteral("LblProgress"));
  outer->addWidget(FLblProgress);
  FPBScan = new QProgressBar(this);
  FPBScan->setObjectName(QStringLiteral("PBScan"));
  FPBScan->setAccessibleName(TrQ("Scan progress"));
  FPBScan->setTextVisible(false);
  FPBScan->setRange(0, 1);
  FPBScan->setValue(0);
  outer->addWidget(FPBScan);
  auto* buttons = new QHBoxLayout;
  FBtnScan = ToolsButton(TrQ("&Scan network"), "BtnScan", this);
  FBtnStop = ToolsButton(TrQ("S&top"), "BtnStop", this);
  // Stop is enabled only by SetScanning(true).
  FBtnStop->setEnabled(false);
  FBtnOK = ToolsButton(TrQ("OK"), "BtnOK", this);
  FBtnOK->setDefault(true);
  FBtnCancel = ToolsButton(TrQ("Cancel"), "BtnCancel", this);
  // Scan and Stop are kept from becoming default, so Enter reaches OK rather than starting or
  // stopping a scan.
  for (QPushButton* b : {FBtnScan, FBtnStop}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  buttons->addWidget(FBtnOK);
  buttons->addWidget(FBtnCancel);
  outer->addLayout(buttons);
  connect(FBtnScan, &QPushButton::clicked, this, &TScanNetworkDlg::ScanNetwork);
  connect(FBtnStop, &QPushButton::clicked, this, &TScanNetworkDlg::Stop);
  connect(FBtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 420);
}

TScanNetworkDlg::~TScanNetworkDlg() = default;

// A null connection is treated as serial. On TCP, the labels' buddies move to the IPv4 edits, so
// the &First/&Last mnemonics focus the editor that is visible.
void TScanNetworkDlg::SetDeviceConnection(IScanConnection* connection) {
  FConnection = connection;
  const bool tcp = connection && connection->Tcp();
  FSEFirst->setVisible(!tcp);
  FSELast->setVisible(!tcp);
  FEdFirstIP->setVisible(tcp);
  FEdLastIP->setVisible(tcp);
  if (tcp) {
    // The range starts and ends at the address in use.
    FEdFirstIP->SetAddress(connection->DeviceAddress());
    FEdLastIP->SetAddress(connection->DeviceAddress());
    for (auto* l : findChildren<QLabel*>())
      if (l->buddy() == FSEFirst) l->setBuddy(FEdFirstIP);
      else if (l->buddy() == FSELast) l->setBuddy(FEdLastIP);
  }
}

// While a scan runs only Stop is enabled. OK and Cancel are disabled, so the dialog cannot be
// accepted with a half-filled list. Focus moves to Stop so that a key press can end the scan.
void TScanNetworkDlg::SetScanning(bool on) {
  FBtnScan->setEnabled(!on);
  FSEFirst->setEnabled(!on);
  FSELast->setEnabled(!on);
  FEdFirstIP->setEnabled(!on);
  FEdLastIP->setEnabled(!on);
  FBtnOK->setEnabled(!on);
  FBtnCancel->setEnabled(!on);
  FBtnStop->setEnabled(on);
  if (on) FBtnStop->setFocus();
}

void TScanNetworkDlg::ScanNetwork() {
  // Run pumps events, so a second Scan click could arrive during a scan. It is ignored here.
  if (!FConnection || Scanning()) return;
  SetScanning(true);
  FLBFound->clear();
  // A fresh scan object for each run makes Probes() count only the latest scan.
  FScan = std::make_unique<TNetworkScan>(*FConnection);
  const bool tcp = FConnection->Tcp();
  const quint32 first = tcp ? FEdFirstIP->Address() : quint32(FSEFirst->value());
  const quint32 last = tcp ? FEdLastIP->Address() : quint32(FSELast->value());
  // The bar counts the addresses probed (an IPv4 range does not fit its int range).
  const qint64 span = last >= first ? qint64(last) - qint64(first) + 1 : 0;
  FPBScan->setRange(0, int(std::clamp<qint64>(span, 1, 1 << 30)));
  FPBScan->setValue(0);
  // Run calls this between probes, so repaints and the Stop click are handled during the scan, for
  // up to 20 ms each time.
  FScan->ProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
  FScan->OnProbe = [this](quint32, const QString& text) { FLblProgress->setText(text); };
  FScan->OnFound = [this](const QString& text) { FLBFound->addItem(text); };
  FScan->OnProbed = [this](quint32) {
    // Capped at the maximum, so more probes than the span still leave a full bar rather than an
    // out-of-range value.
    FPBScan->setValue(std::min(FPBScan->maximum(), FPBScan->value() + 1));
    // Gets the running probe count of this scan, for example 3 after the third probe.
    if (OnProbed) OnProbed(FScan->Probes());
  };
  // Blocks until the range is done or Stop is seen. The found list stays filled afterwards, while
  // the bar and the progress text are reset.
  FScan->Run(first, last);
  FPBScan->setValue(0);
  FLblProgress->clear();
  SetScanning(false);
}

// Only asks the running scan to stop; ScanNetwork returns once Run notices.
void TScanNetworkDlg::Stop() {
  if (FScan) FScan->Stop();
}

int TScanNetworkDlg::FoundCount() const { return FLBFound->count(); }

// Turns a listed address text back into a number through the connection. An index out of range, or
// no connection, gives 0.
quint32 TScanNetworkDlg::GetAddress(int index) const {
  if (!FConnection || index < 0 || index >= FLBFound->count()) return 0;
  return FConnection->StrToDeviceAddress(FLBFound->item(index)->text());
}

// Escape and Cancel both come here. During a scan they do nothing, so the dialog cannot close
// while Run is still looping.
void TScanNetworkDlg::reject() {
  // Not while a scan runs: Stop first.
  if (Scanning()) return;
  QDialog::reject();
}

// Closing from the title bar is refused during a scan for the same reason.
void TScanNetworkDlg::closeEvent(QCloseEvent* event) {
  if (Scanning()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace kv
