// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/about_dlg.h"
#include "model/translate_qt.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/link_labels.h"
#include "shell/ui/ui_common.h"
#include "update/product_version.h"

namespace kv {

// Lays the dialog out top to bottom: a row with the logo beside a column of name, version and
// contact line, then the licence box, then a button row with the changelog on the left and OK on
// the right; each widget gets a fixed object name.
TAboutKelvantoDlg::TAboutKelvantoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutKelvantoDlg"));
  setWindowTitle(TrQ("About Kelvanto"));
  auto* lay = new QVBoxLayout(this);
  lay->setSpacing(10);
  auto* top = new QHBoxLayout;
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("ImgLogo"));
  // The logo is asked for at 96 by 96 logical pixels together with the dialog's device pixel
  // ratio, so the pixmap can be made at the screen's density.
  logo->setPixmap(KvPicture(QStringLiteral("about_logo"), QSize(96, 96), devicePixelRatioF()));
  top->addWidget(logo, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* name = new QLabel(QStringLiteral("Kelvanto"), this);
  name->setObjectName(QStringLiteral("LblProductName"));
  QFont f = name->font();
  // 1.8 times the label's own point size, bold: a 9 pt default font gives 16.2 pt.
  f.setPointSizeF(f.pointSizeF() * 1.8);
  f.setBold(true);
  name->setFont(f);
  texts->addWidget(name);
  // A plain text replace of "%s" rather than QString::arg, so a translation has to keep the
  // literal "%s" for the version to appear.
  auto* version = new QLabel(TrQ("Version %s").replace(QLatin1String("%s"), TProductVersionHandler::Instance().ShortVersion()), this);
  version->setObjectName(QStringLiteral("LblVersion"));
  texts->addWidget(version);
  auto* contactRow = new QHBoxLayout;
  auto* contact = new QLabel(TrQ("Contact:"), this);
  contact->setObjectName(QStringLiteral("LblContact"));
  auto* mail = new TpkzEMailLabel(this);
  mail->setObjectName(QStringLiteral("LblEMail"));
  // The same address from ShellAddresses() is both the shown text and the address the label mails
  // to; ShellAddresses() is filled from the settings file when the main window loads its settings.
  mail->setText(ShellAddresses().ContactMail);
  mail->EMailAddress = ShellAddresses().ContactMail;
  mail->Subject = QStringLiteral("RDC 210");
  // Caption and address joined with a space so a screen reader announces both as one name.
  mail->setAccessibleName(TrQ("Contact:") + QLatin1Char(' ') + ShellAddresses().ContactMail);
  contact->setBuddy(mail);
  contactRow->addWidget(contact);
  contactRow->addWidget(mail);
  contactRow->addStretch();
  texts->addLayout(contactRow);
  texts->addStretch();
  // Stretch 1 gives the text column the row's spare width; the logo keeps its own size at the top.
  top->addLayout(texts, 1);
  lay->addLayout(top);

  auto* licence = new QPlainTextEdit(this);
  licence->setObjectName(QStringLiteral("MemoLicence"));
  licence->setReadOnly(true);
  licence->setPlainText(LicenceText());
  licence->setAccessibleName(TrQ("Licence"));
  // With the minimum size and stretch 1 the licence box takes any height the dialog gains.
  licence->setMinimumSize(520, 220);
  lay->addWidget(licence, 1);

  auto* buttons = new QHBoxLayout;
  auto* changelog = new QPushButton(TrQ("Changelog"), this);
  changelog->setObjectName(QStringLiteral("BtnChangelog"));
  SetAccessibleCaption(changelog, changelog->text());
  QPushButton* ok = NewOKButton(this);
  buttons->addWidget(changelog);
  buttons->addStretch();
  buttons->addWidget(ok);
  lay->addLayout(buttons);
  // The changelog runs as a modal child of this dialog; closing it returns to the about box.
  connect(changelog, &QPushButton::clicked, this, [this] {
    TChangelogDlg dlg(this);
    dlg.exec();
  });
  // Tab goes mail, licence, changelog, OK; focus starts on OK so Enter closes the box at once.
  setTabOrder(mail, licence);
  setTabOrder(licence, changelog);
  setTabOrder(changelog, ok);
  ok->setFocus();
}

QString TAboutKelvantoDlg::LicenceText() {
  return TrQ("Kelvanto is free software: you can redistribute it and/or modify it under the terms of the GNU "
             "General Public License as published by the Free Software Foundation, either version 3 of the "
             "License, or (at your option) any later version.") +
         QStringLiteral("\n\n") +
         TrQ("Kelvanto is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even "
             "the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General "
             "Public License for more details.") +
         QStringLiteral("\n\n") +
         TrQ("You should have received a copy of the GNU General Public License along with Kelvanto. If not, see "
             "https://www.gnu.org/licenses/.") +
         QStringLiteral("\n\nSPDX-License-Identifier: GPL-3.0-or-later");
}

TChangelogDlg::TChangelogDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChangelogDlg"));
  setWindowTitle(TrQ("Changelog"));
  // Read once and used both for the label and for the first heading of the release notes.
  const QString build = TProductVersionHandler::Instance().BuildVersion;
  auto* lay = new QVBoxLayout(this);
  auto* installed = new QLabel(TrQ("The installed version is: %s").replace(QLatin1String("%s"), build), this);
  installed->setObjectName(QStringLiteral("LblInstalledVersion"));
  lay->addWidget(installed);
  auto* memo = new QPlainTextEdit(this);
  memo->setObjectName(QStringLiteral("MemoChangelog"));
  memo->setReadOnly(true);
  memo->setPlainText(ChangelogText(build));
  memo->setAccessibleName(TrQ("Changelog"));
  memo->setMinimumSize(480, 260);
  lay->addWidget(memo, 1);
  lay->addWidget(NewOKButton(this), 0, Qt::AlignRight);
}

// Builds the notes as lines: the heading, the running build's version with its entry, a blank
// line, then a fixed earlier version with its entry; joined with newlines, so the newest block is
// on top.
QString TChangelogDlg::ChangelogText(const QString& buildVersion) {
  QStringList lines;
  lines << TrQ("Changelog") << TrQ("Version") + QLatin1Char(' ') + buildVersion
        << QStringLiteral("- ") + TrQ("The desktop program starts: main window, recent files, themes, update check.")
        << QString() << TrQ("Version") + QStringLiteral(" 0.0.9")
        << QStringLiteral("- ") + TrQ("Command-line tool, device simulator and wiring diagram renderer.");
  return lines.join(QLatin1Char('\n'));
}

}  // namespace kv
