// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/wait_message_dlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/ui/dlg_splash.h"
#include "shell/wait_message_state.h"

namespace kv {

namespace {
constexpr int kLabelMargin = 24;  // left margin of the text; the window is twice that wider
// Guarded pointer to the one window. It turns null by itself when the window is deleted, so Sync
// and WaitMessageWindow can test it safely.
QPointer<TWaitMessageDlg> gWindow;

// Brings the window in line with the shared state after every change. It deletes the window when
// the message is gone or must stay hidden behind the splash; otherwise it creates the window on
// first need, sets both lines and shows it.
void Sync() {
  TWaitMessageState& st = WaitMessageState();
  if (!st.Exists() || !st.Visible()) {
    // The window is deleted rather than hidden, so the next message gets a fresh window.
    if (gWindow) delete gWindow.data();
    return;
  }
  if (!gWindow) gWindow = new TWaitMessageDlg;
  gWindow->SetLines(st.Line1(), st.Line2());
  if (!gWindow->isVisible()) gWindow->show();
}
}  // namespace

// These flags give a small borderless window above the others, and WA_ShowWithoutActivating leaves
// the focus where the user works.
TWaitMessageDlg::TWaitMessageDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("WaitMessageDlg"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(kLabelMargin, 18, kLabelMargin, 18);
  FLine1 = new QLabel(this);
  FLine1->setObjectName(QStringLiteral("LblMessage1"));
  QFont f = FLine1->font();
  f.setBold(true);
  FLine1->setFont(f);
  FLine2 = new QLabel(this);
  FLine2->setObjectName(QStringLiteral("LblMessage2"));
  for (QLabel* l : {FLine1, FLine2}) {
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: #10283e; background: transparent;"));
    lay->addWidget(l);
  }
}

void TWaitMessageDlg::SetLines(const QString& line1, const QString& line2) {
  FLine1->setText(line1);
  FLine2->setText(line2);
  // As wide as the first line plus its margin on both sides, never narrower than now.
  const int w = 2 * kLabelMargin + std::max(FLine1->sizeHint().width(), FLine2->sizeHint().width());
  // The width is the wider label plus both margins, but at least 240. Example: labels of 300 and
  // 180 pixels give 48 + 300 = 348; a 100-pixel text gives 148, which is raised to 240. The height
  // comes from the layout's size hint.
  resize(std::max(w, 240), sizeHint().height());
  // The window is centred on the available area of the primary screen; without a screen it keeps
  // its position.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = rect();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }
}

QString TWaitMessageDlg::Line1() const { return FLine1->text(); }
QString TWaitMessageDlg::Line2() const { return FLine2->text(); }

void TWaitMessageDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(0xe8, 0xf1, 0xfa));
  g.setColorAt(1, QColor(0xa9, 0xc8, 0xe6));
  p.fillRect(rect(), g);
  p.setPen(QColor(0x4a, 0x6a, 0x8a));
  // The frame rectangle is shrunk by one pixel so its right and bottom edges fall inside the
  // widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TWaitMessageState& WaitMessageState() {
  // The state is built once, on the first call. Its splash checks go to TDlgSplash, and every
  // change runs Sync.
  static TWaitMessageState* state = [] {
    auto* s = new TWaitMessageState;
    s->SplashPresent = [] { return TDlgSplash::Instance() != nullptr; };
    s->OnSplashStatus = [](const QString& text) {
      if (TDlgSplash* sp = TDlgSplash::Instance()) sp->SetStatus(text);
    };
    s->OnChanged = Sync;
    return s;
  }();
  return *state;
}

void ShowWaitMessage(const QString& text) {
  WaitMessageState().Show(text);
  // Paint the text now: the caller usually blocks the event loop next.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideWaitMessage() { WaitMessageState().Hide(); }

// Null whenever no window exists, including while the splash carries the text.
TWaitMessageDlg* WaitMessageWindow() { return gWindow.data(); }

}  // namespace kv
