// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/ui_common.h"
#include "model/translate_qt.h"

#include <QPushButton>
#include <QDialog>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include "base/ini_file.h"
#include "update/version_handler.h"

// The pictures are compiled into this static library: their resource must be registered
// by hand before the first use.
static void InitPicturesResource() { Q_INIT_RESOURCE(pictures); }

namespace kv {

// Holds helpers shared by the shell windows. KvPicture draws embedded SVG pictures, registering
// their resource on first use, and ProgramIcon is built from it. The address set is initialised
// from defaults and may be replaced with values read from an INI file. SetAccessibleCaption and
// NewOKButton give buttons consistent accessible names and behaviour.
QPixmap KvPicture(const QString& name, const QSize& size, qreal devicePixelRatio) {
  // A local static initialiser runs once, on the first call, and is thread-safe, so the resource
  // is registered exactly once.
  static const bool registered = (InitPicturesResource(), true);
  (void)registered;
  QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
  // The pixmap is allocated in device pixels. A 140×140 request at ratio 1.5 gives 210×210.
  QPixmap pix(size * devicePixelRatio);
  pix.fill(Qt::transparent);
  if (renderer.isValid()) {
    QPainter p(&pix);
    // Keep the drawing's proportions, centred in the requested box.
    QSizeF s = renderer.defaultSize();
    // A drawing with a default size of 200×100 becomes 210×105 in a 210×210 pixmap, and r is then
    // offset by 52.5 vertically.
    s.scale(QSizeF(pix.size()), Qt::KeepAspectRatio);
    const QRectF r((pix.width() - s.width()) / 2, (pix.height() - s.height()) / 2, s.width(), s.height());
    renderer.render(&p, r);
  }
  // With the ratio set, layouts treat the pixmap as `size` logical pixels. An unknown name gives a
  // transparent pixmap of that size.
  pix.setDevicePixelRatio(devicePixelRatio);
  return pix;
}

QIcon ProgramIcon() {
  QIcon icon;
  // All sizes are rendered at ratio 1.
  for (int s : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(KvPicture(QStringLiteral("program_icon"), QSize(s, s)));
  return icon;
}

TShellAddresses TShellAddresses::Defaults() {
  TShellAddresses a;
  a.UpdateServer = DefaultUpdateServer();
  a.WebSite = QStringLiteral("https://www.example.com/kelvanto");
  a.PrivacyPolicy = QStringLiteral("https://www.example.com/privacy");
  a.DataProtectionContact = QStringLiteral("dataprotection@example.com");
  a.ContactMail = QStringLiteral("support@example.com");
  a.RDC210DataSheet = QStringLiteral("https://www.example.com/datasheets/rdc210.pdf");
  a.QVADataSheet = QStringLiteral("https://www.example.com/datasheets/qva.pdf");
  return a;
}

TShellAddresses TShellAddresses::Load(const QString& settingsFileName) {
  TShellAddresses a = Defaults();
  // An empty name or a missing file gives the defaults unchanged.
  if (settingsFileName.isEmpty() || !QFileInfo::exists(settingsFileName)) return a;
  const TIniFile ini(settingsFileName.toStdString());
  auto read = [&ini](const char* key, QString& value) {
    // The current value is the fallback, and an empty result is ignored, so a key left blank in
    // the file also keeps its default.
    const std::string v = ini.ReadString("General", key, value.toStdString());
    if (!v.empty()) value = QString::fromStdString(v);
  };
  read("UpdateServer", a.UpdateServer);
  read("WebSite", a.WebSite);
  read("PrivacyPolicy", a.PrivacyPolicy);
  read("DataProtectionContact", a.DataProtectionContact);
  read("ContactMail", a.ContactMail);
  read("RDC210DataSheet", a.RDC210DataSheet);
  read("QVADataSheet", a.QVADataSheet);
  return a;
}

TShellAddresses& ShellAddresses() {
  // The addresses are created from the defaults on first call. The reference is mutable, so a
  // caller can assign the result of Load to it.
  static TShellAddresses addresses = TShellAddresses::Defaults();
  return addresses;
}

void SetAccessibleCaption(QWidget* w, const QString& caption) {
  QString text = caption;
  // A doubled ampersand is a literal one. It is parked as \x01, single marks are removed, then it
  // is restored. For example, "Save && &Quit" becomes "Save & Quit".
  text.replace(QLatin1String("&&"), QLatin1String("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  w->setAccessibleName(text);
}

QPushButton* NewOKButton(QDialog* dialog) {
  // The dialog is the parent and owns the button. The caller still has to add it to a layout.
  auto* ok = new QPushButton(TrQ("OK"), dialog);
  ok->setObjectName(QStringLiteral("BtnOK"));
  ok->setDefault(true);
  SetAccessibleCaption(ok, ok->text());
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return ok;
}

}  // namespace kv
