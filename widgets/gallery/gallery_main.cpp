// SPDX-License-Identifier: GPL-3.0-or-later
// A parameter page built only from the widget kit: group boxes with labelled inputs, a grid
// with fixed rows and columns, marked rows, radio, button and spin cells, and the small
// controls. Used to look at both styles and to take screenshots.
#include <QApplication>
#include "model/translate_qt.h"
#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

#include "base/translate.h"
#include "widgets/check_list.h"
#include "widgets/color_picker_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/grid.h"
#include "widgets/image_picker_combo.h"
#include "widgets/ipv4_edit.h"
#include "widgets/toggle_switch.h"
#include "widgets/visual_style.h"
#include "widgets/win_color.h"

namespace {

using namespace kv;

// A short wrapper that passes captions through the translation lookup.
QString T(const char* s) { return TrQ(s); }

// A valve symbol: two triangles tip to tip, with an actuator box of the given colour.
QPixmap ValvePicture(const QColor& actuator, bool motor) {
  // A 40 by 40 transparent pixmap. The body path joins the four corners crosswise, so the two
  // triangles meet at the centre point (20, 28).
  QPixmap pix(40, 40);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x78, 0x80, 0x88), 1.5));  // visible on light and dark lists
  p.setBrush(QColor(0xd8, 0xdc, 0xe0));
  QPainterPath body;
  body.moveTo(4, 20);
  body.lineTo(4, 36);
  body.lineTo(36, 20);
  body.lineTo(36, 36);
  body.closeSubpath();
  p.drawPath(body);
  // The stem runs from the crossing point up to the actuator.
  p.drawLine(20, 28, 20, 14);
  p.setBrush(actuator);
  // Motor valves get a round actuator, the others a square one.
  if (motor)
    p.drawEllipse(QRectF(12, 2, 16, 14));
  else
    p.drawRect(QRectF(13, 3, 14, 11));
  return pix;
}

// A 12 by 12 transparent pixmap holding a 10-pixel disc, with one pixel of margin left for the
// antialiased edge.
QPixmap Dot(const QColor& color) {
  QPixmap pix(12, 12);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(1, 1, 10, 10);
  return pix;
}

