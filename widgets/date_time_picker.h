// SPDX-License-Identifier: GPL-3.0-or-later
// Date and time entry with a calendar drop-down, in the user's short date and time format.
#pragma once

#include <QDateTimeEdit>

namespace kv {

class TDateTimePicker : public QDateTimeEdit {
  Q_OBJECT
 public:
  enum TKind { dkDateTime, dkDate, dkTime };
  explicit TDateTimePicker(QWidget* parent = nullptr, TKind kind = dkDateTime);
  // Limits both ways; a value outside is pulled inside.
  void SetRange(const QDateTime& from, const QDateTime& to);
};

}  // namespace kv
