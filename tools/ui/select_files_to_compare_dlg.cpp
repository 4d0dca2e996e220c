// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/select_files_to_compare_dlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "model/translate_qt.h"

namespace kv {

// Builds a family choice, the ordered file list with its Add, Delete, Up and Down buttons, and the
// device list for the current file. All the state lives in FModel, and the widgets are refilled
// from it.
TSelectFilesToCompareDlg::TSelectFilesToCompareDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SelectFilesToCompareDlg"));
  setWindowTitle(TrQ("Compare files"));
  auto* outer = new QVBoxLayout(this);

  auto* family = new QGroupBox(TrQ("Type of device in files:"), this);
  family->setObjectName(QStringLiteral("GBDeviceType"));
  auto* fl = new QHBoxLayout(family);
  FRBRDC210 = new QRadioButton(TrQ("RDC 210"), family);
  FRBRDC210->setObjectName(QStringLiteral("RBRDC210"));
  FRBQVA = new QRadioButton(TrQ("QVA"), family);
  FRBQVA->setObjectName(QStringLiteral("RBQVA"));
  FRBRDC260 = new QRadioButton(TrQ("RDC 260"), family);
  FRBRDC260->setObjectName(QStringLiteral("RBRDC260"));
  // The RDC 260 is not offered: the QVA takes its place.
  FRBRDC260->hide();
  fl->addWidget(FRBRDC210);
  fl->addWidget(FRBQVA);
  fl->addWidget(FRBRDC260);
  fl->addStretch(1);
  // RDC 210 is the family shown until SetComparer syncs the buttons with the model.
  FRBRDC210->setChecked(true);
  // Connects to clicked, which fires only on a user click and not on setChecked, so restoring a
  // button in FamilyClicked does not call it again. The init-capture copies the binding, because
  // lambdas before C++20 cannot capture a structured binding.
  for (auto [b, t] : {std::pair{FRBRDC210, dtRDC210}, std::pair{FRBQVA, dtQVA}, std::pair{FRBRDC260, dtRDC260}})
    connect(b, &QRadioButton::clicked, this, [this, t = t] { FamilyClicked(t); });
  outer->addWidget(family);

