// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

#include "screens/rdc210/pages/rdc210_page.h"

namespace kv {

// The "Valve configuration" page of the RDC210/RDC260 device frame: control mode,
// refrigerant, thermostat, defrost method and the valves on the piping picture.
class TFrameValveConfiguration : public TFrameRDC210Page {
  Q_OBJECT
 public:
  explicit TFrameValveConfiguration(QWidget* parent = nullptr);
  ~TFrameValveConfiguration() override;

  void SetupControls() override;

  // Whether an evaporator control mode is chosen (the frame shows its other tabs only then).
  virtual bool ModeChosen() const;
  // While held, handing the page another device does not refresh its controls yet.
  virtual void HoldUIUpdates(bool hold) { FHoldUIUpdates = hold; }
  // The panel whose picture goes into the workbook and onto the debug tab.
  virtual QWidget* ValvePanel() const;

  // A control mode (an application) was newly selected; the frame applies its tab rule.
  std::function<void()> OnApplicationSelected;

 protected:
  bool FHoldUIUpdates = false;
};

}  // namespace kv
