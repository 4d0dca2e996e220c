// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

// The Actions page: values and commands sent to a running controller at once.
class TFrameActions : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameActions(QWidget* parent = nullptr);

  void SetDeviceName(const QString& name) override;
  void UpdateUIVisibility() override { UpdateButtons(); }
  void SetUIValuesFromParams() override { UpdateButtons(); }
  void SetReadWriteEnabled(bool enabled) override;
  void SetForcedCoolingLockMinutes(int minutes) override;

  // Enables every button as the connection, the lock and the rows allow.
  void UpdateButtons();
  // A group's "Set value(s)" button, by the group's caption.
  QPushButton* GroupButton(const QString& groupCaption) const;
  QLabel* StatusLabel() const { return FStatus; }
  const rdc210::TForcedCoolingLock& Lock() const { return FLock; }
  QTimer* LockTimer() const { return FLockTimer; }

 protected:
  QString ButtonCaption(int row) const override;
  bool IsCommandRow(int row) const override;
  void FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) override;
  void PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) override;
  void AfterSetup() override;
  void showEvent(QShowEvent* event) override;

 private:
  bool RowEnabled(int row) const;
  bool ButtonAllowed(QPushButton* button) const;
  void AddGroupButton(const rdc210::TActionGroup& group, QGroupBox* box, QGridLayout* grid);
  void SendGroup(const rdc210::TActionGroup& group);
  void LockEnded();

  bool FReadWrite = false;
  rdc210::TForcedCoolingLock FLock;
  QTimer* FLockTimer;
  QLabel* FStatus = nullptr;
  QList<QLabel*> FHeader;
  QHash<QPushButton*, int> FGroupButtons;  // button -> group position
  QGroupBox* FCriticalGroup = nullptr;
};

}  // namespace kv
