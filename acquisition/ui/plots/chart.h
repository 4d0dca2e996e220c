// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <qcustomplot.h>

namespace kv {

// The plot widget. QCustomPlot draws everything again at every resize, and layouts
// resize a new plot several times before it is first seen (opening a recording drew its
// plot five times over). Here a resize only makes the drawing due: it is done once,
// before the next paint or when the events of the moment have run, whichever comes first.
class TChart : public QCustomPlot {
  Q_OBJECT
 public:
  explicit TChart(QWidget* parent = nullptr);
  // Draws again soon: once for any number of calls before it happens.
  void QueueReplot();
  bool ReplotDue() const { return FReplotDue; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool FReplotDue = false;
};

}  // namespace kv
