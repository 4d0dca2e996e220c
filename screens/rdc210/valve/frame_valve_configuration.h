// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPixmap>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

#include "devices/rdc210/models/valve_configuration.h"
#include "screens/rdc210/pages/rdc210_page.h"
#include "units/refrigerants/refrigerant_data.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace kv {

class TImagePickerCombo;
class TNumericalInput;
class TWidgetParameterControl;

// The "Valve configuration" page of the RDC210/RDC260 device frame: control mode,
// refrigerant, thermostat, defrost method and the valves on the piping picture.
// What it offers and which rows a choice writes is decided by TValveConfiguration; the
// page shows it and writes rows itself (only the reheat rows are bound as usual).
class TFrameValveConfiguration : public TFrameRDC210Page {
  Q_OBJECT
 public:
  explicit TFrameValveConfiguration(QWidget* parent = nullptr);
  ~TFrameValveConfiguration() override;

  void SetupControls() override;
  void SetDeviceProperties(TDeviceProperties* properties) override;
  void ConnectionChanged(bool connected) override;
  void SetUIValuesFromParams() override;
  void UpdateUIVisibility() override;
  bool ValidInputs() override;

  // Whether an evaporator control mode is chosen (the frame shows its other tabs only then).
  virtual bool ModeChosen() const;
  // While held, handing the page another device does not refresh its controls yet.
  virtual void HoldUIUpdates(bool hold);
  // The panel whose picture goes into the workbook and onto the debug tab.
  virtual QWidget* ValvePanel() const;

  // A control mode (an application) was newly selected; the frame applies its tab rule.
  std::function<void()> OnApplicationSelected;

  // The model the page renders (null before a device is given).
  TValveConfiguration* Model() const { return FModel.get(); }
  TImagePickerCombo* Picker(TValvePicker picker) const { return FPickers[size_t(picker)]; }
  // A picture of the valve set, at its natural size; null for an unknown name.
  static QPixmap ValvePicture(const QString& name, QSize size = {});

 protected:
  bool FHoldUIUpdates = false;

 private:
  void Bind();
  void RebuildModes();
  void Refresh();
  void RefreshPickers();
  void PlacePickers();
  // Shows the rows in the controls bound to them elsewhere, then lets the frame
  // recompute what depends on them.
  void RowsChanged(const QList<int>& labels);
  bool Ignore() const;

  void ModeSelected(int index);
  void RefrigerantSelected(int index);
  void EvapPressureClicked(bool on);
  void EvapPressureBySelected(int index);
  void ThermostatSelected(int index);
  void DefrostSelected(int index);
  void DripTrayClicked(bool on);
  void DefrostStatusClicked(bool on);
  void PickerSelected(TValvePicker picker, int index);

  std::unique_ptr<TValveConfiguration> FModel;
  std::unique_ptr<TKelvantoRefrigerantList> FRefrigerants;
  bool FInternalCall = false;
  bool FPendingBind = false;

  QComboBox* CmbEvapMode = nullptr;
  QLabel* LblRefrigerant = nullptr;
  QComboBox* CmbRefrigerant = nullptr;
  QLabel* LblUserRefrigerant = nullptr;
  QGroupBox* GBEvapPressure = nullptr;
  QCheckBox* ChkEvapPressure = nullptr;
  QLabel* LblEvapPressureBy = nullptr;
  QComboBox* CmbEvapPressureBy = nullptr;
  QGroupBox* GBThermostat = nullptr;
  QComboBox* CmbThermostat = nullptr;
  QGroupBox* GBDefrost = nullptr;
  QComboBox* CmbDefrost = nullptr;
  QCheckBox* ChkDripTray = nullptr;
  QGroupBox* GBDefrostStatus = nullptr;
  QCheckBox* ChkDefrostStatus = nullptr;
  QGroupBox* GBReheat = nullptr;
  QCheckBox* ChkReheat = nullptr;
  TNumericalInput* InpReheatSetpoint = nullptr;
  QLabel* ImgReheat = nullptr;

  QWidget* FValvePanel = nullptr;
  QLabel* ImgPiping = nullptr;
  QLabel* LblReturnLine = nullptr;
  QLabel* LblLiquidLine = nullptr;
  QLabel* LblHotGasLine = nullptr;
  QLabel* LblDrainLine = nullptr;
  QLabel* LblElectricalDefrost = nullptr;
  std::array<TImagePickerCombo*, vpCount> FPickers{};
  std::array<QVector<TValveEntry>, vpCount> FPickerEntries;

  // Stand-ins through which the parameter handler reaches the rows this page keeps in
  // its own controls (refrigerant, pressure control by, drip tray, defrost status).
  std::vector<TWidgetParameterControl*> FMaintained;
};

}  // namespace kv
