// SPDX-License-Identifier: GPL-3.0-or-later
// Entry of a dotted IPv4 address. Keys that would make a part above 255, a fifth part or a
// non-digit are refused as typed; the address counts only with four parts.
#pragma once

#include <QLineEdit>
#include <QValidator>

#include <cstdint>
#include <optional>

namespace kv {

class TIPv4Validator : public QValidator {
  Q_OBJECT
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
  // The address as a number, most significant byte first; nothing unless complete.
  static std::optional<uint32_t> Parse(const QString& text);
  static QString Format(uint32_t address);
};

class TIPv4Edit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TIPv4Edit(QWidget* parent = nullptr);
  void SetAddress(uint32_t address);
  // The address typed, or 0 while it is incomplete.
  uint32_t Address() const;
  bool IsComplete() const { return hasAcceptableInput(); }

  QSize sizeHint() const override;

 signals:
  void AddressChanged(uint32_t address);
};

}  // namespace kv