// Builds the whole page as an unparented top-level widget. Every control ends up owned through its
// layout, so deleting the page deletes them all.
QWidget* BuildPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("GalleryPage"));
  page->setWindowTitle(T("Widget gallery"));
  auto* root = new QVBoxLayout(page);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(8);

  // The three boxes sit side by side above the grid.
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  root->addLayout(top);

  // Connection: the labelled inputs of a connection frame.
  auto* conn = new QGroupBox(T("Device connected to:"));
  auto* form = new QFormLayout(conn);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* ip = new TIPv4Edit;
  ip->setObjectName(QStringLiteral("EdtIPAddress"));
  ip->setText(QStringLiteral("192.168.1.20"));
  form->addRow(T("IP address:"), ip);
  auto* id = new QSpinBox;
  id->setObjectName(QStringLiteral("SpinDeviceID"));
  id->setRange(1, 125);
  id->setValue(1);
  form->addRow(T("Modbus device ID:"), id);
  auto* time = new TDateTimePicker;
  time->setObjectName(QStringLiteral("DtpControllerTime"));
  form->addRow(T("Controller time:"), time);
  auto* sw = new TToggleSwitch;
  sw->setObjectName(QStringLiteral("TglMainSwitch"));
  sw->setChecked(true);
  form->addRow(T("Main switch:"), sw);
  auto* color = new TColorPickerButton;
  color->setObjectName(QStringLiteral("BtnCurveColor"));
  color->setText(T("Choose..."));
  // The colour is built from a Windows-style colour value by ColorFromWinColor.
  color->SetColor(ColorFromWinColor(0x2D6FBF));
  form->addRow(T("Color:"), color);
  top->addWidget(conn);

  // Valve configuration: image picker and plain inputs.
  auto* valve = new QGroupBox(T("Valve configuration:"));
  auto* vform = new QFormLayout(valve);
  vform->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* picker = new TImagePickerCombo;
  picker->setObjectName(QStringLiteral("PickLiquidSolenoid"));
  picker->SetTitle(T("Liquid feed line"));
  picker->AddPicture(ValvePicture(QColor(0x9a, 0xa0, 0xa8), false), T("None"), QString());
  picker->AddPicture(ValvePicture(QColor(0x2f, 0x8f, 0x4e), false), T("Solenoid valve"), T("(1 DO)"));
  picker->AddPicture(ValvePicture(QColor(0xd0, 0x8a, 0x20), true), T("Motor valve"), T("(1 AO + 1 DO)"));
  picker->AddPicture(ValvePicture(QColor(0x2f, 0x6d, 0xb5), true), T("Pulse width valve"), T("(2 DO)"));
  picker->SetDropDownSize(0, 4);
  // Index 2 selects the third picture added, the motor valve.
  picker->setCurrentIndex(2);
  vform->addRow(T("Liquid solenoid:"), picker);
  auto* refrigerant = new QComboBox;
  refrigerant->setObjectName(QStringLiteral("CmbRefrigerant"));
  refrigerant->addItems({QStringLiteral("R404A"), QStringLiteral("R449A"), QStringLiteral("R717"),
                         QStringLiteral("R744")});
  vform->addRow(T("Refrigerant:"), refrigerant);
  auto* inverse = new QCheckBox(T("Inverse operation"));
  inverse->setObjectName(QStringLiteral("ChkInverse"));
  vform->addRow(QString(), inverse);
  auto* disabled = new QSpinBox;
  disabled->setObjectName(QStringLiteral("SpinOpening"));
  disabled->setSuffix(QStringLiteral(" %"));
  disabled->setValue(35);
  // A disabled input, to show how both styles draw the disabled state.
  disabled->setEnabled(false);
  vform->addRow(T("Requested opening degree (manual mode):"), disabled);
  top->addWidget(valve);

  // Check list with groups.
  auto* sel = new QGroupBox(T("Select parameters"));
  auto* sl = new QVBoxLayout(sel);
  auto* list = new TCheckList;
  list->setObjectName(QStringLiteral("ChkListParameters"));
  list->setAccessibleName(T("Select parameters"));
  // Each entry joins the group added last, and entry numbers skip the captions, so this list has
  // entries 0 to 4 in three groups.
  list->AddGroup(T("Status parameters"));
  list->AddEntry(QStringLiteral("S02. Air temperature"), true);
  list->AddEntry(QStringLiteral("S03. Evaporating pressure"), true);
  list->AddGroup(T("Digital input"));
  list->AddEntry(QStringLiteral("DI 1. Defrost start"));
  list->AddGroup(T("Parameters"));
  list->AddEntry(QStringLiteral("R01. Control mode"));
  list->AddEntry(QStringLiteral("T01. Thermostat cut-in"), true);
  list->setMinimumWidth(220);
  sl->addWidget(list);
  auto* selButtons = new QHBoxLayout;
  auto* all = new QPushButton(T("Select all"));
  all->setObjectName(QStringLiteral("BtnSelectAll"));
  auto* none = new QPushButton(T("Select none"));
  none->setObjectName(QStringLiteral("BtnSelectNone"));
  // The list is the context object, so these connections end when the list is destroyed.
  QObject::connect(all, &QPushButton::clicked, list, [list] { list->CheckAll(true); });
  QObject::connect(none, &QPushButton::clicked, list, [list] { list->CheckAll(false); });
  selButtons->addWidget(all);
  selButtons->addWidget(none);
  selButtons->addStretch();
  sl->addLayout(selButtons);
  // Stretch factor 1 lets the check list's box take the spare width of the top row.
  top->addWidget(sel, 1);

  // The grid: a comparison-like table with two fixed columns and one fixed row.
  auto* gbox = new QGroupBox(T("Parameters"));
  auto* gl = new QVBoxLayout(gbox);
  auto* grid = new TKvGrid;
  grid->setObjectName(QStringLiteral("GridParameters"));
  grid->setAccessibleName(T("Parameters"));
  TKvGridModel* m = grid->Model();
  const QStringList heads = {T("Label ID"), T("Parameter name"), QStringLiteral("RDC 210 #1"),
                             QStringLiteral("RDC 210 #2"), T("Plot"), T("Data"), T("Width"), T("Value")};
  const struct {
    const char* Label;
    const char* Name;
    const char* A;
    const char* B;
  } rows[] = {{"R01", "Evaporator control mode", "Superheat", "Superheat"},
              {"R20", "Refrigerant", "R404A", "R449A"},
              {"T01", "Thermostat cut-in", "4.0 °C", "4.0 °C"},
              {"T02", "Thermostat differential", "2.0 K", "2.0 K"},
              {"D01", "Defrost interval", "8 h", "6 h"},
              {"D02", "Max defrost time", "45 min", "45 min"},
              {"F01", "Fan delay after defrost", "2 min", "2 min"},
              {"A01", "High temperature alarm", "12.0 °C", "12.0 °C"},
              {"A02", "Low temperature alarm", "-30.0 °C", "-30.0 °C"},
              {"G10", "Controller time", "12/05 10:30", "12/05 10:31"},
              {"S70", "Manual defrost", "Off", "Off"},
              {"L28", "Service interval", "180 days", "180 days"}};
  // There is one model row per entry plus the heading row at model row 0, which is made fixed. The
  // first two columns, label and name, are fixed as well.
  const int n = int(std::size(rows));
  m->SetSize(n + 1, heads.size());
  m->SetFixedRows(1);
  m->SetFixedCols(2);
  for (int c = 0; c < heads.size(); ++c) {
    // The heading texts go into row 0 of the model, not into the view's header.
    m->SetCell(0, c, heads[c]);
    m->SetBold(0, c, true);
  }
  for (int i = 0; i < n; ++i) {
    const int r = i + 1;
    m->SetCell(r, 0, QString::fromLatin1(rows[i].Label));
    m->SetCell(r, 1, T(rows[i].Name));
    m->SetCell(r, 2, QString::fromUtf8(rows[i].A));
    m->SetCell(r, 3, QString::fromUtf8(rows[i].B));
    // Only rows whose two device values differ get the colour, black text in the device columns
    // and a dot in column 0. With these rows, R20, D01 and G10 are marked.
    if (QString::fromUtf8(rows[i].A) != QString::fromUtf8(rows[i].B)) {
      // A differing row: light orange with black text in the device columns.
      m->SetRowColor(r, ColorFromWinColor(11916795));
      m->SetFontColor(r, 2, Qt::black);
      m->SetFontColor(r, 3, Qt::black);
      m->SetImage(r, 0, Dot(QColor(0xd0, 0x60, 0x20)));
    }
    // Column 4 is checked on every third row (0, 3, 6, 9) and column 5 on the rest, so each row
    // has exactly one of its two radio cells checked.
    m->SetRadioCell(r, 4, i % 3 == 0);
    m->SetRadioCell(r, 5, i % 3 != 0);
    m->SetSpinCell(r, 6, 1, 20, 2);
    // Column 7 repeats the first device's value and is made a button cell; its clicks arrive
    // through ButtonClicked.
    m->SetCell(r, 7, QString::fromUtf8(rows[i].A));
    m->SetButtonCell(r, 7);
  }
  m->SetRadioScope(rsRow);
  grid->AutoSizeColumns();
  // The last column takes the remaining width of the view.
  grid->horizontalHeader()->setStretchLastSection(true);
  gl->addWidget(grid);
  root->addWidget(gbox, 1);

  auto* buttons = new QHBoxLayout;
  auto* status = new QLabel;
  status->setObjectName(QStringLiteral("LblStatus"));
  // A click in a button cell names that row's label, e.g. "Edit parameter: R01" for the first data
  // row.
  QObject::connect(grid, &TKvGrid::ButtonClicked, status, [status, m](int r, int) {
    status->setText(T("Edit parameter") + QStringLiteral(": ") + m->Cell(r, 0));
  });
  buttons->addWidget(status, 1);
  // Only the close button is connected; the other two are left unconnected.
  for (const auto& [name, caption] : {std::pair{"BtnReadSettings", "Read settings"},
                                      std::pair{"BtnWriteSettings", "Write settings"},
                                      std::pair{"BtnClose", "Close"}}) {
    auto* b = new QPushButton(T(caption));
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    if (QLatin1String(name) == QLatin1String("BtnClose")) QObject::connect(b, &QPushButton::clicked, page, &QWidget::close);
  }
  root->addLayout(buttons);

  // Natural tab order: across the top boxes, then the grid, then the buttons.
  return page;
}

}  // namespace

