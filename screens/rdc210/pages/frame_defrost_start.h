// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPushButton>

#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The defrost start page: the start methods and a week of defrost schedules, with buttons
// that copy Monday's times to other days.
class TFrameDefrostStart : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameDefrostStart(QWidget* parent = nullptr);

  // Copies Monday's six times with copy button i (0 "Copy to Tuesday" ... 7 "Copy to all
  // days"); each target field reports its exit so that its row takes the time.
  void CopyMonday(int button);
  QList<QPushButton*> CopyButtons() const { return FCopyButtons; }

 protected:
  void FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) override;
  void PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) override;

 private:
  QList<QPushButton*> FCopyButtons;
};

}  // namespace kv
