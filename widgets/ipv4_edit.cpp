// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ipv4_edit.h"

#include <QStringList>

namespace kv {

// An empty part, as in "10..1" or a trailing dot, gives Intermediate so typing can go on. More
// than four parts, a part longer than 3 characters, a non-digit or a value above 255 gives
// Invalid, and the key is refused.
QValidator::State TIPv4Validator::validate(QString& input, int&) const {
  const QStringList parts = input.split(QLatin1Char('.'));
  if (parts.size() > 4) return Invalid;
  bool complete = parts.size() == 4;
  for (const QString& part : parts) {
    if (part.isEmpty()) {
      complete = false;
      continue;
    }
    if (part.size() > 3) return Invalid;
    for (QChar ch : part)
      if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return Invalid;
    if (part.toInt() > 255) return Invalid;
  }
  return complete ? Acceptable : Intermediate;
}

std::optional<uint32_t> TIPv4Validator::Parse(const QString& text) {
  QString copy = text.trimmed();
  int pos = 0;
  TIPv4Validator v;
  if (v.validate(copy, pos) != Acceptable) return std::nullopt;
  uint32_t a = 0;
  for (const QString& part : copy.split(QLatin1Char('.'))) a = (a << 8) | uint32_t(part.toUInt());
  return a;
}

QString TIPv4Validator::Format(uint32_t a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

TIPv4Edit::TIPv4Edit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new TIPv4Validator(this));
  setMaxLength(15);
  connect(this, &QLineEdit::textChanged, this, [this] {
    // The signal fires only for a complete address, never for partial text.
    if (hasAcceptableInput()) emit AddressChanged(Address());
  });
}

void TIPv4Edit::SetAddress(uint32_t address) { setText(TIPv4Validator::Format(address)); }

uint32_t TIPv4Edit::Address() const { return TIPv4Validator::Parse(text()).value_or(0); }

QSize TIPv4Edit::sizeHint() const {
  QSize s = QLineEdit::sizeHint();
  // The width fits the widest address form, four three-digit parts.
  s.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 16);
  return s;
}

}  // namespace kv
