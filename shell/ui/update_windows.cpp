// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/update_windows.h"
#include "model/translate_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "devices/device_properties.h"
#include "shell/ui/link_labels.h"
#include "shell/ui/ui_common.h"

namespace kv {

// Builds the Updates dialog, the new-version notification and the unknown-device dialog. Each has
// a static Execute, or callbacks, so callers get plain values back. Texts come through TrQ, with a
// "%s" mark replaced by the value. The privacy and web-site links are read from ShellAddresses(),
// so those addresses should be loaded before the dialog is built.
TAutomaticUpdatesDlg::TAutomaticUpdatesDlg(bool automaticUpdates, bool noAutoUpdate, const QString& displayVersion,
                                           QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AutomaticUpdatesDlg"));
  setWindowTitle(TrQ("Updates"));
  auto* lay = new QVBoxLayout(this);
  lay->setSpacing(12);
  auto* installed =
      new QLabel(TrQ("The installed version is: %s").replace(QLatin1String("%s"), displayVersion), this);
  installed->setObjectName(QStringLiteral("LblInstalledVersion"));
  lay->addWidget(installed);

  auto* autoGroup = new QGroupBox(TrQ("Automatic Updates"), this);
  autoGroup->setObjectName(QStringLiteral("GBAutomaticUpdates"));
  auto* al = new QVBoxLayout(autoGroup);
  // Two translated sentences are joined with a space. The second one is filled with the
  // data-protection contact from the shared addresses.
  auto* privacy = new QLabel(
      TrQ("Your privacy is important to us! Orrimet does not store any personal information about you, apart "
          "from your IP address which is needed in order to provide the automatic updates service.") +
          QLatin1Char(' ') +
          TrQ("If you have questions about data protection, write to %s.").replace(
              QLatin1String("%s"), ShellAddresses().DataProtectionContact),
      autoGroup);
  privacy->setObjectName(QStringLiteral("LblPrivacy"));
  privacy->setWordWrap(true);
  al->addWidget(privacy);
  auto* policy = new TFrisellaURLLabel(autoGroup);
  policy->setObjectName(QStringLiteral("LblPrivacyPolicy"));
  // SetURL and then SetCaption each rebuild the link, so the result shows "Privacy policy"
  // pointing at the policy address.
  policy->SetURL(ShellAddresses().PrivacyPolicy);
  policy->SetCaption(TrQ("Privacy policy"));
  al->addWidget(policy);
  FCheck = new QCheckBox(TrQ("Automatically check for new versions of Kelvanto"), autoGroup);
  FCheck->setObjectName(QStringLiteral("CBAutomaticUpdates"));
  FCheck->setChecked(automaticUpdates);
  SetAccessibleCaption(FCheck, FCheck->text());
  al->addWidget(FCheck);
  lay->addWidget(autoGroup);

  auto* manualGroup = new QGroupBox(TrQ("Manual Updates"), this);
  manualGroup->setObjectName(QStringLiteral("GBManualUpdates"));
  auto* ml = new QVBoxLayout(manualGroup);
  auto* manual =
      new QLabel(TrQ("You can also check for new versions manually by visiting the Kelvanto website:"), manualGroup);
  manual->setObjectName(QStringLiteral("LblManual"));
  manual->setWordWrap(true);
  ml->addWidget(manual);
  auto* site = new TFrisellaURLLabel(manualGroup);
  site->setObjectName(QStringLiteral("LblWebSite"));
  // No caption is set, so the label shows the web-site address itself.
  site->SetURL(ShellAddresses().WebSite);
  ml->addWidget(site);
  lay->addWidget(manualGroup);

  QPushButton* ok = NewOKButton(this);
  lay->addWidget(ok, 0, Qt::AlignRight);

  // The width follows the text of the manual group; without automatic updates that group
  // moves up and the dialog is as much lower as the hidden group was high.
  privacy->setFixedWidth(460);
  manual->setFixedWidth(460);
  // When the group is hidden, the check box keeps its initial value, and Execute still returns it.
  if (noAutoUpdate) autoGroup->hide();
  // With SetFixedSize, the dialog's size follows the layout's size hint, so hiding the group
  // shrinks it.
  lay->setSizeConstraint(QLayout::SetFixedSize);
  ok->setFocus();
}

bool TAutomaticUpdatesDlg::AutomaticUpdates() const { return FCheck->isChecked(); }

bool TAutomaticUpdatesDlg::Execute(bool& automaticUpdates, bool noAutoUpdate, const QString& displayVersion,
                                   QWidget* parent) {
  TAutomaticUpdatesDlg dlg(automaticUpdates, noAutoUpdate, displayVersion, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  // Only OK writes back. Cancel or Escape leaves the caller's value as it was.
  automaticUpdates = dlg.AutomaticUpdates();
  return true;
}

TFormNewVersionNotification::TFormNewVersionNotification(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormNewVersionNotification"));
  // Together with this attribute, showing the window does not take focus from the user's work.
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(16, 14, 16, 12);
  FText1 = new QLabel(this);
  FText1->setObjectName(QStringLiteral("LblNewVersion"));
  FText1->setWordWrap(true);
  QFont f = FText1->font();
  f.setBold(true);
  FText1->setFont(f);
  FText2 = new QLabel(this);
  FText2->setObjectName(QStringLiteral("LblPressInstall"));
  FText2->setWordWrap(true);
  auto* text3 = new QLabel(TrQ("You will be prompted to save your work."), this);
  text3->setObjectName(QStringLiteral("LblPromptSave"));
  for (QLabel* l : {FText1, FText2, text3}) {
    // A fixed width makes the wrapped labels have a definite height, so adjustSize can fit the
    // window.
    l->setFixedWidth(380);
    lay->addWidget(l);
  }
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch();
  auto* install = new QPushButton(TrQ("Install"), this);
  install->setObjectName(QStringLiteral("BtnInstall"));
  SetAccessibleCaption(install, install->text());
  auto* later = new QPushButton(TrQ("Later"), this);
  later->setObjectName(QStringLiteral("BtnLater"));
  SetAccessibleCaption(later, later->text());
  buttons->addWidget(install);
  buttons->addWidget(later);
  lay->addSpacing(6);
  lay->addLayout(buttons);
  connect(install, &QPushButton::clicked, this, [this] {
    // The window closes unless the handler clears the flag. It also closes when no handler is set.
    bool close = true;
    if (OnInstall) OnInstall(close);
    if (close) this->close();
  });
  connect(later, &QPushButton::clicked, this, &QWidget::close);
  // A default name is set, so the texts are never empty. Calling SetApplicationName again
  // refreshes them.
  SetApplicationName(QStringLiteral("Kelvanto"));
}

void TFormNewVersionNotification::SetApplicationName(const QString& name) {
  // For the name Kelvanto, the title reads "New Kelvanto Version", with each word translated
  // separately.
  setWindowTitle(TrQ("New") + QLatin1Char(' ') + name + QLatin1Char(' ') + TrQ("Version"));
  FText1->setText(TrQ("A new version of %s has been downloaded and is ready to install.").replace(QLatin1String("%s"), name));
  FText2->setText(TrQ("Press <Install> to close %s and start installation of the new version.").replace(QLatin1String("%s"), name));
  // The window is refitted after the texts change, since their wrapped height may differ.
  adjustSize();
}

TUnknownDeviceLoadErrorDlg::TUnknownDeviceLoadErrorDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UnknownDeviceLoadErrorDlg"));
  setWindowTitle(TrQ("Unknown device error"));
  auto* lay = new QVBoxLayout(this);
  auto* t1 = new QLabel(TrQ("The file you tried to load contained settings from an unknown device."), this);
  t1->setObjectName(QStringLiteral("LblUnknown"));
  t1->setWordWrap(true);
  auto* t2 = new QLabel(TrQ("If you know from which device type the file was created the select it below and press "
                            "OK to load the file"),
                        this);
  t2->setObjectName(QStringLiteral("LblSelect"));
  t2->setWordWrap(true);
  for (QLabel* l : {t1, t2}) {
    l->setFixedWidth(420);
    lay->addWidget(l);
  }
  auto* group = new QButtonGroup(this);
  group->setObjectName(QStringLiteral("RGDeviceType"));
  struct Choice {
    // The type is stored as an int because it becomes the button id in QButtonGroup.
    int Type;
    const char* Name;
    QString Caption;
  };
  const Choice choices[] = {{dtUnknown, "RBUnknown", TrQ("Unknown device")},
                            {dtRDC210, "RBRDC210", TrQ("RDC 210")},
                            {dtRDC260, "RBRDC260", TrQ("RDC 260")},
                            {dtQVA, "RBQVA", TrQ("QVA")}};
  for (const Choice& c : choices) {
    auto* rb = new QRadioButton(c.Caption, this);
    rb->setObjectName(QLatin1String(c.Name));
    SetAccessibleCaption(rb, c.Caption);
    // The button id is the device type, so checkedId yields the chosen type directly.
    group->addButton(rb, c.Type);
    lay->addWidget(rb);
    // "Unknown device" starts checked, so OK without a choice gives dtUnknown.
    if (c.Type == dtUnknown) rb->setChecked(true);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = NewOKButton(this);
  auto* cancel = new QPushButton(TrQ("Cancel"), this);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  for (QPushButton* b : {ok, cancel}) {
    SetAccessibleCaption(b, b->text());
    buttons->addWidget(b);
  }
  lay->addLayout(buttons);
  // OK accepts through NewOKButton, and Cancel rejects here.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The button group is kept as a dynamic property, and SelectedType fetches it back from there.
  setProperty("kvGroup", QVariant::fromValue<QObject*>(group));
}

int TUnknownDeviceLoadErrorDlg::SelectedType() const {
  auto* group = qobject_cast<QButtonGroup*>(property("kvGroup").value<QObject*>());
  // checkedId is -1 when no button is checked. In that case, or when the property does not hold a
  // group, the result is dtUnknown.
  return group && group->checkedId() >= 0 ? group->checkedId() : int(dtUnknown);
}

int TUnknownDeviceLoadErrorDlg::Execute(QWidget* parent) {
  TUnknownDeviceLoadErrorDlg dlg(parent);
  // A rejected dialog gives dtUnknown whatever was selected.
  return dlg.exec() == QDialog::Accepted ? dlg.SelectedType() : int(dtUnknown);
}

}  // namespace kv
