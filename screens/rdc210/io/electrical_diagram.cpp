// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/electrical_diagram.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "devices/device_properties.h"
#include "diagram/request/diagram_request.h"
#include "model/outside_programs.h"
#include "model/translate_qt.h"

namespace kv {

namespace {
// A ring of dots, one of them highlighted, turning by one dot every 200 ms.
class TActivityIndicator : public QWidget {
 public:
  // Both the dot count and the turning speed are fixed: 8 dots, one step every 200 ms, so a full
  // turn takes 1.6 s.
  explicit TActivityIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(64, 64);
    setAccessibleName(TrQ("Generating PDF file..."));
    auto* t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this] {
      // FFrame wraps modulo kDots, so after 7 it returns to 0, and update() schedules a repaint
      // with the new highlight.
      FFrame = (FFrame + 1) % kDots;
      update();
    });
    t->start(200);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = palette().color(QPalette::WindowText);
    const QPointF centre = rect().center();
    // The ring radius is 64/2 − 7 = 25, so a dot of radius 5 stays 2 px inside the fixed 64×64
    // widget.
    const double r = width() / 2.0 - 7;
    for (int i = 0; i < kDots; ++i) {
      const double a = 2 * M_PI * i / kDots;
      QColor dot = c;
      // Age counts the steps since dot i was highlighted; e.g. FFrame 2, i 0 gives age 2 and alpha
      // 0.76, while i 3 gives age 7 and alpha 0.16.
      const int age = (FFrame - i + kDots) % kDots;
      dot.setAlphaF(std::max(0.15, 1.0 - age * 0.12));
      p.setPen(Qt::NoPen);
      p.setBrush(dot);
      // Angle 0 is at the top and the angle grows clockwise, because Qt's y axis points down; i 2
      // lands on the right.
      p.drawEllipse(centre + QPointF(r * std::sin(a), -r * std::cos(a)), 5, 5);
    }
  }

 private:
  static constexpr int kDots = 8;
  int FFrame = 0;
};

// Enables the frame again however the request ends.
struct TDisableGuard {
  QWidget* W;
  // Disabling here and enabling in the destructor re-enables the frame on every return path of
  // RunElectricalDiagram; a null widget is left alone.
  explicit TDisableGuard(QWidget* w) : W(w) {
    if (W) W->setEnabled(false);
  }
  ~TDisableGuard() {
    if (W) W->setEnabled(true);
  }
};
}  // namespace

TCreatePdfDlg::TCreatePdfDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("CreatePdfDlg"));
  setWindowTitle(TrQ("Create PDF"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(24, 18, 24, 18);
  lay->setSpacing(12);
  FText = new QLabel(TrQ("Generating PDF file..."), this);
  FText->setObjectName(QStringLiteral("LblGenerating"));
  QFont f = FText->font();
  f.setPointSizeF(f.pointSizeF() * 1.2);
  FText->setFont(f);
  FText->setAlignment(Qt::AlignCenter);
  auto* ind = new TActivityIndicator(this);
  ind->setObjectName(QStringLiteral("ActivityIndicator"));
  lay->addWidget(FText);
  lay->addWidget(ind, 0, Qt::AlignHCenter);
  // The window is fixed to its natural size, widened to at least 280 px.
  setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

TElectricalDiagramHooks& ElectricalDiagramHooks() {
  // A function-local static gives one shared hook set, created on first call, which tests fill
  // before running.
  static TElectricalDiagramHooks hooks;
  return hooks;
}

bool RunElectricalDiagram(QWidget* parent, TDeviceProperties* device, const QString& deviceName,
                          QWidget* frameToDisable) {
  if (!device) return false;
  TDisableGuard guard(frameToDisable);
  const TElectricalDiagramHooks& hooks = ElectricalDiagramHooks();
  // Spaces are dropped from the proposal: "RDC 210 A" becomes "RDC210A.pdf".
  const QString proposed = QString(deviceName).replace(QLatin1Char(' '), QString()) + QStringLiteral(".pdf");
  QString pdf;
  if (hooks.AskFileName) {
    pdf = hooks.AskFileName(parent, proposed);
  } else {
    QFileDialog dlg(parent, TrQ("Create electrical diagram"), proposed, TrQ("PDF files (*.pdf)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) pdf = dlg.selectedFiles().front();
  }
  if (pdf.isEmpty()) return false;
  // Only a name without any suffix gets ".pdf": "plan" becomes "plan.pdf", but "plan.txt" is kept.
  if (QFileInfo(pdf).suffix().isEmpty()) pdf += QStringLiteral(".pdf");
  pdf = QFileInfo(pdf).absoluteFilePath();

  TCreatePdfDlg window(parent);
  if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
    window.move(s->geometry().center() - window.rect().center());
  window.show();
  // Processing events lets the window paint before the blocking renderer call below.
  QApplication::processEvents();
  if (hooks.OnWindowShown) hooks.OnWindowShown(&window);

  const QString programDir = hooks.ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : hooks.ProgramDir;
  QString error;
  // This call blocks until the renderer finishes or TimeoutMs runs out (600000 ms, ten minutes, by
  // default).
  const bool created = CreateElectricalDiagram(*device, pdf, programDir, &error, hooks.TimeoutMs);
  window.close();
  if (!created) {
    // A renderer that failed or wrote nothing stays silent; a request that could not be
    // written is told.
    if (!error.isEmpty()) QMessageBox::critical(parent, TrQ("Create PDF"), error);
    return false;
  }
  // The PDF is opened only after a successful creation.
  OutsidePrograms().OpenUrl(QUrl::fromLocalFile(pdf));
  return true;
}

}  // namespace kv
