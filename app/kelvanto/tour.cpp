// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/kelvanto/tour.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "screens/frame_device_base.h"
#include "screens/frame_device_connection.h"
#include "screens/qva/service_password_dlg.h"
#include "shell/ui/form_kelvanto.h"

namespace kv {

namespace {

// Keeps the event loop running for about ms milliseconds, so that pages repaint, timers fire and
// device replies arrive while the tour's own code runs step by step; the 10 ms sleep keeps the
// loop from spinning.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

// Turns a tab caption into part of a file name: mnemonic ampersands go, the text is lower-cased,
// and each run of characters outside a-z and 0-9 becomes one hyphen, so "&Status Values" gives
// "status-values".
QString FileSafe(QString caption) {
  caption.remove(QLatin1Char('&'));
  caption = caption.trimmed().toLower();
  caption.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
  return caption;
}

// The page controls directly inside page (not those inside a further page control).
QList<QTabWidget*> InnerTabs(QWidget* page) {
  QList<QTabWidget*> found;
  for (QTabWidget* t : page->findChildren<QTabWidget*>()) {
    // A tab control on a page that is not current is not visible and is reached later, when its
    // own page is made current.
    if (!t->isVisible()) continue;
    bool nested = false;
    // Walks from the tab control up to page; any tab control met on the way means it belongs to a
    // deeper level and is visited from there.
    for (QWidget* p = t->parentWidget(); p && p != page; p = p->parentWidget())
      if (qobject_cast<QTabWidget*>(p)) nested = true;
    if (!nested) found << t;
  }
  return found;
}

// One pass over the window: RunTour resets Prefix and Count for each style, while Ok turns false
// on the first failed save and stays false, which sets the exit code.
struct TTour {
  TFormKelvanto& Form;
  QString Folder;
  QString Prefix;
  int Count = 0;
  bool Ok = true;

  void Shot(const QString& name) {
    // The name is "<prefix>-<count>-<name>.png" with at least two digits of count, starting at 01,
    // so the third picture of a "limits" tab in the dark style is "dark-03-limits.png"; an empty
    // name becomes "window".
    const QString file = QDir(Folder).filePath(QStringLiteral("%1-%2-%3.png")
                                                   .arg(Prefix)
                                                   .arg(++Count, 2, 10, QLatin1Char('0'))
                                                   .arg(name.isEmpty() ? QStringLiteral("window") : name));
    const bool saved = Form.grab().save(file, "PNG");
    std::printf("%s %s\n", saved ? "saved" : "cannot save", qPrintable(file));
    std::fflush(stdout);
    Ok = Ok && saved;
  }

  // Depth first: each visible and enabled tab is made current, given time to paint and its
  // read-outs asked for; it is then pictured if it holds no inner tab control, or else descended
  // into, its name joining the path with a hyphen, as in "settings-limits".
  void Visit(QTabWidget* tabs, const QString& path) {
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
      tabs->setCurrentIndex(i);
      Settle(300);
      const QString name = path.isEmpty() ? FileSafe(tabs->tabText(i)) : path + QLatin1Char('-') + FileSafe(tabs->tabText(i));
      // A status page shows the device's read-outs once they were asked for.
      for (QPushButton* b : tabs->widget(i)->findChildren<QPushButton*>(QStringLiteral("BtnUpdateStatus")))
        if (b->isVisible() && b->isEnabled()) {
          b->click();
          // Gives the device's answer time to arrive and show before the picture is taken.
          Settle(1500);
        }
      const QList<QTabWidget*> inner = InnerTabs(tabs->widget(i));
      // A page with several inner tab controls has each of them walked in turn, and is not
      // pictured by itself.
      if (inner.isEmpty()) Shot(name);
      for (QTabWidget* t : inner) Visit(t, name);
    }
  }
};

// Answers what a modal dialog asks while the tour runs: message boxes with OK (their text
// printed), the QVA's service password from the environment.
void AnswerModal() {
  // May be null when no dialog is open; neither cast then matches and nothing happens.
  QWidget* w = QApplication::activeModalWidget();
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    std::printf("message: %s\n", qPrintable(box->text().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
    // Closes the box as if OK were pressed.
    box->done(QMessageBox::Ok);
  } else if (auto* dlg = qobject_cast<TServicePasswordDlg*>(w)) {
    const QString password = qEnvironmentVariable("KV_TOUR_SERVICE_PASSWORD");
    if (QLineEdit* edit = dlg->findChild<QLineEdit*>(); edit && !password.isEmpty()) {
      edit->setText(password);
      dlg->accept();
    } else {
      // Without the variable or the line edit the dialog is cancelled, so it never waits for a
      // user.
      dlg->reject();
    }
  }
}

}  // namespace

void RunTour(TFormKelvanto& form, const QString& folder, const QString& tcpHost, int connectTimeoutMs) {
  QDir().mkpath(folder);
  // Runs every 50 ms for the rest of the tour; it also fires inside a modal dialog's own event
  // loop, which is how those dialogs get answered.
  auto* modal = new QTimer(&form);
  QObject::connect(modal, &QTimer::timeout, &AnswerModal);
  modal->start(50);
  if (TFrameDeviceConnection* dc = form.DeviceConnection(); dc && !tcpHost.isEmpty()) {
    const QHostAddress host(tcpHost);
    // The switch to Modbus TCP happens only when the radio button exists and the text parses as an
    // address.
    if (auto* tcp = dc->findChild<QRadioButton*>(QStringLiteral("RBModbusTCP")); tcp && !host.isNull()) {
      tcp->click();
      dc->SetDeviceAddress(host.toIPv4Address());
      dc->CheckConnection();
    }
  }
  // Whatever the form passes to this hook is printed on one line and answered with OK.
  form.MessageBoxHook = [](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
    std::printf("message: %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
    return QMessageBox::Ok;
  };
  QElapsedTimer wait;
  wait.start();
  // Polls in 100 ms steps until a connection exists or connectTimeoutMs (20000 by default) has
  // passed; DeviceConnection is checked each time because it can be null.
  while (!(form.DeviceConnection() && form.DeviceConnection()->Connected()) && wait.elapsed() < connectTimeoutMs)
    Settle(100);
  const bool connected = form.DeviceConnection() && form.DeviceConnection()->Connected();
  std::printf("%s\n", connected ? "connected" : "no device found");
  if (connected) form.ReadSettings();
  Settle(500);

  TTour tour{form, folder, QString()};
  // Two passes, light then dark, each numbering its pictures from 01; a frame without tab controls
  // gets one picture named "window".
  for (const bool dark : {false, true}) {
    form.SetTheme(dark);
    tour.Prefix = dark ? QStringLiteral("dark") : QStringLiteral("light");
    tour.Count = 0;
    Settle(300);
    QWidget* frame = form.CurrentFrame();
    const QList<QTabWidget*> tabs = frame ? InnerTabs(frame) : QList<QTabWidget*>{};
    if (tabs.isEmpty()) tour.Shot(QString());
    for (QTabWidget* t : tabs) tour.Visit(t, QString());
  }
  // The light style is restored before the program ends.
  form.SetTheme(false);
  QApplication::exit(tour.Ok ? 0 : 1);
}

}  // namespace kv
