// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cell_table.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace kv {

// Negative sizes count as 0. Every row is resized to FCols, so all rows have the same width;
// shrinking drops cells. ColWidths and RowHeights are left as they are.
void TCellTable::Resize(int rows, int cols) {
  FCols = std::max(0, cols);
  FCells.resize(std::max(0, rows));
  for (auto& r : FCells) r.resize(FCols);
}

TExportCell& TCellTable::Cell(int row, int col) {
  // Grows only the dimension that is too small: Cell(4, 1) on a 2 × 3 table resizes it to 5 × 3.
  // Negative indexes are not checked.
  if (row >= RowCount() || col >= FCols) Resize(std::max(row + 1, RowCount()), std::max(col + 1, FCols));
  return FCells[row][col];
}

void TCellTable::InsertRows(int at, int count) {
  if (count <= 0) return;
  // An insert position outside the table is clamped to its start or end; each new row gets FCols
  // empty cells.
  at = std::clamp(at, 0, RowCount());
  FCells.insert(FCells.begin() + at, count, std::vector<TExportCell>(FCols));
  // Heights are shifted only when the list reaches past the insert point, so each set height stays
  // with its row.
  if (static_cast<int>(RowHeights.size()) > at) RowHeights.insert(RowHeights.begin() + at, count, 0.0);
  // A highlighted row at or after the insert point moves down with its row: 3 becomes 5 after
  // InsertRows(2, 2). The value −1, no highlight, stays as it is, because at is never below 0.
  if (HighlightRow >= at) HighlightRow += count;
}

void TCellTable::FillRow(int row, quint32 color) {
  // Adds missing rows but keeps the width, so a table with no columns gets no fill.
  if (row >= RowCount()) Resize(row + 1, FCols);
  for (auto& c : FCells[row]) c.Fill = color;
}

namespace {

quint32 ParseColor(QString v) {
  v = v.trimmed().toLower();
  // Both "clRed" and "red" match, because the text is lowercased and the "cl" prefix is dropped
  // before the names are looked up.
  if (v.startsWith(QLatin1String("cl"))) v = v.mid(2);
  static const struct { const char* Name; quint32 Rgb; } kNames[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000}, {"lime", 0x00FF00},
      {"green", 0x008000}, {"blue", 0x0000FF}, {"navy", 0x000080}, {"maroon", 0x800000},
      {"gray", 0x808080}, {"grey", 0x808080}, {"silver", 0xC0C0C0}, {"yellow", 0xFFFF00},
      {"olive", 0x808000}, {"purple", 0x800080}, {"teal", 0x008080}, {"fuchsia", 0xFF00FF},
      {"aqua", 0x00FFFF}};
  for (const auto& n : kNames)
    if (v == QLatin1String(n.Name)) return n.Rgb;
  if (v.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const quint32 rgb = v.mid(1).toUInt(&ok, 16);
    // Only "#" followed by six hex digits is accepted; "#fff" or a bad digit gives kNoColor.
    if (ok && v.size() == 7) return rgb;
  }
  return kNoColor;
}

}  // namespace

QString PlainCellText(const QString& text, const QString& storeLinkPrefix, quint32* fontColor) {
  if (fontColor) *fontColor = kNoColor;
  // Text without any tag is only trimmed; entities such as "&amp;" are left as they are.
  if (!text.contains(QLatin1Char('<'))) return text.trimmed();
  QString t = text;
  // Takes the colour of the first FONT tag that has one, with or without quotes around the value.
  static const QRegularExpression fontRe(QStringLiteral("<font[^>]*\\scolor\\s*=\\s*\"?([#\\w]+)\"?[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
  if (fontColor) {
    const auto m = fontRe.match(t);
    if (m.hasMatch()) *fontColor = ParseColor(m.captured(1));
  }
  if (!storeLinkPrefix.isEmpty()) {
    // A link into the product store shows only the product code it points to.
    static const QRegularExpression linkRe(QStringLiteral("<a\\s[^>]*href\\s*=\\s*\"([^\"]*)\"[^>]*>.*?</a>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype pos = 0;
    // Rebuilds the text match by match: the text between links is copied, a store link is replaced
    // by the part of its href after the prefix (with prefix "shop:", href "shop:A12" gives "A12",
    // and the link text is dropped), and any other link is kept whole, so that tag removal later
    // leaves only its link text.
    auto it = linkRe.globalMatch(t);
    while (it.hasNext()) {
      const auto m = it.next();
      out += t.mid(pos, m.capturedStart() - pos);
      const QString href = m.captured(1);
      out += href.startsWith(storeLinkPrefix, Qt::CaseInsensitive) ? href.mid(storeLinkPrefix.size()) : m.captured(0);
      pos = m.capturedEnd();
    }
    t = out + t.mid(pos);
  }
  // Line breaks become newlines before all tags are removed; otherwise they would disappear.
  static const QRegularExpression brRe(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
  t.replace(brRe, QStringLiteral("\n"));
  static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
  t.remove(tagRe);
  t.replace(QLatin1String("&nbsp;"), QLatin1String(" "))
      .replace(QLatin1String("&lt;"), QLatin1String("<"))
      .replace(QLatin1String("&gt;"), QLatin1String(">"))
      .replace(QLatin1String("&quot;"), QLatin1String("\""))
      .replace(QLatin1String("&amp;"), QLatin1String("&"));
  return t.trimmed();
}

bool LooksNumeric(const QString& text, double* value) {
  // Allows an optional minus, no leading zeros, at most 15 whole digits and an optional fraction
  // with at least one digit: "-0.5" passes, while "007", "1.", "+3" and "1e5" fail.
  static const QRegularExpression numRe(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
  if (!numRe.match(text).hasMatch()) return false;
  bool ok = false;
  // The C locale always reads "." as the decimal point, whatever the user's locale; value is
  // written only on success.
  const double v = QLocale::c().toDouble(text, &ok);
  if (ok && value) *value = v;
  return ok;
}

}  // namespace kv
