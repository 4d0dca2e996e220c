// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QScrollArea>
#include <QString>

#include <functional>

#include "modbus/parameter_handler.h"
#include "screens/frame_common_base.h"

namespace kv {

class TWidgetParameterControl;

// A page of a device frame that edits parameters. Its controls live in the scroll box's
// content; each carries the label of its catalogue row as its tag, which is how the
// device frame finds the row when a control reports a change.
class TFrameParameters : public TFrameCommonBase {
  Q_OBJECT
 public:
  explicit TFrameParameters(QWidget* parent = nullptr);
  ~TFrameParameters() override;

  std::function<void(IParameterControl* sender)> OnUIControlChange;
  std::function<void(int index, const TParameterControls& mainControls, const TParameterControls& others)>
      OnAddParamControl;
  std::function<void(IParameterControl* sender)> OnUIEditExit;
  std::function<void(TFrameParameters* sender)> OnParamChangedManually;
  std::function<void(IParameterControl* sender)> OnManualActionClick;

  const QString& DeviceName() const { return FDeviceName; }
  virtual void SetDeviceName(const QString& name) { FDeviceName = name; }
  // Creates the page's controls and binds each shown row through AddParamControl.
  virtual void SetupControls() = 0;
  virtual void UpdateUIVisibility() {}
  virtual void SetUIValuesFromParams() {}
  virtual void GetParamsFromUIValues() {}
  virtual bool ValidInputs() { return true; }

  QScrollArea* ScrollBox() const { return FScrollBox; }
  // Where a page puts its controls (the scroll box's content).
  QWidget* Content() const { return FContent; }

  // Binds one row: main controls edit the value, others (labels, units, frames) follow
  // the row's visibility and enabling.
  void AddParamControl(int index, const TParameterControls& mainControls, const TParameterControls& others);
  void UIEditExit(IParameterControl* sender);
  // Passed on only while UI change events are enabled, so that the program's own updates
  // of the controls are not taken for edits.
  void UIControlChange(IParameterControl* sender);
  void ParamChangedManually();
  // Sets a row by zero-based enumeration position and shows it in the row's controls;
  // nothing without a handler.
  void SetParamZeroBasedEnum(TParameterHandler* handler, int index, int value);
  // The sender stays disabled while its action runs, and is enabled again also when the
  // action fails; a failure is shown as a message.
  void UIManualActionClick(IParameterControl* sender);
  // Scrolls the box by minus the wheel delta when the pointer (screen coordinates) lies
  // inside its client area; returns whether it did.
  bool ScrollBoxMouseWheel(const QPoint& globalPos, int delta);

  // Wires a control's change hook as its kind needs it: check boxes and combo boxes
  // report changes, inputs report leaving the field, buttons run their action.
  void WireControl(TWidgetParameterControl* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString FDeviceName;
  QScrollArea* FScrollBox;
  QWidget* FContent;
};

}  // namespace kv
