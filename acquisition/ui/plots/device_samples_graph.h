// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <qcustomplot.h>

#include <vector>

namespace kv {

class TDeviceSamples;

// A curve drawn straight from the device's sample store: the samples stay where they are,
// and a plot with a million of them draws the minimum and maximum per pixel column over
// the visible rows. Keys are axis seconds (local days * 86400). Several plots may draw the
// same curve, each with a graph of its own.
class TDeviceSamplesGraph : public QCPAbstractPlottable {
  Q_OBJECT
 public:
  TDeviceSamplesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const TDeviceSamples* samples, int curve);

  void SetSource(const TDeviceSamples* samples, int curve);
  const TDeviceSamples* Samples() const { return FSamples; }
  int Curve() const { return FCurve; }
  // Points (or column bars) handed to the painter by the last draw (tests, benchmark).
  size_t LastPointCount() const { return FLastPointCount; }

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  void FlushRun(QCPPainter* painter);

  const TDeviceSamples* FSamples;
  int FCurve;
  std::vector<QPointF> FRun;  // reused between draws
  std::vector<QRectF> FBars;
  size_t FLastPointCount = 0;
};

}  // namespace kv
