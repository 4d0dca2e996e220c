// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_defrost_start.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "model/translate_qt.h"
#include "widgets/parameter_control_adapters.h"

namespace kv {

TFrameDefrostStart::TFrameDefrostStart(QWidget* parent)
    : TFrameRDC210GroupedPage(QStringLiteral("Defrost start"), parent) {}

// The methods group and groups without a grid are left as built. Only Monday gets copy buttons,
// six per column: button i goes to row i % 6, column i / 6, so button 7 lands at row 1, column 1.
void TFrameDefrostStart::FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) {
  if (group.Caption == QLatin1String("Defrost start methods:") || !grid) return;
  // Every day shows "Start time (hh:mm):" before each of its six fields.
  for (int r : group.Bound)
    if (QLabel* c = Row(r).Caption) c->setText(TrQ("Start time (hh:mm):"));
  if (group.Caption != QLatin1String("Monday:")) return;
  auto* buttons = new QGridLayout;
  const QStringList captions = rdc210::CopyButtonCaptions();
  for (int i = 0; i < captions.size(); ++i) {
    auto* b = new QPushButton(captions[i], box);
    b->setObjectName(QStringLiteral("BtnCopy%1").arg(i));
    connect(b, &QPushButton::clicked, this, [this, i] { CopyMonday(i); });
    buttons->addWidget(b, i % 6, i / 6);
    FCopyButtons << b;
  }
  int width = 0;
  for (QPushButton* b : FCopyButtons) width = std::max(width, b->sizeHint().width());
  // Every copy button gets the widest button's width, so the columns line up.
  for (QPushButton* b : FCopyButtons) b->setFixedWidth(width);
  // Column 3, to the right of Monday's rows, spanning all of them.
  grid->addLayout(buttons, 0, 3, grid->rowCount(), 1, Qt::AlignTop | Qt::AlignLeft);
}

// The first two boxes take full-width rows 0 and 1. The days follow in pairs: box 2 at (2,0), box
// 3 at (2,1), box 4 at (3,0).
void TFrameDefrostStart::PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) {
  (void)tab;
  // The methods and Monday on top; the other days two by two below.
  auto* grid = new QGridLayout(container);
  int line = 0;
  int col = 0;
  for (int i = 0; i < boxes.size(); ++i) {
    if (i < 2) {
      grid->addWidget(boxes[i], line++, 0, 1, 2);
      continue;
    }
    grid->addWidget(boxes[i], line, col);
    if (++col == 2) {
      col = 0;
      ++line;
    }
  }
  // A stretch row under the last line and an empty stretching third column keep the boxes packed
  // at the top left.
  grid->setRowStretch(line + 1, 1);
  grid->setColumnStretch(2, 1);
}

// Fields are paired by position up to the shorter schedule, and rows without an adapter are
// skipped.
void TFrameDefrostStart::CopyMonday(int button) {
  const std::vector<int> monday = rdc210::ScheduleRows(0);
  for (int day : rdc210::CopyTargetDays(button)) {
    const std::vector<int> target = rdc210::ScheduleRows(day);
    for (size_t i = 0; i < monday.size() && i < target.size(); ++i) {
      const TRowWidgets from = Row(monday[i]);
      const TRowWidgets to = Row(target[i]);
      if (!from.Adapter || !to.Adapter) continue;
      to.Adapter->SetText(from.Adapter->Text());
      // Reporting the exit makes the copied text count as if the user had typed it and left the
      // field.
      UIEditExit(to.Adapter);
    }
  }
}

}  // namespace kv
