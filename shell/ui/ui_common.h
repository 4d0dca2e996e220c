// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the shell's windows: translated texts as QString, our pictures,
// the addresses of the maker that are settings.
#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "base/translate.h"

class QDialog;
class QPushButton;
class QWidget;

namespace kv {

// One of our pictures ("splash", "about_logo", "family_rdc210", ...) drawn at `size`
// device-independent pixels, sharp on high-density screens.
QPixmap KvPicture(const QString& name, const QSize& size, qreal devicePixelRatio = 1.0);
QIcon ProgramIcon();

// The maker's addresses. They are settings of section "General" (keys in brackets) with
// neutral defaults; nothing here names a real company.
struct TShellAddresses {
  QString UpdateServer;           // (UpdateServer) base address of the update server
  QString WebSite;                // (WebSite) product web site
  QString PrivacyPolicy;          // (PrivacyPolicy)
  QString DataProtectionContact;  // (DataProtectionContact) e-mail address
  QString ContactMail;            // (ContactMail) support address of the About box
  QString RDC210DataSheet;        // (RDC210DataSheet)
  QString QVADataSheet;           // (QVADataSheet)

  static TShellAddresses Defaults();
  // Reads the keys from the settings file; a missing key keeps its default.
  static TShellAddresses Load(const QString& settingsFileName);
};

// The addresses in use (loaded by the main window at creation).
TShellAddresses& ShellAddresses();

// Sets the accessible name of a widget to its caption without the accelerator marks.
void SetAccessibleCaption(QWidget* w, const QString& caption);

// The dialog's default "OK" button (BtnOK), closing it with accept.
QPushButton* NewOKButton(QDialog* dialog);

}  // namespace kv
