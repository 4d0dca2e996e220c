// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/select_initial_device_dlg.h"
#include "model/translate_qt.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/ui/ui_common.h"
#include "widgets/visual_style.h"

namespace kv {

// Builds the start-up family chooser. The list of families decides how many columns there are,
// with a picture above a button in each. Clicks on either widget go through Choose, which stores
// the type before accepting, so Execute can read Selected after exec returns. Sizing and centring
// are done once, at the end of construction.
TSelectInitialDeviceDlg::TSelectInitialDeviceDlg(bool withRDC260, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SelectInitialDeviceDlg"));
  setWindowTitle(TrQ("Select device to configure:"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(24, 18, 24, 22);
  lay->setSpacing(14);
  auto* caption = new QLabel(TrQ("Select device to configure:"), this);
  caption->setObjectName(QStringLiteral("LblCaption"));
  QFont f = caption->font();
  // The caption is drawn 1.3 times the default font size, so a 9-point font becomes 11.7 points.
  f.setPointSizeF(f.pointSizeF() * 1.3);
  f.setBold(true);
  caption->setFont(f);
  caption->setAlignment(Qt::AlignCenter);
  lay->addWidget(caption);

  struct Family {
    TDeviceType Type;
    const char* Key;
    QString Name;
  };
  // The order here is the column order: RDC 210, then RDC 260 only when withRDC260 is set, then
  // QVA.
  QList<Family> families{{dtRDC210, "RDC210", TrQ("RDC 210")}};
  if (withRDC260) families.append({dtRDC260, "RDC260", TrQ("RDC 260")});
  families.append({dtQVA, "QVA", TrQ("QVA")});

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(20);
  grid->setVerticalSpacing(8);
  QPushButton* first = nullptr;
  QWidget* lastInChain = nullptr;
  for (int col = 0; col < families.size(); ++col) {
    const Family& fam = families[col];
    auto* pic = new QToolButton(this);
    pic->setObjectName(QStringLiteral("Img%1").arg(QLatin1String(fam.Key)));
    pic->setAutoRaise(true);
    pic->setIcon(QIcon(KvPicture(QStringLiteral("family_%1").arg(QString::fromLatin1(fam.Key).toLower()),
                                 QSize(140, 140), devicePixelRatioF())));
    pic->setIconSize(QSize(140, 140));
    pic->setAccessibleName(fam.Name);
    pic->setFocusPolicy(Qt::NoFocus);  // the button below does the same from the keyboard
    auto* btn = new QPushButton(fam.Name, this);
    btn->setObjectName(QStringLiteral("Btn%1").arg(QLatin1String(fam.Key)));
    btn->setMinimumWidth(120);
    SetAccessibleCaption(btn, fam.Name);
    // The type is copied into each lambda because families is local and gone once the constructor
    // returns.
    const TDeviceType t = fam.Type;
    connect(pic, &QToolButton::clicked, this, [this, t] { Choose(t); });
    connect(btn, &QPushButton::clicked, this, [this, t] { Choose(t); });
    grid->addWidget(pic, 0, col, Qt::AlignCenter);
    grid->addWidget(btn, 1, col, Qt::AlignCenter);
    if (!first) first = btn;
    // Chains the buttons left to right, so Tab follows the columns.
    if (lastInChain) setTabOrder(lastInChain, btn);
    lastInChain = btn;
  }
  lay->addLayout(grid);
  // The first column's button is the default, so Enter alone picks RDC 210.
  if (first) {
    first->setDefault(true);
    first->setFocus();
  }
  adjustSize();
  // The size is frozen after the layout has computed it, so the frameless dialog cannot be
  // resized.
  setFixedSize(sizeHint());
  // The dialog is centred on the parent's screen, or on the primary screen without a parent. When
  // neither is available it stays where Qt puts it.
  if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    QRect r = rect();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }
}

void TSelectInitialDeviceDlg::Choose(TDeviceType t) {
  // This must be set before accept, since Execute reads it after exec returns.
  FSelected = t;
  accept();
}

void TSelectInitialDeviceDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  p.setPen(StyleColors().ButtonBorder);
  // The -1 keeps the right and bottom edges inside the widget. For a 300×200 dialog the frame
  // spans pixels 0 to 299 and 0 to 199.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TDeviceType TSelectInitialDeviceDlg::Execute(bool withRDC260, QWidget* parent) {
  TSelectInitialDeviceDlg dlg(withRDC260, parent);
  // Escape or any other reject gives dtUnknown.
  return dlg.exec() == QDialog::Accepted ? dlg.Selected() : dtUnknown;
}

}  // namespace kv
