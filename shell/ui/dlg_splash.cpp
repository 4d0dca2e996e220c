// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/dlg_splash.h"
#include "model/translate_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/ui/ui_common.h"

namespace kv {

namespace {
// The splash returned by Instance(): set at the end of the constructor and cleared by the
// destructor only while it still points at that object.
TDlgSplash* gSplash = nullptr;
}

// Splash window type, no frame, above other windows; WA_ShowWithoutActivating keeps the main
// window's focus when the splash appears.
TDlgSplash::TDlgSplash(const QString& shortVersion, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("DlgSplash"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Fixed colours: the splash shows before the settings decide the style.
  setStyleSheet(QStringLiteral("QDialog#DlgSplash { background: #ffffff; border: 1px solid #6d7a86; }"
                               "QLabel { color: #1d2a36; background: transparent; }"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(1, 1, 1, 12);
  lay->setSpacing(4);
  auto* pic = new QLabel(this);
  pic->setObjectName(QStringLiteral("ImgSplash"));
  pic->setPixmap(KvPicture(QStringLiteral("splash"), QSize(480, 220), devicePixelRatioF()));
  lay->addWidget(pic);
  auto* name = new QLabel(QStringLiteral("Kelvanto"), this);
  name->setObjectName(QStringLiteral("LblProduct"));
  QFont f = name->font();
  f.setPointSizeF(f.pointSizeF() * 2.2);
  f.setBold(true);
  name->setFont(f);
  name->setAlignment(Qt::AlignCenter);
  lay->addWidget(name);
  auto* ver = new QLabel(TrQ("Version") + QLatin1Char(' ') + shortVersion, this);
  ver->setObjectName(QStringLiteral("LblVersion"));
  ver->setAlignment(Qt::AlignCenter);
  lay->addWidget(ver);
  FStatus = new QLabel(this);
  FStatus->setObjectName(QStringLiteral("LblStatus"));
  FStatus->setAlignment(Qt::AlignCenter);
  // One text line of minimum height keeps the layout from growing when the first status text
  // arrives.
  FStatus->setMinimumHeight(FStatus->fontMetrics().height());
  lay->addWidget(FStatus);
  // Registered last, after every child exists, so Instance() returns only a finished splash.
  gSplash = this;
}

TDlgSplash::~TDlgSplash() {
  if (gSplash == this) gSplash = nullptr;
}

// repaint() paints at once instead of waiting for the event loop, so the text shows even while
// start-up work blocks it.
void TDlgSplash::SetStatus(const QString& text) {
  FStatus->setText(text);
  FStatus->repaint();
}

QString TDlgSplash::Status() const { return FStatus->text(); }

TDlgSplash* TDlgSplash::Instance() { return gSplash; }

// adjustSize() first so rect() has the final size before centring; without a primary screen the
// splash shows where it is. The processEvents call lets it paint while keys and clicks stay
// queued.
void TDlgSplash::ShowCentred() {
  adjustSize();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = rect();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }
  show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace kv