// Returns 2 for an unknown style and 0 after printing the tab order. For screenshots it returns 0
// or 1, depending on whether the file was saved; otherwise it returns the event loop's result.
int main(int argc, char** argv) {
  // Qt takes "--style" as its own widget-style override: pull ours out before it sees it.
  QString style = QString::fromLatin1(kv::kStyleLight);
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--style") && i + 1 < argc) {
      style = QString::fromLocal8Bit(argv[++i]);
    } else if (a.startsWith(QLatin1String("--style="))) {
      // Everything after the 8 characters of "--style=" is the name.
      style = a.mid(8);
    } else {
      args.push_back(argv[i]);
    }
  }
  // The count excludes the terminating null appended next. args must stay alive as long as app,
  // which keeps using argc and argv.
  int qtArgc = int(args.size());
  args.push_back(nullptr);
  QApplication app(qtArgc, args.data());
  QApplication::setApplicationName(QStringLiteral("kelvanto-widget-gallery"));
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption shotOpt(QStringLiteral("screenshot"), QStringLiteral("Save the window as PNG and exit."),
                             QStringLiteral("file"));
  QCommandLineOption popupOpt(QStringLiteral("open-picker"), QStringLiteral("Open the image picker's drop-down first."));
  QCommandLineOption tabOpt(QStringLiteral("print-tab-order"),
                            QStringLiteral("Print the focus chain with each control's accessible name and exit."));
  QCommandLineOption scrollOpt(QStringLiteral("scroll-grid"),
                               QStringLiteral("Narrow window, grid scrolled to its far corner (fixed bands stay)."));
  parser.addOptions({shotOpt, popupOpt, tabOpt, scrollOpt});
  parser.setApplicationDescription(QStringLiteral("Sample page of the Kelvanto widget kit.\n"
                                                  "--style NAME  visual style: Orrimet or \"Onyx Blue\""));
  parser.process(app);

  // Built under the light style and switched afterwards, as the program does at start-up.
  kv::ApplyVisualStyle(QString::fromLatin1(kv::kStyleLight));
  QWidget* page = BuildPage();
  // An unknown name makes ApplyVisualStyle return false, and the program stops before anything is
  // shown.
  if (!kv::ApplyVisualStyle(style)) {
    std::fprintf(stderr, "unknown style: %s\n", qPrintable(style));
    return 2;
  }
  page->resize(1000, 640);
  // In this mode the last column no longer stretches and the grid is capped at 560 pixels, so both
  // scroll bars appear.
  if (parser.isSet(scrollOpt)) {
    auto* grid = page->findChild<kv::TKvGrid*>();
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->AutoSizeColumns();
    grid->setMaximumWidth(560);  // narrower than its columns, so it scrolls both ways
    // The scroll waits 200 ms so the shown window has been laid out and the scroll maxima are
    // final.
    QTimer::singleShot(200, grid, [grid] {
      grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
      grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    });
  }
  page->show();

  if (parser.isSet(tabOpt)) {
    // Pending events are handled first, so the shown widgets report themselves visible before the
    // chain is walked.
    QApplication::processEvents();
    QWidget* w = page;
    // The focus chain is circular, so the walk stops when it comes back to the page. Only visible
    // widgets that take Tab focus are printed.
    do {
      w = w->nextInFocusChain();
      if (w->focusPolicy() & Qt::TabFocus && w->isVisible()) {
        // The name is the accessible name, else the text of a label whose buddy is the widget,
        // else a button's own text.
        QString name = w->accessibleName();
        if (name.isEmpty())
          for (QLabel* l : page->findChildren<QLabel*>())
            if (l->buddy() == w) name = l->text();
        if (name.isEmpty())
          if (auto* b = qobject_cast<QAbstractButton*>(w)) name = b->text();
        // Prints one tab-separated line per control: class name, object name and name.
        std::printf("%s\t%s\t%s\n", w->metaObject()->className(), qPrintable(w->objectName()), qPrintable(name));
      }
    } while (w != page);
    return 0;
  }
  if (parser.isSet(shotOpt)) {
    const QString file = parser.value(shotOpt);
    const bool popup = parser.isSet(popupOpt);
    // The two delays, 400 ms and then 300 ms, give the window time to appear and the drop-down
    // time to open before the grab.
    QTimer::singleShot(400, page, [page, file, popup] {
      if (popup)
        if (auto* picker = page->findChild<kv::TImagePickerCombo*>()) picker->showPopup();
      QTimer::singleShot(300, page, [page, file, popup] {
        QPixmap shot;
        if (popup) {
          // The drop-down is a window of its own: take the screen around the page.
          QScreen* s = page->screen();
          const QRect r = page->frameGeometry();
          // grabWindow with window 0 grabs from the whole screen, here the page's frame rectangle,
          // so the separate drop-down window is in the picture.
          shot = s->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        } else {
          shot = page->grab();
        }
        const bool ok = shot.save(file, "PNG");
        // "saved" goes to stdout and "cannot save" to stderr, and the exit code reports the same
        // result.
        std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "saved" : "cannot save", qPrintable(file));
        QApplication::exit(ok ? 0 : 1);
      });
    });
  }
  return app.exec();
}
