// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

namespace kv {

// The product picture and name, the version, the contact address, the licence and the
// way to the changelog.
class TAboutKelvantoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutKelvantoDlg(QWidget* parent = nullptr);
  static QString LicenceText();
};

// "The installed version is: ..." and the release notes, newest first.
class TChangelogDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TChangelogDlg(QWidget* parent = nullptr);
  static QString ChangelogText(const QString& buildVersion);
};

}  // namespace kv
