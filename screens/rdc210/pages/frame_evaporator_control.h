// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPushButton>

#include <memory>

#include "screens/rdc210/pages/rdc210_grouped_page.h"

namespace kv {

class TRefrigerantSelector;
class TUndockDlgList;

// The evaporator control page: refrigerant, superheat control and its advanced settings;
// on an RDC260 also the TrimFeed settings.
class TFrameEvaporatorControl : public TFrameRDC210GroupedPage {
  Q_OBJECT
 public:
  explicit TFrameEvaporatorControl(QWidget* parent = nullptr);
  // Docks every undocked tab back and keeps their window sizes in the settings file.
  ~TFrameEvaporatorControl() override;
  // Loads the window sizes of the three tabs ("EvapCtrlFrame", "<scroll box>_UndockW/H").
  void SetSettingsFile(const QString& fileName) override;
  // Undocks the active tab into a window of its own, or docks it back.
  void UndockCurrentTab();
  TUndockDlgList* UndockList() const { return FUndockList.get(); }

  void SetDeviceProperties(TDeviceProperties* properties) override;
  void UpdateUIVisibility() override { UpdateRefrigerant(); }
  void SetUIValuesFromParams() override { UpdateRefrigerant(); }
  bool ValidInputs() override;
  void ForceUIUpdate() override { UpdateRefrigerant(); }

  void UpdateRefrigerant();
  // The TrimFeed group and tab exist on the RDC260 only.
  void ShowTrimFeed(bool show);
  TRefrigerantSelector* Refrigerant() const { return FRefrigerant; }
  QPushButton* InfoButton() const { return FBtnInfo; }

 protected:
  void FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) override;
  void PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) override;
  void AfterSetup() override;

 private:
  void ApplyFamily();

  std::unique_ptr<TUndockDlgList> FUndockList;
  QString FSettingsFile;
  TRefrigerantSelector* FRefrigerant = nullptr;
  QPushButton* FBtnInfo = nullptr;
};

}  // namespace kv