  auto* grid = new QGridLayout;
  auto* filesLabel = new QLabel(TrQ("&Files to compare:"), this);
  FLBFiles = new QListWidget(this);
  FLBFiles->setObjectName(QStringLiteral("LBFiles"));
  filesLabel->setBuddy(FLBFiles);
  FLBFiles->setAccessibleName(TrQ("Files to compare:"));
  grid->addWidget(filesLabel, 0, 0);
  grid->addWidget(FLBFiles, 1, 0);
  auto* side = new QVBoxLayout;
  FBtnAdd = ToolsButton(TrQ("&Add files..."), "BtnAddFiles", this);
  FBtnDelete = ToolsButton(TrQ("&Delete file"), "BtnDeleteFile", this);
  FBtnUp = ToolsButton(TrQ("Move &up"), "BtnMoveUp", this);
  FBtnDown = ToolsButton(TrQ("Move do&wn"), "BtnMoveDown", this);
  for (QPushButton* b : {FBtnAdd, FBtnDelete, FBtnUp, FBtnDown}) {
    b->setAutoDefault(false);
    side->addWidget(b);
  }
  side->addStretch(1);
  grid->addLayout(side, 1, 1);
  auto* devLabel = new QLabel(TrQ("&Select device in file:"), this);
  FLBDevices = new QListWidget(this);
  FLBDevices->setObjectName(QStringLiteral("LBDeviceInFile"));
  devLabel->setBuddy(FLBDevices);
  FLBDevices->setAccessibleName(TrQ("Select device in file:"));
  FLBDevices->setMaximumWidth(160);
  grid->addWidget(devLabel, 0, 2);
  grid->addWidget(FLBDevices, 1, 2);
  grid->setColumnStretch(0, 1);
  outer->addLayout(grid, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = ToolsButton(TrQ("OK"), "BtnOK", this);
  ok->setDefault(true);
  QPushButton* cancel = ToolsButton(TrQ("Cancel"), "BtnCancel", this);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(buttons);

  connect(FBtnAdd, &QPushButton::clicked, this, &TSelectFilesToCompareDlg::AddFiles);
  // Each model edit returns the row to select next, and ShowFiles rebuilds the list around it.
  connect(FBtnDelete, &QPushButton::clicked, this, [this] { ShowFiles(FModel.DeleteFile(FLBFiles->currentRow())); });
  connect(FBtnUp, &QPushButton::clicked, this, [this] { ShowFiles(FModel.MoveUp(FLBFiles->currentRow())); });
  connect(FBtnDown, &QPushButton::clicked, this, [this] { ShowFiles(FModel.MoveDown(FLBFiles->currentRow())); });
  // Picking another file refills its device choices and enables the buttons for that row.
  connect(FLBFiles, &QListWidget::currentRowChanged, this, [this] {
    ShowDevices();
    UpdateButtons();
  });
  // -1 means no device row, and it must not reach the model as a device index.
  connect(FLBDevices, &QListWidget::currentRowChanged, this, [this](int k) {
    if (k >= 0) FModel.SelectDevice(FLBFiles->currentRow(), k);
  });
  resize(640, 380);
  UpdateButtons();
}

QRadioButton* TSelectFilesToCompareDlg::FamilyButton(TDeviceType t) const {
  // Any type other than QVA or RDC 260 maps to the RDC 210 button.
  return t == dtQVA ? FRBQVA : t == dtRDC260 ? FRBRDC260 : FRBRDC210;
}

// Loads the model, checks the matching family button, and selects the first file, or nothing when
// the list is empty.
void TSelectFilesToCompareDlg::SetComparer(const TKelvantoFileComparer& comparer) {
  FModel.SetComparer(comparer);
  FamilyButton(FModel.Family())->setChecked(true);
  ShowFiles(FModel.Count() > 0 ? 0 : -1);
}

void TSelectFilesToCompareDlg::GetComparer(TKelvantoFileComparer& comparer) const { FModel.GetComparer(comparer); }

// Clicking the family already in use does nothing.
void TSelectFilesToCompareDlg::FamilyClicked(TDeviceType t) {
  if (t == FModel.Family()) return;
  // The radio button has already moved by the time this runs. If the model wants a question and
  // the answer is not Yes, the current family's button is checked again and the model stays as it
  // was.
  if (FModel.FamilyChangeNeedsQuestion(t) &&
      ToolsMessage(MessageBoxHook, this, QMessageBox::Warning,
                   TrQ("Changing device type will clear list of selected files. Do you want to continue?"),
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    FamilyButton(FModel.Family())->setChecked(true);
    return;
  }
  FModel.SetFamily(t);
  // A new family is shown with no file selected.
  ShowFiles(-1);
}

// A set GetOpenFileNames hook replaces the file dialog entirely. The filter uses only the part of
// the translated text before '|'.
void TSelectFilesToCompareDlg::AddFiles() {
  QStringList files;
  if (GetOpenFileNames) {
    files = GetOpenFileNames();
  } else {
    QFileDialog dlg(this, TrQ("Add files..."), InitialDir);
    dlg.setObjectName(QStringLiteral("OpenDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setNameFilter(TrQ("Kelvanto files (*.kvset)|*.kvset").section(QLatin1Char('|'), 0, 0));
    if (dlg.exec() == QDialog::Accepted) files = dlg.selectedFiles();
  }
  // The selection moves to the last file added without an error, or stays on the previous row if
  // none was added. For example, adding a, b and c where b fails shows one error and selects c.
  int last = FLBFiles->currentRow();
  for (const QString& f : files) {
    const QString err = FModel.AddFile(f);
    if (!err.isEmpty()) {
      ToolsMessage(MessageBoxHook, this, QMessageBox::Critical, err);
      continue;
    }
    last = FModel.Count() - 1;
  }
  ShowFiles(last);
}

// On failure the offending file is selected when the model names one, the error is shown, and the
// dialog stays open.
void TSelectFilesToCompareDlg::accept() {
  QString err;
  int bad = -1;
  if (!FModel.Validate(&err, &bad)) {
    if (bad >= 0) FLBFiles->setCurrentRow(bad);
    ToolsMessage(MessageBoxHook, this, QMessageBox::Critical, err);
    return;
  }
  QDialog::accept();
}

void TSelectFilesToCompareDlg::ShowFiles(int select) {
  {
    // Without the blocker, clear() and setCurrentRow would fire currentRowChanged and refresh the
    // devices and buttons for rows being rebuilt. Instead, both refreshes run once below.
    const QSignalBlocker block(FLBFiles);
    FLBFiles->clear();
    FLBFiles->addItems(FModel.Files());
    FLBFiles->setCurrentRow(select);
  }
  ShowDevices();
  UpdateButtons();
}

void TSelectFilesToCompareDlg::ShowDevices() {
  // Blocked so that setting the saved row below does not report it back to the model as a fresh
  // choice.
  const QSignalBlocker block(FLBDevices);
  FLBDevices->clear();
  const int i = FLBFiles->currentRow();
  if (i < 0 || i >= FModel.Count()) return;
  FLBDevices->addItems(FModel.DeviceChoices(i));
  // The device row comes from the file's stored FSelected value.
  FLBDevices->setCurrentRow(FModel.Data(i).FSelected);
}

void TSelectFilesToCompareDlg::UpdateButtons() {
  // -1 when no file is selected, and the model decides what that allows.
  const int sel = FLBFiles->currentRow();
  FBtnDelete->setEnabled(FModel.CanDelete(sel));
  FBtnUp->setEnabled(FModel.CanMoveUp(sel));
  FBtnDown->setEnabled(FModel.CanMoveDown(sel));
}

}  // namespace kv
