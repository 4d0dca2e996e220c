// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/modbus_item_list.h"
#include "model/process_state.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kv {

namespace {
float Round4(double x) { return static_cast<float>(std::round(x * 10000.0) / 10000.0); }
}  // namespace

TModbusItemList::~TModbusItemList() = default;

// An item's index is its label, so 0..Count()-1 is the valid range; label == Count() already
// throws.
TModbusItem* TModbusItemList::Items(int label) const {
  if (label < 0 || label >= Count())
    throw std::out_of_range("Item label out of range: " + std::to_string(label));
  return FItems[static_cast<size_t>(label)].get();
}

TDeviceVersion TModbusItemList::Version() const { return FVersion ? *FVersion : CurrentDeviceVersion(); }

// Count() is read before push_back, so it equals the new item's label: the first item appended to
// an empty list gets WPXIndex 0.
TModbusItem* TModbusItemList::Append(std::unique_ptr<TModbusItem> item) {
  item->FWPXIndex = Count();
  item->FOwnerList = this;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

// The event sees the label and the rounded value and may overwrite it through the reference before
// it is returned.
int TModbusItemList::IntVal(int label) const {
  int v = Items(label)->IntValue();
  if (FOnGetIntValueEvent) FOnGetIntValueEvent(this, label, v);
  return v;
}

// Plain items from AddItem and I/O items fail the cast, so asking them for an enumeration throws
// instead of returning a value.
int TModbusItemList::ZeroBasedEnum(int label) const {
  auto* p = dynamic_cast<TModbusParameter*>(Items(label));
  if (!p) throw std::invalid_argument("Item is not a parameter: " + std::to_string(label));
  return p->ZeroBasedEnum();
}

void TModbusItemList::SetZeroBasedEnum(int label, int i) {
  auto* p = dynamic_cast<TModbusParameter*>(Items(label));
  if (!p) throw std::invalid_argument("Item is not a parameter: " + std::to_string(label));
  p->SetZeroBasedEnum(i);
}

// Linear and case-insensitive; with duplicate codes the first wins, and -1 means no match.
int TModbusItemList::IndexOfLabel(const QString& code) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->FWPXLabel.compare(code, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

float TModbusItemList::WPXValue(const QString& code) const {
  int i = IndexOfLabel(code);
  return i < 0 ? -100000.0f : FItems[size_t(i)]->FValue;
}

int TModbusItemList::IntWPXValue(const QString& code) const {
  return static_cast<int>(RoundHalfEven(WPXValue(code)));
}

// Matches the main address only, never FAltAddr or AddrToUse(); the first match wins and nullptr
// means none.
TModbusItem* TModbusItemList::ItemFromAddr(uint16_t addr) const {
  for (const auto& it : FItems)
    if (it->FAddr == addr) return it.get();
  return nullptr;
}

// Pairs items by label up to the shorter list. Copying through WriteValue and SetReadValue gives
// the value the register encoding would carry and sets the raw word, as if the device had been
// read.
void TModbusItemList::AssignValues(const TModbusItemList& other) {
  int n = std::min(Count(), other.Count());
  for (int i = 0; i < n; ++i) {
    TModbusItem* mine = FItems[size_t(i)].get();
    if (mine->FUniqueValue || mine->FRO) continue;
    mine->SetReadValue(other.FItems[size_t(i)]->WriteValue());
  }
}

// Min, Max and Factory are rounded to four decimals, but the starting value keeps the unrounded
// factory value. Version numbers are narrowed to 16 bits.
void TModbusItemList::InitItem(TModbusItem& it, const TItemDescription& d) {
  it.FWPXLabel = d.WPXLabel;
  it.FName = d.Name;
  it.SetDescription(d.Description);
  it.FillEnumFromString(d.EnumStr);
  it.FUom = d.Uom;
  it.FIncluded = d.Included;
  it.FMin = Round4(d.Min);
  it.FMax = Round4(d.Max);
  it.FFactory = Round4(d.Factory);
  // A negative decimal count, such as -1, becomes 0.
  it.FDecimals = static_cast<uint16_t>(d.Decimals < 0 ? 0 : d.Decimals);
  it.FParamType = d.ParamType;
  it.FVisibleFunc = d.VisibleFunc;
  it.FVisibleFuncStr = d.VisibleFuncStr;
  it.FRO = d.ReadOnly;
  it.FMajorVersion = static_cast<uint16_t>(d.MajorVersion);
  it.FMinorVersion = static_cast<uint16_t>(d.MinorVersion);
  it.FMajorVersionUntil = static_cast<uint16_t>(d.MajorVersionUntil);
  it.FMinorVersionUntil = static_cast<uint16_t>(d.MinorVersionUntil);
  it.FAddr = d.ModbusAddress;
  it.FAltAddr = d.AltAddr;
  it.FAltMajorVersion = static_cast<uint16_t>(d.AltMajorVersion);
  it.FAltMinorVersion = static_cast<uint16_t>(d.AltMinorVersion);
  it.FAltMajorVersionUntil = static_cast<uint16_t>(d.AltMajorVersionUntil);
  it.FAltMinorVersionUntil = static_cast<uint16_t>(d.AltMinorVersionUntil);
  it.FValue = static_cast<float>(d.Factory);  // the unrounded factory value
  // Case-sensitive prefix: "AlarmHigh" is an alarm, "alarmHigh" is not.
  it.FIsAlarm = d.WPXLabel.startsWith(QLatin1String("Alarm"), Qt::CaseSensitive);
}

TModbusItem* TModbusItemList::AddItem(const TItemDescription& d) {
  auto it = std::make_unique<TModbusItem>();
  InitItem(*it, d);
  return Append(std::move(it));
}

TModbusParameter* TModbusParameterList::AddParameter(const TItemDescription& d) {
  auto p = std::make_unique<TModbusParameter>();
  InitItem(*p, d);
  p->FGroup1 = d.Group1;
  p->FGroup2 = d.Group2;
  p->FMinValFunc = d.MinValFunc;
  p->FMaxValFunc = d.MaxValFunc;
  p->FLockable = d.Lockable;
  p->FReadLevel = d.ReadLevel;
  p->FWriteLevel = d.WriteLevel;
  p->FBackup = d.Backup;
  return static_cast<TModbusParameter*>(Append(std::move(p)));
}

// Works on a copy, so the caller's description stays unchanged while the fields an I/O never uses
// are cleared before the common initialisation.
TModBusIO* TModBusIOList::AddIO(TIOKind kind, TModbusParameterType type, const TItemDescription& d) {
  TItemDescription common = d;
  common.ParamType = type;
  common.EnumStr.clear();
  common.Factory = 0;
  common.AltAddr = 0;
  common.AltMajorVersion = common.AltMinorVersion = common.AltMajorVersionUntil = common.AltMinorVersionUntil = 0;
  if (kind == ioDigitalIn || kind == ioDigitalOut) {
    common.Decimals = 0;
    common.Uom.clear();
  }
  // Only analog inputs keep a range; an analog output described with 0..10 gets 0..0.
  if (kind != ioAnalogIn) common.Min = common.Max = 0;
  auto io = std::make_unique<TModBusIO>(kind);
  InitItem(*io, common);
  io->FPriority = d.Priority;
  io->FPin = d.Pin;
  // Copied after InitItem, so the I/O range is the rounded range.
  io->FIOMin = io->FMin;
  io->FIOMax = io->FMax;
  io->FPhysicalIO = -1;
  return static_cast<TModBusIO*>(Append(std::move(io)));
}

TModBusIO* TModBusIOList::AddDI(const TItemDescription& d) {
  // Digital inputs and outputs share the on/off encoding; only the extra fields differ.
  TModBusIO* io = AddIO(ioDigitalIn, mptBoolOn, d);
  io->FPolarity = d.Polarity;
  return io;
}

TModBusIO* TModBusIOList::AddDO(const TItemDescription& d) {
  TModBusIO* io = AddIO(ioDigitalOut, mptBoolOn, d);
  io->FOutputType = d.OutputType;
  io->FPolarity = d.Polarity;
  return io;
}

TModBusIO* TModBusIOList::AddAI(const TItemDescription& d, TModbusItemList* paramList) {
  TModBusIO* io = AddIO(ioAnalogIn, mptScaledFloat, d);
  io->SetIOTypes(d.IOType, d.DefaultType);
  io->FParamValFunc = d.ParamValFunc;
  // The lookup runs once, when the input is added. A later input that finds the same enumeration
  // item replaces this handler, and the handler calls into the I/O that this list owns.
  if (d.ParamValFunc) {
    // The input's range follows the enumeration that names its measuring range.
    if (TModbusItem* source = d.ParamValFunc(paramList)) {
      source->FNotifyEnumChange = [io](TModbusItem* sender) { io->ApplyRangeFromEnum(sender); };
    }
  }
  return io;
}

TModBusIO* TModBusIOList::AddAO(const TItemDescription& d) {
  TModBusIO* io = AddIO(ioAnalogOut, mptScaledFloat, d);
  io->SetIOTypes(d.IOType, d.DefaultType);
  return io;
}

// A stable sort keeps the insertion order of members that share an address in use.
void TModbusItemGroup::SortAddresses() { std::stable_sort(begin(), end(), TModbusItemAddressComparer()); }

// Addresses 100 and 101 give "100, 101"; an empty group gives an empty string.
QString TModbusItemGroup::AddressStr(bool altAddr) const {
  QStringList parts;
  for (const TModbusItem* it : *this) parts.append(QString::number(altAddr ? it->FAltAddr : it->FAddr));
  return parts.join(QStringLiteral(", "));
}

}  // namespace kv
