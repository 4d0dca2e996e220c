// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/plots/screen_dump.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <QPainter>

#include "model/translate_qt.h"
#include "update/product_version.h"

namespace kv {

// The band is the bold line plus the small line plus 10 pixels high. The image is at least 300
// wide so the header fits above a narrow body, and the body is drawn at the left below the band.
QImage ScreenDumpWithHeader(const QImage& body) {
  const QFont bold(QStringLiteral("Arial"), 14, QFont::Bold);
  const QFont small(QStringLiteral("Arial"), 9);
  const QFontMetrics fb(bold), fs(small);
  const int bandHeight = fb.height() + fs.height() + 10;
  QImage img(std::max(body.width(), 300), body.height() + bandHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(Qt::black);
  p.setFont(bold);
  p.drawText(QRect(10, 3, img.width() - 20, fb.height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvanto"));
  p.setFont(small);
  // The date is in the system locale's short format and the time is in 24-hour hh:mm.
  const QString when = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) +
                       QTime::currentTime().toString(QStringLiteral(" hh:mm"));
  // The %s is replaced as plain text, so a translation only has to keep the placeholder.
  const QString line = TrQ("Version %s").replace(QStringLiteral("%s"), TProductVersionInfo().DisplayVersion()) +
                       QStringLiteral(". ") + TrQ("Screen dump") + QStringLiteral(" ") + when;
  p.drawText(QRect(10, 3 + fb.height(), img.width() - 20, fs.height() + 4), Qt::AlignLeft | Qt::AlignVCenter, line);
  p.drawImage(0, bandHeight, body);
  p.end();
  return img;
}

// A null image leaves the clipboard as it was. Otherwise the clipboard gets both the PNG bytes and
// the image itself, so a receiving application can take either form, and it takes ownership of the
// mime data.
void CopyImageToClipboard(const QImage& image) {
  if (image.isNull()) return;
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  image.save(&buf, "PNG");
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/png"), png);
  mime->setImageData(image);
  QApplication::clipboard()->setMimeData(mime);
}

}  // namespace kv
