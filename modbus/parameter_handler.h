// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/modbus_item_list.h"
#include "modbus/modbus_item_handler.h"
#include "modbus/parameter_control.h"

namespace kv {

// A control of the wrong kind for its row: a fault of the page that binds it.
class EParameterBinding : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parameter list of a device; unlike the plain list it can drop the user-defined
// parameters appended at its end.
class TOwnedParameterList : public TModbusParameterList {
 public:
  // Removes every item marked as an additional parameter, walking from the end.
  void RemoveAdditionalParams();
};

using TParameterControls = std::vector<IParameterControl*>;

// Owns a device's parameter catalogue, keeps the editing controls of the pages in step
// with it (value, range, enabling), runs manual actions, builds the status read-out and
// appends user-defined parameters from an additional-parameter file.
class TParameterHandler : public TModbusItemHandler {
 public:
  explicit TParameterHandler(TModbusConnectionHandler* mbHandler = nullptr);
  ~TParameterHandler() override;

  TModbusParameterList* Params() const { return FOwnList.get(); }
  TModbusParameter* Param(int label) const { return FOwnList->Params(label); }

  // Fills the catalogue; Sender is the list.
  std::function<void(TModbusItemList* sender)> FOnAddParameters;
  // Empties the list, then raises OnAddParameters.
  void Initialize();

  // Binds controls to row idx and tags the main controls with idx. Throws
  // EParameterBinding when a main control cannot show the row's type.
  void SetUIControls(int idx, const TParameterControls& mainControls, const TParameterControls& others);
  // Forgets every binding (before pages are rebuilt).
  void ClearControls();

  // A numeric, spin, minute or check control changed: take its value, then refresh
  // every row's dynamic range.
  void UpdateValueFromUIValueEdit(IParameterControl* control);
  // A combo box changed: take its value, then refresh every row's enabling.
  void UpdateValueFromUIValueEnum(IParameterControl* control);
  void UpdateUIValuesFromValues();
  void UpdateValuesFromUIValues();
  void UpdateUIVisible();
  void UpdateUIVisible(TModbusParameter* p);
  void UpdateUIMinMax(TModbusParameter* p);
  // Shows the row's value in one control without raising its change event.
  void SetUIValue(TModbusParameter* p, IParameterControl* control);
  // Whether the row counts as shown for the UI selection of reads and writes.
  bool MainEnabled(const TModbusParameter* p) const;

  void ExecuteManualAction(IParameterControl* control);
  void ExecuteManualActions(const TLabelList& labels);

  // Read-out lines of the visible status rows, aligned on " = ", or the line
  // "No signals configured".
  void AddStatusToList(const TLabelList& statusLabels, QStringList& list, bool onlyVisible, bool onlyDescription);

  // Appends the parameters of an additional-parameter file (after dropping earlier ones).
  // False with a reason when the file could not be read; entries that make no sense
  // (address outside the register range) are skipped.
  bool LoadAdditionalParams(const QString& fileName, QString* error = nullptr);
  void ClearAdditionalParams();

 private:
  TModbusParameter* ParamOfControl(const IParameterControl* control) const;
  void UpdateValueFromUIValue(IParameterControl* control);

  std::unique_ptr<TOwnedParameterList> FOwnList;
};

// Aligns read-out lines: dots before " = " so that every " = " stands in one column.
void AlignOnEquals(QStringList& lines);

}  // namespace kv
