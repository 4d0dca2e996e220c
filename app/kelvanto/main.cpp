// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program. Start-up order: translation and the product version, one instance
// per user, the splash, the light style, the application title, the data module, the main
// window (which reads the settings and may switch to the dark style), the message loop.
#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <clocale>
#include <cstdio>

#include "base/allocator.h"
#include "app/kelvanto/tour.h"
#include "base/translate.h"
#include "model/translate_qt.h"
#include "shell/data_module_main.h"
#include "shell/single_instance.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/dlg_splash.h"
#include "shell/ui/form_kelvanto.h"
#include "shell/ui/select_initial_device_dlg.h"
#include "shell/ui/ui_common.h"
#include "shell/ui/update_windows.h"
#include "update/product_version.h"
#include "widgets/visual_style.h"

namespace {

// Options for development (screenshots, start-time measurement); they are taken out of
// the command line before the program looks at it.
struct TDevOptions {
  QString Screenshot;       // --screenshot <png>: the main window after the first show
  QString ModalScreenshot;  // --screenshot-modal <png>: the first modal dialog (e.g. the family chooser)
  QString ShowDialog;       // --show-dialog about|changelog|updates|updates-manual|notification|unknown|chooser260
  QString Family;           // --family rdc210|rdc260|qva: answer the family chooser
  bool QuitAfterShow = false;  // --quit-after-show: print the start time in ms and end
  bool Trace = false;          // --trace: print "shown" and "raised" lines
  bool PrintCaptions = false;  // --print-captions: print every menu's and action's caption and end
  QString Tour;             // --tour <folder>: read the device, picture every tab in both styles, end
  QString TourTcp;          // --tour-tcp <IPv4>: the tour's device is on Modbus TCP at this address
};

TDevOptions TakeDevOptions(QStringList& args) {
  TDevOptions o;
  for (int i = 0; i < args.size();) {
    const QString a = args[i];
    auto value = [&](QString& target) {
      if (i + 1 < args.size()) target = args[i + 1];
      args.remove(i, std::min<qsizetype>(2, args.size() - i));
    };
    if (a == QLatin1String("--screenshot")) value(o.Screenshot);
    else if (a == QLatin1String("--screenshot-modal")) value(o.ModalScreenshot);
    else if (a == QLatin1String("--show-dialog")) value(o.ShowDialog);
    else if (a == QLatin1String("--family")) value(o.Family);
    else if (a == QLatin1String("--tour")) value(o.Tour);
    else if (a == QLatin1String("--tour-tcp")) value(o.TourTcp);
    else if (a == QLatin1String("--quit-after-show")) { o.QuitAfterShow = true; args.remove(i); }
    else if (a == QLatin1String("--trace")) { o.Trace = true; args.remove(i); }
    else if (a == QLatin1String("--print-captions")) { o.PrintCaptions = true; args.remove(i); }
    else ++i;
  }
  return o;
}

bool SaveShot(QWidget* w, const QString& file) {
  const bool ok = w->grab().save(file, "PNG");
  std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "saved" : "cannot save", qPrintable(file));
  std::fflush(stdout);
  return ok;
}

