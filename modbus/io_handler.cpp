// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/io_handler.h"
#include "model/translate_qt.h"

#include <algorithm>

#include "base/translate.h"
#include "model/process_state.h"
#include "modbus/parameter_handler.h"

namespace kv {

namespace {

// Only "N.O." (after trimming) gives ooOn. Anything else, including empty text, gives ooOff.
TOnOff PolarityFromText(const TModBusIO* io) {
  return io->FPolarity.trimmed() == QLatin1String("N.O.") ? ooOn : ooOff;
}

// Controllers of software 1.69 and lower number their analog types by the old table.
bool OldAnalogTypeTable(const TDeviceVersion& v) {
  return v.Major < 1 || v.LegacyAnalogLayout();
}

}  // namespace

// A negative maxIO is clamped to 0, which leaves every config table empty. The polarity handler
// gets 8 for the two digital kinds and 0 for analog ones. The owned list is handed to the base
// class as its item list.
TIOHandler::TIOHandler(TModbusParameterList* paramList, TIOKind kind, int maxIO, TModbusConnectionHandler* mbHandler)
    : TModbusItemHandler(nullptr, paramList, mbHandler),
      FIOKind(kind),
      FMaxIO(std::max(0, maxIO)),
      FPolarity(kind == ioDigitalOut, (kind == ioDigitalIn || kind == ioDigitalOut) ? 8 : 0, std::max(0, maxIO)),
      FOwnList(std::make_unique<TModBusIOList>()) {
  SetItemList(FOwnList.get());
}

TIOHandler::~TIOHandler() = default;

// Without a callback the list stays empty.
void TIOHandler::Initialize() {
  FOwnList->Clear();
  if (FOnAddIOValues) FOnAddIOValues(FOwnList.get());
}

void TIOHandler::InitializeVersion_1_6() {
  FOwnList->Clear();
  if (FOnAddIOValues_1_6) FOnAddIOValues_1_6(FOwnList.get());
}

// Rebuilds the whole channel layout, but only when the channel really changes.
void TIOHandler::SetSSRDO(int channel) {
  if (channel == FSSRDO) return;
  FSSRDO = channel;
  DefaultIOConfig();
}

// Always rebuilds, even when both channels are unchanged.
void TIOHandler::SetSSRChannels(int first, int second) {
  FSSRDO = first;
  FSSRDO2 = second;
  DefaultIOConfig();
}

// Resets polarity, then finds SSR-named visible digital outputs: ssr1 is the first, ssr2 the last
// one after it. Visible IOs are then numbered from 1 in list order, SSR outputs being skipped in
// the walk and slotted in when the counter reaches FSSRDO or FSSRDO2. Visible A, S (SSR), B, C
// with FSSRDO=2 give A=1, S=2, B=3, C=4.
void TIOHandler::DefaultIOConfig() {
  FPolarity.Initialize();
  const int n = FOwnList->Count();
  TModBusIO* ssr1 = nullptr;
  TModBusIO* ssr2 = nullptr;
  if (FIOKind == ioDigitalOut) {
    for (int i = 0; i < n; ++i) {
      TModBusIO* io = FOwnList->IO(i);
      if (!io->Visible(FParamList) || !IsSSRName(io)) continue;
      if (!ssr1) ssr1 = io;
      else ssr2 = io;  // the last one after the first
    }
  }
  bool placed1 = false, placed2 = false;
  auto place = [this](TModBusIO* io, int ch) {
    io->FPhysicalIO = ch;
    FPolarity.SetActiveOn(ch, PolarityFromText(io));
  };
  // Clears every channel first, so hidden IOs end at -1 and ModbusIO never finds them for a real
  // channel.
  for (int i = 0; i < n; ++i) FOwnList->IO(i)->FPhysicalIO = -1;
  int c = 1;
  for (int i = 0; i < n; ++i) {
    TModBusIO* io = FOwnList->IO(i);
    if (!io->Visible(FParamList)) continue;
    if (ssr1 && !placed1 && c == FSSRDO) {
      place(ssr1, c++);
      placed1 = true;
    }
    if (ssr2 && !placed2 && c == FSSRDO2) {
      place(ssr2, c++);
      placed2 = true;
    }
    if (FIOKind == ioDigitalOut && IsSSRName(io)) continue;
    place(io, c++);
  }
  // A reserved channel beyond the ordinary outputs.
  if (ssr1 && !placed1) place(ssr1, FSSRDO);
  // Same fallback for the second SSR output.
  if (ssr2 && !placed2) place(ssr2, FSSRDO2);
}

// Any visible IO left without a channel (still -1) makes the layout invalid.
bool TIOHandler::InvalidPhysIO() {
  for (int i = 0; i < FOwnList->Count(); ++i) {
    TModBusIO* io = FOwnList->IO(i);
    if (io->Visible(FParamList) && io->FPhysicalIO < 0) return true;
  }
  return false;
}

bool TIOHandler::ConfigChanged() {
  bool changed = false;
  for (int i = 0; i < FOwnList->Count(); ++i) {
    TModBusIO* io = FOwnList->IO(i);
    const bool old = io->FOldVisible;
    if (io->Visible(FParamList, true) != old) changed = true;
  }
  return changed;
}

// Counts visible outputs whose name marks them as SSR; hidden ones do not count.
int TIOHandler::NumSSRDO() {
  int n = 0;
  for (int i = 0; i < FOwnList->Count(); ++i) {
    TModBusIO* io = FOwnList->IO(i);
    if (io->Visible(FParamList) && IsSSRName(io)) ++n;
  }
  return n;
}

// Index of the first case-insensitive match, or -1.
int TIOHandler::IndexOfDescription(const QString& text) const {
  for (int i = 0; i < FOwnList->Count(); ++i)
    if (FOwnList->IO(i)->Description().compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The first IO placed on that channel, or nullptr when none is.
TModBusIO* TIOHandler::ModbusIO(int channel) const {
  for (int i = 0; i < FOwnList->Count(); ++i)
    if (FOwnList->IO(i)->FPhysicalIO == channel) return FOwnList->IO(i);
  return nullptr;
}

QString TIOHandler::Description(int channel) const {
  const TModBusIO* io = ModbusIO(channel);
  return io ? io->Description() : QString();
}

// Pairs IOs by list position, up to the shorter list. Limits are read through the other handler's
// parameter list, and its polarity write value becomes this handler's read value.
void TIOHandler::AssignValues(const TIOHandler& other) {
  FPolarity.SetReadValue(other.FPolarity.WriteValue());
  const int n = std::min(FOwnList->Count(), other.FOwnList->Count());
  for (int i = 0; i < n; ++i) {
    TModBusIO* mine = FOwnList->IO(i);
    TModBusIO* theirs = other.FOwnList->IO(i);
    mine->FPhysicalIO = theirs->FPhysicalIO;
    mine->FSelectedType = theirs->FSelectedType;
    mine->FMin = theirs->Minimum(other.FParamList);
    mine->FMax = theirs->Maximum(other.FParamList);
    mine->FIOMin = theirs->FIOMin;
    mine->FIOMax = theirs->FIOMax;
  }
}

// Start of this kind's channel map. The 0 is reached only for a kind outside the four.
uint16_t TIOHandler::ConfigAddr() const {
  switch (FIOKind) {
    case ioDigitalIn: return FIOConfigAddr.FirstDIConfigAddr;
    case ioDigitalOut: return FIOConfigAddr.FirstDOConfigAddr;
    case ioAnalogIn: return FIOConfigAddr.FirstAIConfigAddr;
    case ioAnalogOut: return FIOConfigAddr.FirstAOConfigAddr;
  }
  return 0;
}

QString TIOHandler::TableError(const QString& what, const QString& table, const TModBusIO* io) const {
  return TrQ("Error:") + QLatin1Char(' ') + what + QLatin1Char(' ') + TrQ("in") + QLatin1Char(' ') + table +
         QStringLiteral(". ") + TrQ("Name") + QStringLiteral(" = ") + io->Name() + QStringLiteral(". ") +
         TrQ("Description") + QStringLiteral(" = ") + io->Description() + QStringLiteral(". ") + TrQ("Address") +
         QStringLiteral(" = ") + QString::number(io->FAddr);
}

// Tables have FMaxIO entries indexed by channel-1. A map entry holds the IO's list position plus
// one, and 0 marks an unused channel: the IO at index 2 on channel 5 gives Map[4]=3. The result is
// false on any out-of-range or shared channel, each recorded in issues, with Other set for the
// shared case.
bool TIOHandler::BuildIOConfigTables(TIOConfigTables& t, std::vector<TIOPlacementIssue>* issues) const {
  const size_t n = static_cast<size_t>(FMaxIO);
  const bool ai = FIOKind == ioAnalogIn;
  t = TIOConfigTables();
  t.Map.assign(n, 0);
  if (ai) {
    t.Types.assign(n, 0);
    t.Mins.assign(n, 0);
    t.Maxs.assign(n, 0);
  }
  t.HasPolarity = FIOKind == ioDigitalIn || FIOKind == ioDigitalOut;
  t.Polarity = FPolarity.WriteValue();
  const bool oldTable = OldAnalogTypeTable(FOwnList->Version());
  bool ok = true;
  std::vector<const TModBusIO*> holder(n, nullptr);
  for (int label = 0; label < FOwnList->Count(); ++label) {
    TModBusIO* io = FOwnList->IO(label);
    if (!io->Visible(FParamList)) continue;
    const int ch = io->FPhysicalIO;
    // An unplaced IO (-1) counts as out of range here.
    if (ch > FMaxIO || ch < 1) {
      ok = false;
      if (issues) issues->push_back({io, ch, nullptr});
      continue;
    }
    const size_t k = static_cast<size_t>(ch - 1);
    // Two functions on one channel: the device would keep only the later one.
    if (holder[k]) {
      ok = false;
      if (issues) issues->push_back({io, ch, holder[k]});
    }
    // The later IO overwrites the holder, so a third IO on the channel is reported against the
    // second one.
    holder[k] = io;
    t.Map[k] = static_cast<uint16_t>(label + 1);
    if (ai) {
      t.Types[k] = static_cast<uint16_t>(oldTable ? io->GetPredefFromSelectedType_1_6() : io->GetPredefFromSelectedType());
      t.Mins[k] = EncodeWord(*io, io->FIOMin);
      t.Maxs[k] = EncodeWord(*io, io->FIOMax);
    }
  }
  return ok;
}

// Tables are written even when issues were found. Each out-of-range issue gives one error line, or
// four for analog inputs, one per table.
void TIOHandler::WriteIOConfigToDevice() {
  TIOConfigTables tables;
  std::vector<TIOPlacementIssue> issues;
  BuildIOConfigTables(tables, &issues);
  for (const TIOPlacementIssue& i : issues) {
    if (i.Other) continue;  // a shared channel is no error line of the table writes
    // Anything not above FMaxIO got here by being below 1.
    const QString what = i.Channel > FMaxIO ? QStringLiteral("PhysicalIO > MaxIO") : QStringLiteral("PhysicalIO < 1");
    AddError(TableError(what, QStringLiteral("FillIOPosList"), i.IO));
    if (FIOKind == ioAnalogIn) {
      AddError(TableError(what, QStringLiteral("FillIOTypeList"), i.IO));
      AddError(TableError(what, QStringLiteral("FillIOMinList"), i.IO));
      AddError(TableError(what, QStringLiteral("FillIOMaxList"), i.IO));
    }
  }
  WriteIOConfigTables(tables);
}

// Nothing is written when FMaxIO is 0. The map goes first, then polarity for digital kinds or the
// three analog-in tables. Analog outputs get only the map.
void TIOHandler::WriteIOConfigTables(const TIOConfigTables& t) {
  if (t.Map.empty()) return;
  WriteValuesToDevice(ConfigAddr(), t.Map);
  if (FIOKind == ioDigitalIn) WriteRegisterToDevice(FIOConfigAddr.DIPolarityAddr, t.Polarity);
  else if (FIOKind == ioDigitalOut) WriteRegisterToDevice(FIOConfigAddr.DOPolarityAddr, t.Polarity);
  else if (FIOKind == ioAnalogIn) {
    WriteValuesToDevice(FIOConfigAddr.FirstAITypeAddr, t.Types);
    WriteValuesToDevice(FIOConfigAddr.FirstAIMinAddr, t.Mins);
    WriteValuesToDevice(FIOConfigAddr.FirstAIMaxAddr, t.Maxs);
  }
}

// Every slot is set to -1 first, so channels the reply does not cover stay -1. The callback writes
// through a pointer to dest, so dest must still exist whenever it runs.
void TIOHandler::ReadTable(uint16_t addr, TLabelList& dest) {
  dest.InitList(FMaxIO, -1);
  if (FMaxIO <= 0) return;
  TLabelList* table = &dest;
  ReadRawBlock(addr, FMaxIO, [table](const QVector<quint16>& values) {
    // Copies no more than the shorter of the reply and the table.
    for (qsizetype k = 0; k < values.size() && size_t(k) < table->size(); ++k) (*table)[size_t(k)] = values[k];
  });
}

void TIOHandler::ReadIOConfigFromDevice(TLabelList& physAddr) { ReadTable(ConfigAddr(), physAddr); }
void TIOHandler::ReadIOTypeFromDevice(TLabelList& typeList) { ReadTable(FIOConfigAddr.FirstAITypeAddr, typeList); }
void TIOHandler::ReadIOMinFromDevice(TLabelList& minList) { ReadTable(FIOConfigAddr.FirstAIMinAddr, minList); }
void TIOHandler::ReadIOMaxFromDevice(TLabelList& maxList) { ReadTable(FIOConfigAddr.FirstAIMaxAddr, maxList); }

// Polarity is reset for every kind, but only the digital kinds read their single polarity
// register.
void TIOHandler::ReadIOPolarityFromDevice() {
  FPolarity.Initialize();
  if (FIOKind != ioDigitalIn && FIOKind != ioDigitalOut) return;
  TPolarityHandler* polarity = &FPolarity;  // a member: the handler's own lifetime guard covers it
  ReadRawBlock(FIOKind == ioDigitalIn ? FIOConfigAddr.DIPolarityAddr : FIOConfigAddr.DOPolarityAddr, 1,
               [polarity](const QVector<quint16>& values) {
                 if (!values.isEmpty()) polarity->SetReadValue(values[0]);
               });
}

// The stable sort by channel keeps list order among equal channels, such as unplaced IOs at -1.
// Lines are aligned on '=', the heading is added only when there are lines, and errors are
// appended after.
void TIOHandler::AddIOValuesToList(QStringList& list, bool onlyVisible) {
  std::vector<TModBusIO*> ios;
  for (int i = 0; i < FOwnList->Count(); ++i) ios.push_back(FOwnList->IO(i));
  std::stable_sort(ios.begin(), ios.end(),
                   [](const TModBusIO* a, const TModBusIO* b) { return a->FPhysicalIO < b->FPhysicalIO; });
  QString kindText, heading;
  switch (FIOKind) {
    case ioDigitalIn: kindText = TrQ("Digital in"); heading = TrQ("Digital inputs:"); break;
    case ioDigitalOut: kindText = TrQ("Digital out"); heading = TrQ("Digital outputs:"); break;
    case ioAnalogIn: kindText = TrQ("Analog in"); heading = TrQ("Analog inputs:"); break;
    case ioAnalogOut: kindText = TrQ("Analog out"); heading = TrQ("Analog outputs:"); break;
  }
  QStringList lines;
  for (TModBusIO* io : ios) {
    if (onlyVisible && !io->Visible(FParamList)) continue;
    lines << QStringLiteral("    ") + kindText + QLatin1Char(' ') + QString::number(io->FPhysicalIO) +
                 QStringLiteral(". ") + io->Description() + QStringLiteral(" = ") + io->DisplayValueStrUnit();
  }
  AlignOnEquals(lines);
  if (!lines.isEmpty()) {
    list << heading;
    list << lines;
  }
  FillErrors(list);
}

}  // namespace kv
