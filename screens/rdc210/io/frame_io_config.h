// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "screens/frame_common_base.h"

namespace kv {

class TIOHandler;
class TKvGrid;

// Which function sits on which physical input or output of one I/O kind, shown and edited
// in a grid (one row per position under a header row).
class TFrameIOConfig : public TFrameCommonBase {
  Q_OBJECT
 public:
  explicit TFrameIOConfig(QWidget* parent = nullptr);
  ~TFrameIOConfig() override;

  // The I/O handler of this frame's kind (not owned); the grid shows its assignment.
  void SetHandler(TIOHandler* handler);
  TIOHandler* Handler() const { return FHandler; }
  // Shows the handler's assignment. tooMany: more visible functions are assigned than the
  // device has positions; wrongAnalogType: a current input sits above analogue input 4.
  void SetIO(bool& tooMany, bool& wrongAnalogType);
  // Takes the grid's assignment back into the handler.
  void GetIO();
  // The grid (also what the workbook export copies).
  TKvGrid* Grid() const { return FGrid; }

 protected:
  TIOHandler* FHandler = nullptr;
  TKvGrid* FGrid = nullptr;
};

}  // namespace kv
