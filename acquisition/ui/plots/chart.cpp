// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/plots/chart.h"

#include <QTimer>

namespace kv {

TChart::TChart(QWidget* parent) : QCustomPlot(parent) {
  // The chart fills all of itself with its background: what lies below it need not be
  // painted first (on a large window that was the costliest part of a repaint).
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Whatever draws the plot first settles what was due.
  connect(this, &QCustomPlot::beforeReplot, this, [this] { FReplotDue = false; });
}

void TChart::QueueReplot() {
  if (FReplotDue) return;
  FReplotDue = true;
  QTimer::singleShot(0, this, [this] {
    if (FReplotDue) replot(rpQueuedRefresh);
  });
}

void TChart::resizeEvent(QResizeEvent*) {
  setViewport(rect());
  QueueReplot();
}

void TChart::paintEvent(QPaintEvent* event) {
  // The buffers must have the widget's size before they are shown.
  if (FReplotDue) replot(rpQueuedRefresh);
  QCustomPlot::paintEvent(event);
}

}  // namespace kv