// Shows one of the small windows over the main window, saves it and closes it.
void ShotOfDialog(kv::TFormKelvanto& form, const QString& which, const QString& file) {
  QWidget* w = nullptr;
  if (which == QLatin1String("about")) w = new kv::TAboutKelvantoDlg(&form);
  else if (which == QLatin1String("changelog")) w = new kv::TChangelogDlg(&form);
  else if (which == QLatin1String("updates")) w = new kv::TAutomaticUpdatesDlg(true, false, kv::TProductVersionHandler::Instance().DisplayVersion(), &form);
  else if (which == QLatin1String("updates-manual")) w = new kv::TAutomaticUpdatesDlg(true, true, kv::TProductVersionHandler::Instance().DisplayVersion(), &form);
  else if (which == QLatin1String("notification")) w = new kv::TFormNewVersionNotification(&form);
  else if (which == QLatin1String("unknown")) w = new kv::TUnknownDeviceLoadErrorDlg(&form);
  else if (which == QLatin1String("chooser260")) w = new kv::TSelectInitialDeviceDlg(true, &form);
  else if (which == QLatin1String("chooser")) w = new kv::TSelectInitialDeviceDlg(false, &form);
  else if (which == QLatin1String("splash")) w = new kv::TDlgSplash(kv::TProductVersionHandler::Instance().ShortVersion());
  else if (which.startsWith(QLatin1String("menu:"))) {
    // A menu of the menu bar, opened; the screen around the window is taken, since the
    // menu is a window of its own.
    QMenu* menu = form.findChild<QMenu*>(QStringLiteral("Menu") + which.mid(5));
    if (menu) {
      form.menuBar()->setActiveAction(menu->menuAction());
      QTimer::singleShot(500, &form, [&form, file] {
        const QRect r = form.frameGeometry();
        const bool ok = form.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(file, "PNG");
        std::printf("%s %s\n", ok ? "saved" : "cannot save", qPrintable(file));
        QApplication::exit(ok ? 0 : 1);
      });
      return;
    }
  }
  if (!w) {
    std::fprintf(stderr, "unknown dialog: %s\n", qPrintable(which));
    QApplication::exit(2);
    return;
  }
  w->show();
  QTimer::singleShot(400, w, [w, file] {
    const bool ok = SaveShot(w, file);
    QApplication::exit(ok ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  kv::TuneAllocatorForDesktop();
  QElapsedTimer startClock;
  startClock.start();
  // Texts are translated from the first one on; the version is known before anything shows.
  std::setlocale(LC_ALL, "");
  kv::InitTranslation(kv::ProgramDir());
  kv::TProductVersionHandler& product = kv::TProductVersionHandler::Instance();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelvanto"));
  QApplication::setApplicationVersion(product.DisplayVersion());
  QStringList args = QApplication::arguments().mid(1);
  const TDevOptions dev = TakeDevOptions(args);

  // One instance per user: a second start raises the first window and ends; a file on its
  // command line is not passed on.
  kv::TSingleInstance instance;
  if (!instance.Start()) return 0;

  auto* splash = new kv::TDlgSplash(product.ShortVersion());
  splash->setWindowIcon(kv::ProgramIcon());
  splash->ShowCentred();

  if (!kv::ApplyVisualStyle(QString::fromLatin1(kv::kStyleLight)))
    QMessageBox::critical(nullptr, QStringLiteral("Kelvanto"), kv::TrQ("The visual style could not be set."));
  QApplication::setWindowIcon(kv::ProgramIcon());

  kv::TDataModuleMain dataModule;
  kv::TFormKelvantoOptions options;
  options.Arguments = args;
  kv::TFormKelvanto form(options);
  if (!dev.Family.isEmpty()) {
    const QString f = dev.Family.toLower();
    form.SelectInitialDeviceHook = [f] {
      return f == QLatin1String("qva") ? kv::dtQVA : f == QLatin1String("rdc260") ? kv::dtRDC260 : kv::dtRDC210;
    };
  }
  QObject::connect(&instance, &kv::TSingleInstance::RaiseRequested, &form, [&form, &dev] {
    if (form.isMinimized()) form.showNormal();
    form.raise();
    form.activateWindow();
    if (dev.Trace) {
      std::printf("raised\n");
      std::fflush(stdout);
    }
  });
  if (!dev.ModalScreenshot.isEmpty()) {
    // Catch the first modal dialog (the family chooser at start), save it, close it.
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, &dev] {
      QWidget* m = QApplication::activeModalWidget();
      if (!m) return;
      poll->stop();
      QTimer::singleShot(300, m, [m, &dev] {
        const bool ok = SaveShot(m, dev.ModalScreenshot);
        QApplication::exit(ok ? 0 : 1);
      });
    });
    poll->start(50);
  }
  QObject::connect(&form, &kv::TFormKelvanto::InitialShowFinished, &form, [&] {
    if (dev.Trace) {
      std::printf("shown\n");
      std::fflush(stdout);
    }
    if (dev.PrintCaptions) {
      for (QMenu* m : form.findChildren<QMenu*>())
        std::printf("%s\t%s\n", qPrintable(m->objectName()), qPrintable(m->title()));
      for (QAction* a : form.findChildren<QAction*>())
        if (!a->objectName().isEmpty()) std::printf("%s\t%s\n", qPrintable(a->objectName()), qPrintable(a->text()));
      for (QLabel* l : form.findChildren<QLabel*>())
        std::printf("%s\t%s\n", qPrintable(l->objectName()), qPrintable(l->text()));
      std::fflush(stdout);
      QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
      return;
    }
    if (dev.QuitAfterShow) {
      std::printf("started in %lld ms\n", static_cast<long long>(startClock.elapsed()));
      std::fflush(stdout);
      QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
      return;
    }
    if (!dev.Tour.isEmpty()) {
      QTimer::singleShot(0, &form, [&form, &dev] { kv::RunTour(form, dev.Tour, dev.TourTcp); });
      return;
    }
    if (!dev.ShowDialog.isEmpty()) {
      ShotOfDialog(form, dev.ShowDialog, dev.Screenshot);
      return;
    }
    if (!dev.Screenshot.isEmpty())
      QTimer::singleShot(400, &form, [&form, &dev] { QApplication::exit(SaveShot(&form, dev.Screenshot) ? 0 : 1); });
  });
  form.show();

  const std::string problem = kv::TranslationProblem();
  if (!problem.empty())
    QMessageBox::warning(&form, QStringLiteral("Localization problem"), QString::fromStdString(problem));

  return app.exec();
}
