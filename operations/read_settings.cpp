// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/read_settings.h"
#include "model/translate_qt.h"

#include <algorithm>

#include "base/translate.h"
#include "model/process_state.h"

namespace kv {

namespace {

// Any kind other than the first three is named as analog outputs.
QString KindText(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return TrQ("digital inputs");
    case ioDigitalOut: return TrQ("digital outputs");
    case ioAnalogIn: return TrQ("analog inputs");
    default: return TrQ("analog outputs");
  }
}

}  // namespace

void ReadIOConfiguration(TDeviceProperties& props, TDeviceLink& link, QStringList& messages) {
  // Legacy analog input types apply only when major is 1 or lower and minor is below 70. For
  // example, 1.65 is legacy, while 1.72 and 0.80 are not.
  const bool legacyTypes = props.Version().Major <= 1 && props.Version().Minor < 70;
  for (TIOKind kind : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TIOHandler* h = props.IOHandler(kind);
    // Skips kinds the family lacks or that have no physical positions.
    if (!h || h->MaxIO() <= 0) continue;
    // Clears earlier errors, so they do not fail the waits of this kind.
    h->ClearErrors();
    TLabelList phys, types, mins, maxs;
    // `phys` holds one entry per physical position: the 1-based function number placed there, or 0
    // for none.
    h->ReadIOConfigFromDevice(phys);
    WaitOrFail(*h, link, QStringLiteral("reading the %1 assignment").arg(KindText(kind)));
    // Digital kinds read only their polarities into the handler; analog inputs also read types and
    // ranges, and analog outputs read only the assignment.
    if (kind == ioDigitalIn || kind == ioDigitalOut) {
      h->ReadIOPolarityFromDevice();
      WaitOrFail(*h, link, QStringLiteral("reading the %1 polarities").arg(KindText(kind)));
    } else if (kind == ioAnalogIn) {
      h->ReadIOTypeFromDevice(types);
      WaitOrFail(*h, link, QStringLiteral("reading the analog input types"));
      h->ReadIOMinFromDevice(mins);
      WaitOrFail(*h, link, QStringLiteral("reading the analog input minimums"));
      h->ReadIOMaxFromDevice(maxs);
      WaitOrFail(*h, link, QStringLiteral("reading the analog input maximums"));
    }
    TModBusIOList* list = h->IOList();
    TModbusParameterList* params = props.Params();
    // Every visible function must sit on exactly one position, and nothing else may.
    int visible = 0, assigned = 0;
    bool fits = true;
    for (int i = 0; i < list->Count(); ++i) {
      if (!list->IO(i)->Visible(params)) continue;
      ++visible;
      if (std::find(phys.begin(), phys.end(), i + 1) == phys.end()) fits = false;
    }
    for (int f : phys)
      if (f != 0) ++assigned;
    // Numbers below 0 or past the list end reject the table; this also keeps list->IO(f - 1) below
    // in range.
    for (int f : phys)
      if (f < 0 || f > list->Count()) fits = false;
    if (assigned != visible) fits = false;
    if (!fits) {
      messages << QStringLiteral("%1 %2 %3").arg(TrQ("Error in configuration of"), KindText(kind),
                                                 TrQ("read from controller"))
               << QStringLiteral("  ") + TrQ("Shown configuration is reset to default")
               << QString(60, QLatin1Char('*'));
      // The default assignment replaces the read table, and `continue` keeps the read values off
      // the functions.
      h->DefaultIOConfig();
      continue;
    }
    // Every position is cleared first, so a function missing from the table ends up unassigned
    // (-1).
    for (int i = 0; i < list->Count(); ++i) list->IO(i)->FPhysicalIO = -1;
    for (int p = 0; p < int(phys.size()); ++p) {
      const int f = phys[size_t(p)];
      if (f <= 0) continue;
      TModBusIO* io = list->IO(f - 1);
      // Positions are 1-based. With phys {2,0,1,4}, function 2 gets position 1, function 1 gets
      // position 3, and function 4 gets position 4.
      io->FPhysicalIO = p + 1;
      if (kind == ioAnalogIn) {
        // The type, minimum and maximum are indexed by position, like `phys`. The type is set
        // before the raw 16-bit limits are decoded with the function itself.
        if (legacyTypes) io->SetSelectedTypeFromPredef_1_6(types[size_t(p)]);
        else io->SetSelectedTypeFromPredef(types[size_t(p)]);
        io->FIOMin = DecodeWord(*io, static_cast<uint16_t>(mins[size_t(p)]));
        io->FIOMax = DecodeWord(*io, static_cast<uint16_t>(maxs[size_t(p)]));
      }
    }
  }
}

QStringList ReadSettings(TDeviceProperties& props, TDeviceLink& link) {
  // Points every handler of the description at this link and takes the link's address before
  // anything is downloaded.
  props.SetMBHandler(&link.Handler());
  props.FDeviceAddress = link.Address();
  TParameterHandler* ph = props.ParamHandler();
  ph->ClearErrors();
  link.Progress(
      QStringLiteral("Reading %1 parameters from the %2...").arg(ph->DownloadParamCount()).arg(link.DeviceText()));
  ph->DownloadDeviceParameters();
  // The parameter download may take up to two minutes unless the link sets a longest wait.
  WaitOrFail(*ph, link, QStringLiteral("reading the parameters"), 120000);
  QStringList messages;
  if (props.HasIOConfiguration()) {
    link.Progress(QStringLiteral("Reading the I/O configuration..."));
    ReadIOConfiguration(props, link, messages);
  }
  return messages;
}

}  // namespace kv
