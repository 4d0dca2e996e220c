// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/frame_status_text.h"

#include "modbus/modbus_item_handler.h"

namespace kv::rdc210 {

// An odd padding puts the extra star on the right: " Alarms " (8 characters) in width 21 gets 6
// stars left and 7 right; text as wide as or wider than width gets none.
QString CentredInStars(const QString& text, int width) {
  const int pad = std::max(0, width - int(text.size()));
  const int left = pad / 2;
  return QString(left, QLatin1Char('*')) + text + QString(pad - left, QLatin1Char('*'));
}

// Two blanks of indent, then "name. description", e.g. "  A1. High pressure".
QString AlarmLine(const QString& name, const QString& description) {
  return QStringLiteral("  ") + name + QStringLiteral(". ") + description;
}

// Without alarms the status lines come back unchanged; otherwise star line, centred title, star
// line, the alarms, star line and an empty line precede them.
QStringList StatusMemoLines(const QStringList& alarmLines, const QStringList& statusLines) {
  if (alarmLines.isEmpty()) return statusLines;
  const QString stars(kStarLineWidth, QLatin1Char('*'));
  QStringList out{stars, CentredInStars(QStringLiteral(" Alarms ")), stars};
  out << alarmLines << stars << QString() << statusLines;
  return out;
}

namespace {

QString Bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Minor numbers are zero-padded to two digits: 1, 5, 2, 0 gives "1.05 - 2.00".
QString VersionRange(int major, int minor, int majorUntil, int minorUntil) {
  return QStringLiteral("%1.%2 - %3.%4")
      .arg(major)
      .arg(minor, 2, 10, QLatin1Char('0'))
      .arg(majorUntil)
      .arg(minorUntil, 2, 10, QLatin1Char('0'));
}

// Labels without an item, or without a list at all, are skipped; with no parameter list,
// visibility shows "True".
void ItemLines(QStringList& out, const QString& title, const TModbusItemHandler& handler, const TLabelList& labels,
               bool registerInUse) {
  const QString stars(kStarLineWidth, QLatin1Char('*'));
  out << stars << title << stars;
  TModbusItemList* list = handler.ItemList();
  TModbusParameterList* params = handler.ParamList();
  for (int l : labels) {
    TModbusItem* it = list ? list->Items(l) : nullptr;
    if (!it) continue;
    // The alternative address appears only when the caller asks for the register in use and the
    // item uses it; otherwise the primary address.
    const uint16_t reg = registerInUse && it->FUseAltAddr ? it->FAltAddr : it->FAddr;
    out << QStringList{it->FWPXLabel,
                       it->FName,
                       Bool(params ? it->Visible(params) : true),
                       Bool(it->FRO),
                       QString::number(reg),
                       QStringLiteral("Valid from: ") +
                           VersionRange(it->FMajorVersion, it->FMinorVersion, it->FMajorVersionUntil,
                                        it->FMinorVersionUntil) +
                           QStringLiteral(" / ") +
                           VersionRange(it->FAltMajorVersion, it->FAltMinorVersion, it->FAltMajorVersionUntil,
                                        it->FAltMinorVersionUntil)}
               .join(QLatin1Char('\t'));
  }
}

}  // namespace

// Invalid items list their primary address and valid items the address in use, followed by the
// read and write groups as size and address text.
QStringList DebugListLines(const TModbusItemHandler& handler) {
  QStringList out;
  ItemLines(out, QStringLiteral("Invalid items"), handler, handler.InvalidItems(), false);
  ItemLines(out, QStringLiteral("Valid items"), handler, handler.ValidItems(), true);
  const QString stars(kStarLineWidth, QLatin1Char('*'));
  out << stars << QStringLiteral("ReadGroupList") << stars;
  for (const auto& g : handler.ReadGroupList())
    if (g) out << QString::number(g->size()) + QLatin1Char('\t') + g->AddressStr(false);
  out << stars << QStringLiteral("WriteGroupList") << stars;
  for (const auto& g : handler.ItemToWriteGroupList())
    if (g) out << QString::number(g->size()) + QLatin1Char('\t') + g->AddressStr();
  return out;
}

}  // namespace kv::rdc210
