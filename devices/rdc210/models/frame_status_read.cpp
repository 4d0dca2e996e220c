// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/models/frame_status_read.h"

#include "devices/device_properties.h"
#include "devices/rdc210/models/frame_status_text.h"

namespace kv::rdc210 {

// Pairs alarmRows[i] with flags[i] and stops at the shorter list, so surplus rows or flags are
// ignored.
QStringList ActiveAlarmLines(TDeviceProperties& props, const TLabelList& alarmRows, const std::vector<bool>& flags) {
  QStringList out;
  for (size_t i = 0; i < alarmRows.size() && i < flags.size(); ++i)
    if (flags[i]) {
      const TModbusItem* it = props.MBItem(alarmRows[i]);
      out << AlarmLine(it->FName, it->FDescription);
    }
  return out;
}

TStatusUpdate ReadStatusUpdate(TDeviceProperties& props, const TLabelList& statusRows, const TLabelList& alarmRows,
                               const TStatusWait& wait) {
  TStatusUpdate u;
  TParameterHandler* ph = props.ParamHandler();
  TModbusParameterList* params = props.Params();
  // Only what the controller shows now is asked for.
  TLabelList visible;
  for (int l : statusRows)
    if (props.MBItem(l)->Visible(params)) visible.push_back(l);
  QStringList status;
  // Clearing first keeps earlier updates' failures out of this update's error list.
  ph->ClearErrors();
  if (!visible.empty()) {
    ph->ReadValuesFromDevice(visible);
    // Status lines are added only when the read finished; on failure the wait has put its messages
    // into u.Errors.
    if (wait(*ph, u.Errors)) ph->AddStatusToList(statusRows, status, true, false);
  }
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TIOHandler* h = props.IOHandler(kind);
    // A kind without a handler on this description is skipped.
    if (!h) continue;
    TLabelList rows;
    // I/O rows are identified by their position in the handler's list, not by a catalogue label.
    for (int i = 0; i < h->IOList()->Count(); ++i)
      if (h->IOList()->IO(i)->Visible(params)) rows.push_back(i);
    if (rows.empty()) continue;
    h->ClearErrors();
    h->ReadValuesFromDevice(rows);
    QStringList ioErrors;
    // A failed kind adds its errors to IOErrors and does not stop the remaining kinds from being
    // read.
    if (wait(*h, ioErrors))
      h->AddIOValuesToList(status, true);
    else
      u.IOErrors << ioErrors;
  }
  QStringList alarms;
  if (!alarmRows.empty()) {
    ph->ClearErrors();
    ph->ReadAlarmsFromDevice(alarmRows);
    // Alarm failures go into the same Errors list as the status failures.
    if (wait(*ph, u.Errors)) {
      std::vector<bool> flags;
      ph->ProcessAlarms(alarmRows, flags);
      alarms = ActiveAlarmLines(props, alarmRows, flags);
    }
  }
  // The alarm block is put above the status and I/O lines.
  u.MemoLines = StatusMemoLines(alarms, status);
  return u;
}

}  // namespace kv::rdc210
