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

TModbusItem* TModbusItemList::Items(int label) const {
  if (label < 0 || label >= Count())
    throw std::out_of_range("Item label out of range: " + std::to_string(label));
  return FItems[static_cast<size_t>(label)].get();
}

TDeviceVersion TModbusItemList::Version() const { return FVersion ? *FVersion : CurrentDeviceVersion(); }

TModbusItem* TModbusItemList::Append(std::unique_ptr<TModbusItem> item) {
  item->FWPXIndex = Count();
  item->FOwnerList = this;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

int TModbusItemList::IntVal(int label) const {
  int v = Items(label)->IntValue();
  if (FOnGetIntValueEvent) FOnGetIntValueEvent(this, label, v);
  return v;
}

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

TModbusItem* TModbusItemList::ItemFromAddr(uint16_t addr) const {
  for (const auto& it : FItems)
    if (it->FAddr == addr) return it.get();
  return nullptr;
}

TModbusItem* TModbusItemList::ItemFromID(uint32_t id) const {
  for (const auto& it : FItems)
    if (it->FID == id) return it.get();
  return nullptr;
}

void TModbusItemList::ClearIDs() {
  for (auto& it : FItems) it->FID = kNoTransactionID;
}

void TModbusItemList::AssignValues(const TModbusItemList& other) {
  int n = std::min(Count(), other.Count());
  for (int i = 0; i < n; ++i) {
    TModbusItem* mine = FItems[size_t(i)].get();
    if (mine->FUniqueValue || mine->FRO) continue;
    mine->SetReadValue(other.FItems[size_t(i)]->WriteValue());
  }
}

void TModbusItemList::InitItem(TModbusItem& it, const QString& wpxLabel, const QString& name,
                               const QString& description, const QString& enumStr, const QString& uom,
                               bool included, double min, double max, double factory, int decimals,
                               TModbusParameterType paramType, const TVisibleFunc& visibleFunc,
                               const QString& visibleFuncStr, bool readOnly, int majorVersion, int minorVersion,
                               int majorVersionUntil, int minorVersionUntil, uint16_t modbusAddress,
                               uint16_t altAddr, int altMajor, int altMinor, int altMajorUntil,
                               int altMinorUntil) {
  it.FWPXLabel = wpxLabel;
  it.FName = name;
  it.SetDescription(description);
  it.FillEnumFromString(enumStr);
  it.FUom = uom;
  it.FIncluded = included;
  it.FMin = Round4(min);
  it.FMax = Round4(max);
  it.FFactory = Round4(factory);
  it.FDecimals = static_cast<uint16_t>(decimals < 0 ? 0 : decimals);
  it.FParamType = paramType;
  it.FVisibleFunc = visibleFunc;
  it.FVisibleFuncStr = visibleFuncStr;
  it.FRO = readOnly;
  it.FMajorVersion = static_cast<uint16_t>(majorVersion);
  it.FMinorVersion = static_cast<uint16_t>(minorVersion);
  it.FMajorVersionUntil = static_cast<uint16_t>(majorVersionUntil);
  it.FMinorVersionUntil = static_cast<uint16_t>(minorVersionUntil);
  it.FAddr = modbusAddress;
  it.FAltAddr = altAddr;
  it.FAltMajorVersion = static_cast<uint16_t>(altMajor);
  it.FAltMinorVersion = static_cast<uint16_t>(altMinor);
  it.FAltMajorVersionUntil = static_cast<uint16_t>(altMajorUntil);
  it.FAltMinorVersionUntil = static_cast<uint16_t>(altMinorUntil);
  it.FValue = static_cast<float>(factory);  // the unrounded factory value
  it.FIsAlarm = wpxLabel.startsWith(QLatin1String("Alarm"), Qt::CaseSensitive);
}

TModbusItem* TModbusItemList::AddItem(const QString& wpxLabel, const QString& name, const QString& description,
                                      const QString& enumStr, const QString& uom, bool included, double min,
                                      double max, double factory, int decimals, TModbusParameterType paramType,
                                      const TVisibleFunc& visibleFunc, const QString& visibleFuncStr,
                                      bool readOnly, int majorVersion, int minorVersion, int majorVersionUntil,
                                      int minorVersionUntil, uint16_t modbusAddress) {
  auto it = std::make_unique<TModbusItem>();
  InitItem(*it, wpxLabel, name, description, enumStr, uom, included, min, max, factory, decimals, paramType,
           visibleFunc, visibleFuncStr, readOnly, majorVersion, minorVersion, majorVersionUntil,
           minorVersionUntil, modbusAddress, 0, 0, 0, 0, 0);
  return Append(std::move(it));
}

TModbusParameter* TModbusParameterList::AddParameter(
    const QString& wpxLabel, const QString& group1, const QString& group2, const QString& name,
    const QString& description, const QString& enumStr, const QString& uom, bool included, double min, double max,
    double factory, const TMinMaxValFunc& minValFunc, const TMinMaxValFunc& maxValFunc, int decimals,
    TModbusParameterType paramType, bool lockable, int readLevel, int writeLevel, const TVisibleFunc& visibleFunc,
    const QString& visibleFuncStr, bool readOnly, bool backup, int majorVersion, int minorVersion,
    int majorVersionUntil, int minorVersionUntil, uint16_t modbusAddress, uint16_t altAddr, int altMajorVersion,
    int altMinorVersion, int altMajorVersionUntil, int altMinorVersionUntil) {
  auto p = std::make_unique<TModbusParameter>();
  InitItem(*p, wpxLabel, name, description, enumStr, uom, included, min, max, factory, decimals, paramType,
           visibleFunc, visibleFuncStr, readOnly, majorVersion, minorVersion, majorVersionUntil, minorVersionUntil,
           modbusAddress, altAddr, altMajorVersion, altMinorVersion, altMajorVersionUntil, altMinorVersionUntil);
  p->FGroup1 = group1;
  p->FGroup2 = group2;
  p->FMinValFunc = minValFunc;
  p->FMaxValFunc = maxValFunc;
  p->FLockable = lockable;
  p->FReadLevel = readLevel;
  p->FWriteLevel = writeLevel;
  p->FBackup = backup;
  return static_cast<TModbusParameter*>(Append(std::move(p)));
}

TModBusIO* TModBusIOList::AddIO(TIOKind kind, const QString& wpxLabel, const QString& description,
                                const QString& name, const TVisibleFunc& visibleFunc, const QString& visibleFuncStr,
                                TModbusParameterType type, int decimals, const QString& uom, double min, double max,
                                int priority, const QString& pin, bool readOnly, uint16_t modbusAddress,
                                bool included, int majorVersion, int minorVersion, int majorVersionUntil,
                                int minorVersionUntil) {
  auto io = std::make_unique<TModBusIO>(kind);
  InitItem(*io, wpxLabel, name, description, QString(), uom, included, min, max, 0, decimals, type, visibleFunc,
           visibleFuncStr, readOnly, majorVersion, minorVersion, majorVersionUntil, minorVersionUntil,
           modbusAddress, 0, 0, 0, 0, 0);
  io->FPriority = priority;
  io->FPin = pin;
  io->FIOMin = io->FMin;
  io->FIOMax = io->FMax;
  io->FPhysicalIO = -1;
  return static_cast<TModBusIO*>(Append(std::move(io)));
}

TModBusIO* TModBusIOList::AddDI(const QString& wpxLabel, const QString& description, const QString& name,
                                const TVisibleFunc& visibleFunc, const QString& visibleFuncStr,
                                const QString& polarity, int priority, const QString& pin, bool readOnly,
                                uint16_t modbusAddress, bool included, int majorVersion, int minorVersion,
                                int majorVersionUntil, int minorVersionUntil) {
  TModBusIO* io = AddIO(ioDigitalIn, wpxLabel, description, name, visibleFunc, visibleFuncStr, mptBoolOn, 0, QString(),
                        0, 0, priority, pin, readOnly, modbusAddress, included, majorVersion, minorVersion,
                        majorVersionUntil, minorVersionUntil);
  io->FPolarity = polarity;
  return io;
}

TModBusIO* TModBusIOList::AddDO(const QString& wpxLabel, const QString& description, const QString& name,
                                const TVisibleFunc& visibleFunc, const QString& visibleFuncStr,
                                const QString& outputType, const QString& polarity, int priority, const QString& pin,
                                bool readOnly, uint16_t modbusAddress, bool included, int majorVersion,
                                int minorVersion, int majorVersionUntil, int minorVersionUntil) {
  TModBusIO* io = AddIO(ioDigitalOut, wpxLabel, description, name, visibleFunc, visibleFuncStr, mptBoolOn, 0,
                        QString(), 0, 0, priority, pin, readOnly, modbusAddress, included, majorVersion,
                        minorVersion, majorVersionUntil, minorVersionUntil);
  io->FOutputType = outputType;
  io->FPolarity = polarity;
  return io;
}

TModBusIO* TModBusIOList::AddAI(const QString& wpxLabel, const QString& description, const QString& name,
                                const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, int decimals,
                                const QString& uom, const QString& ioType, const QString& defaultType, double min,
                                double max, int priority, const QString& pin, bool readOnly, uint16_t modbusAddress,
                                bool included, int majorVersion, int minorVersion, int majorVersionUntil,
                                int minorVersionUntil, const TParamValFunc& paramValFunc, TModbusItemList* paramList) {
  TModBusIO* io = AddIO(ioAnalogIn, wpxLabel, description, name, visibleFunc, visibleFuncStr, mptScaledFloat, decimals,
                        uom, min, max, priority, pin, readOnly, modbusAddress, included, majorVersion, minorVersion,
                        majorVersionUntil, minorVersionUntil);
  io->SetIOTypes(ioType, defaultType);
  io->FParamValFunc = paramValFunc;
  if (paramValFunc) {
    // The input's range follows the enumeration that names its measuring range.
    if (TModbusItem* source = paramValFunc(paramList)) {
      source->FNotifyEnumChange = [io](TModbusItem* sender) { io->ApplyRangeFromEnum(sender); };
    }
  }
  return io;
}

TModBusIO* TModBusIOList::AddAO(const QString& wpxLabel, const QString& description, const QString& name,
                                const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, int decimals,
                                const QString& uom, const QString& ioType, const QString& defaultType, int priority,
                                const QString& pin, bool readOnly, uint16_t modbusAddress, bool included,
                                int majorVersion, int minorVersion, int majorVersionUntil, int minorVersionUntil) {
  TModBusIO* io = AddIO(ioAnalogOut, wpxLabel, description, name, visibleFunc, visibleFuncStr, mptScaledFloat, decimals,
                        uom, 0, 0, priority, pin, readOnly, modbusAddress, included, majorVersion, minorVersion,
                        majorVersionUntil, minorVersionUntil);
  io->SetIOTypes(ioType, defaultType);
  return io;
}

void TModbusItemGroup::SortAddresses() { std::stable_sort(begin(), end(), TModbusItemAddressComparer()); }

QString TModbusItemGroup::AddressStr(bool altAddr) const {
  QStringList parts;
  for (const TModbusItem* it : *this) parts.append(QString::number(altAddr ? it->FAltAddr : it->FAddr));
  return parts.join(QStringLiteral(", "));
}

}  // namespace kv
