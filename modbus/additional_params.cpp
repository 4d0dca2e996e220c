// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/additional_params.h"

#include <QLocale>

namespace kv {

namespace {
// Trims, then compares ignoring case: " on " matches "ON".
bool Is(const QString& text, const char* word) {
  return text.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
// True as soon as any of the texts matches the word.
bool AnyIs(std::initializer_list<const QString*> texts, const char* word) {
  for (const QString* t : texts)
    if (Is(*t, word)) return true;
  return false;
}
}  // namespace

double AdditionalParamNumber(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  for (const char* w : {"OFF", "No", "0=Closed", "Closed", "00:00 (0)"})
    if (Is(t, w)) return 0;
  for (const char* w : {"ON", "Yes", "1=Open", "Open"})
    if (Is(t, w)) return 1;
  if (Is(t, "23:59 (1439)")) return 1439;
  bool ok = false;
  // Parsed with the default locale, so the decimal separator follows the user's settings. The
  // -1e10 result marks text that is not a number.
  double v = QLocale().toDouble(t, &ok);
  return ok ? v : -1e10;
}

// Checks run in order and the first match wins: on/off, then yes/no, then open/closed, then
// minutes, when all three texts contain ':'. Next come enums, then integers. Minimum "0", maximum
// "1" and factory "Open" give mptBoolOpen. An integer needs zero decimals and a unit exactly
// equal, case included, to one of the four; anything else is a scaled float.
TModbusParameterType GuessAdditionalParamType(const QString& minText, const QString& maxText,
                                              const QString& factoryText, const QString& enumText,
                                              const QString& unit, int decimals) {
  if (AnyIs({&minText, &maxText, &factoryText}, "ON") || AnyIs({&minText, &maxText, &factoryText}, "OFF"))
    return mptBoolOn;
  if (AnyIs({&minText, &maxText, &factoryText}, "Yes") || AnyIs({&minText, &maxText, &factoryText}, "No"))
    return mptBoolYes;
  if (Is(factoryText, "Open") || Is(minText, "0=Closed") || Is(maxText, "1=Open")) return mptBoolOpen;
  if (minText.contains(QLatin1Char(':')) && maxText.contains(QLatin1Char(':')) &&
      factoryText.contains(QLatin1Char(':')))
    return mptMinutes;
  if (!enumText.isEmpty()) return mptEnum;
  if (decimals == 0) {
    for (const char* u : {"min", "hours", "sec", "%"})
      if (unit == QLatin1String(u)) return mptInt;
  }
  return mptScaledFloat;
}

}  // namespace kv
