// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/plots/device_samples_graph.h"

#include <algorithm>
#include <cmath>

#include "acquisition/plot_axis.h"
#include "acquisition/sample_store.h"

namespace kv {

TDeviceSamplesGraph::TDeviceSamplesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, const TDeviceSamples* samples,
                                         int curve)
    : QCPAbstractPlottable(keyAxis, valueAxis), FSamples(samples), FCurve(curve) {
  // The graph starts without antialiasing; draw passes this setting to the painter through
  // applyDefaultAntialiasingHint.
  setAntialiased(false);
}

// Only swaps the store and curve index; nothing is replotted here, so the next draw is the first
// to read the new source.
void TDeviceSamplesGraph::SetSource(const TDeviceSamples* samples, int curve) {
  FSamples = samples;
  FCurve = curve;
}

// A negative distance means the graph is never hit by a click, so it can never be selected.
double TDeviceSamplesGraph::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

// The key range runs from the first to the last sample time, converted from days to axis seconds.
// An absent or empty store reports no range, so axis rescaling ignores this graph.
QCPRange TDeviceSamplesGraph::getKeyRange(bool& foundRange, QCP::SignDomain) const {
  foundRange = FSamples && FSamples->Count() > 0;
  if (!foundRange) return {};
  return {DaysToAxisSeconds(FSamples->Time(0)), DaysToAxisSeconds(FSamples->LastTime())};
}

// The value range is the whole curve's minimum and maximum, whatever key range or sign domain is
// asked for. A bad curve index or an empty MinMax reports no range.
QCPRange TDeviceSamplesGraph::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
  foundRange = false;
  if (!FSamples || FCurve < 0 || FCurve >= FSamples->CurveCount()) return {};
  TMinMax m = FSamples->MinMax(FCurve);
  foundRange = !m.Empty();
  return foundRange ? QCPRange(m.Min, m.Max) : QCPRange();
}

// Ends the current run of joined points. Two or more points become one polyline, and a single
// point is drawn as a point so that a lone sample between gaps still shows. The count is added to
// LastPointCount and the run is emptied.
void TDeviceSamplesGraph::FlushRun(QCPPainter* painter) {
  if (FRun.size() >= 2) {
    painter->drawPolyline(FRun.data(), int(FRun.size()));
  } else if (FRun.size() == 1) {
    painter->drawPoint(FRun.front());
  }
  FLastPointCount += FRun.size();
  FRun.clear();
}

void TDeviceSamplesGraph::draw(QCPPainter* painter) {
  FLastPointCount = 0;
  QCPAxis* keyAxis = mKeyAxis.data();
  QCPAxis* valueAxis = mValueAxis.data();
  // A missing axis, store or valid curve draws nothing and leaves LastPointCount at 0.
  if (!keyAxis || !valueAxis || !FSamples || FCurve < 0 || FCurve >= FSamples->CurveCount()) return;
  const size_t n = FSamples->Count();
  if (n == 0) return;
  const QCPRange kr = keyAxis->range();
  // The visible keys are turned back into days; the result is treated as the half-open row range
  // [first, last).
  auto [first, last] = FSamples->IndexRange(AxisSecondsToDays(kr.lower), AxisSecondsToDays(kr.upper));
  // One sample beyond each edge, so the line runs out of the plot instead of stopping short.
  if (first > 0) --first;
  if (last < n) ++last;
  if (first >= last) return;

  applyDefaultAntialiasingHint(painter);
  painter->setPen(mPen);
  painter->setBrush(Qt::NoBrush);
  FRun.clear();
  const size_t rows = last - first;
  // The pixel width of the visible key span, at least 1, so there is never a zero column count.
  const double width = std::max(1.0, std::abs(keyAxis->coordToPixel(kr.upper) - keyAxis->coordToPixel(kr.lower)));
  const size_t columns = size_t(width);
  // For example, a plot 800 pixels wide draws up to 1600 visible rows point by point; 1601 or more
  // go to the per-column bars.
  if (rows <= 2 * columns) {
    // Few samples: every one of them, a gap where a value is missing.
    for (size_t i = first; i < last; ++i) {
      const float v = FSamples->Value(FCurve, i);
      if (!std::isfinite(v)) {
        FlushRun(painter);
        continue;
      }
      FRun.emplace_back(keyAxis->coordToPixel(DaysToAxisSeconds(FSamples->Time(i))), valueAxis->coordToPixel(v));
    }
  } else {
    // Many samples: per pixel column a bar from minimum to maximum, as wide as the pen,
    // stretched to meet the bar before it so the curve stays joined. Bars are plain fills:
    // stroking a wide pen along a million-sample zigzag costs the raster engine dearly.
    const std::vector<TMinMax> buckets = FSamples->BucketMinMax(FCurve, first, last, columns);
    // The bucket count is taken from the result, not assumed to equal the column count.
    const size_t b = buckets.size();
    const double w = std::max(1.0, mPen.widthF());
    FBars.clear();
    bool joined = false;
    double prevLo = 0, prevHi = 0;
    for (size_t k = 0; k < b; ++k) {
      const TMinMax& m = buckets[k];
      // A bucket with no value breaks the joining, so a gap shows in the curve.
      if (m.Empty()) {
        joined = false;
        continue;
      }
      // Each bar sits at the time of the bucket's first row. For example, with 10000 rows in 800
      // buckets, bucket 400 is placed at row first + 5000.
      const double x = keyAxis->coordToPixel(DaysToAxisSeconds(FSamples->Time(first + rows * k / b)));
      double y1 = valueAxis->coordToPixel(m.Min), y2 = valueAxis->coordToPixel(m.Max);
      double lo = std::min(y1, y2), hi = std::max(y1, y2);
      const double ownLo = lo, ownHi = hi;
      // The bar is stretched to reach the previous bucket's range. For example, if the previous
      // bucket spans pixels 100–120 and this one spans 140–150, lo becomes 120 and the bar covers
      // 120–150.
      if (joined) {
        lo = std::min(lo, prevHi);
        hi = std::max(hi, prevLo);
      }
      // The bar is padded by half the pen width on every side, so even a flat bucket shows as a w
      // by w square.
      FBars.emplace_back(x - w / 2, lo - w / 2, w, hi - lo + w);
      // The bucket's own, unstretched range is kept, so stretching never carries over from one bar
      // to the next.
      prevLo = ownLo;
      prevHi = ownHi;
      joined = true;
    }
    if (!FBars.empty()) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(mPen.color());
      painter->drawRects(FBars.data(), int(FBars.size()));
      FLastPointCount += FBars.size();
    }
    return;
  }
  // Draws the run still open after the last sample.
  FlushRun(painter);
}

// The legend shows a horizontal line in the graph's pen across the middle of the icon rectangle.
void TDeviceSamplesGraph::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  painter->setPen(mPen);
  painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

}  // namespace kv
