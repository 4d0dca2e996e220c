// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/conditions/catalogue_table.h"

#include <QHash>
#include <QLocale>
#include <stdexcept>

namespace kv {

// Messages read "<table> line <n>: <what>"; the throw never returns, which ParamType relies on
// after an unknown name.
void TableError(const char* table, int line, const QString& what) {
  throw std::logic_error(QStringLiteral("%1 line %2: %3").arg(QLatin1String(table)).arg(line).arg(what).toStdString());
}

double TTableLine::Number(int i) const {
  bool ok = false;
  // The C locale fixes '.' as the decimal point whatever the user's locale.
  double v = QLocale::c().toDouble(F.at(i), &ok);
  if (!ok) TableError(Table, Line, QStringLiteral("not a number: '%1'").arg(F.at(i)));
  return v;
}

int TTableLine::Int(int i) const {
  bool ok = false;
  int v = F.at(i).toInt(&ok);
  if (!ok) TableError(Table, Line, QStringLiteral("not an integer: '%1'").arg(F.at(i)));
  return v;
}

void TTableLine::Version(int i, int& major, int& minor) const {
  // Empty is allowed only in hundredths notation; in plain notation it falls through to the error
  // below.
  if (F.at(i).isEmpty() && Notation == TVersionNotation::Hundredths) {
    major = minor = 0;
    return;
  }
  const QStringList p = F.at(i).split(u'.');
  bool ok1 = false, ok2 = false;
  // Needs exactly one dot and a non-empty minor part; hundredths allow at most two minor digits,
  // so "1.234" is an error there.
  if (p.size() == 2 && !p[1].isEmpty() && (Notation == TVersionNotation::Plain || p[1].size() <= 2)) {
    major = p[0].toInt(&ok1);
    minor = p[1].toInt(&ok2);
    // In hundredths "1.2" becomes 1 and 20, while "1.05" becomes 1 and 5.
    if (Notation == TVersionNotation::Hundredths && p[1].size() == 1) minor *= 10;
  }
  // The ok flags stay false when the shape test failed, so a malformed version also throws here.
  if (!ok1 || !ok2) TableError(Table, Line, QStringLiteral("not a version: '%1'").arg(F.at(i)));
}

TModbusParameterType TTableLine::ParamType(int i) const {
  static const QHash<QString, TModbusParameterType> types = {
      {QStringLiteral("Int"), mptInt},         {QStringLiteral("ScaledFloat"), mptScaledFloat},
      {QStringLiteral("Enum"), mptEnum},       {QStringLiteral("BoolYes"), mptBoolYes},
      {QStringLiteral("BoolOn"), mptBoolOn},   {QStringLiteral("BoolTrue"), mptBoolTrue},
      {QStringLiteral("Minutes"), mptMinutes}, {QStringLiteral("BoolOpen"), mptBoolOpen}};
  auto it = types.constFind(Text(i));
  if (it == types.constEnd()) TableError(Table, Line, QStringLiteral("unknown type '%1'").arg(Text(i)));
  return it.value();
}

void ForEachTableLine(const char* table, const char* text, int columns, TVersionNotation notation,
                      const std::function<void(const TTableLine&)>& fn) {
  // Line numbers are one-based and count blank and comment lines, so an error names the line as it
  // appears in the text.
  const QStringList lines = QString::fromUtf8(text).split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    QString l = lines[i];
    if (l.endsWith(u'\r')) l.chop(1);
    if (l.isEmpty() || l.startsWith(u'#')) continue;
    // Empty cells between tabs are kept, so "a\t\tb" has three columns.
    TTableLine r{table, i + 1, l.split(u'\t'), notation};
    if (r.F.size() != columns)
      TableError(table, i + 1, QStringLiteral("%1 columns instead of %2").arg(r.F.size()).arg(columns));
    fn(r);
  }
}

}  // namespace kv
