// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/modbus_item.h"

namespace kv {

// The description of one item as a catalogue gives it, filled with designated initializers
// in the order below; the defaults are those of most rows, so a caller names only what
// differs (every field has a default, so leaving one out is no mistake). The I/O
// fields at the end matter only to TModBusIOList.
struct TItemDescription {
  QString WPXLabel{};
  QString Group1{};
  QString Group2{};
  QString Name{};
  QString Description{};
  QString EnumStr{};
  QString Uom{};
  bool Included = true;
  double Min = 0;
  double Max = 0;
  double Factory = 0;
  TMinMaxValFunc MinValFunc{};
  TMinMaxValFunc MaxValFunc{};
  int Decimals = 0;
  TModbusParameterType ParamType = mptInt;
  bool Lockable = false;
  int ReadLevel = 0;
  int WriteLevel = 0;
  TVisibleFunc VisibleFunc{};
  QString VisibleFuncStr{};
  bool ReadOnly = false;
  bool Backup = false;
  // Software versions from major.minor up to majorUntil.minorUntil, both inclusive.
  int MajorVersion = 0;
  int MinorVersion = 0;
  int MajorVersionUntil = 500;
  int MinorVersionUntil = 0;
  uint16_t ModbusAddress = 0;
  // A second register the value is also written to, within its own version window.
  uint16_t AltAddr = 0;
  int AltMajorVersion = 0;
  int AltMinorVersion = 0;
  int AltMajorVersionUntil = 0;
  int AltMinorVersionUntil = 0;
  // Inputs and outputs.
  QString OutputType{};  // digital outputs
  QString Polarity{};    // digital inputs and outputs
  int Priority = 0;
  QString Pin{};
  QString IOType{};       // analog: ';'-separated type list
  QString DefaultType{};  // analog: the type selected at first
  TParamValFunc ParamValFunc{};  // analog inputs: the enumeration that selects the range
};

// Lets a family answer an integer read of a row with another value (Sender, label, value).
using TOnGetIntValueEvent = std::function<void(const TModbusItemList* sender, int label, int& value)>;

// An owning ordered list of items; an item's index is its label.
class TModbusItemList {
 public:
  TModbusItemList() = default;
  virtual ~TModbusItemList();
  TModbusItemList(const TModbusItemList&) = delete;
  TModbusItemList& operator=(const TModbusItemList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // A label outside the list throws std::out_of_range.
  TModbusItem* Items(int label) const;
  TModbusItem* operator[](int label) const { return Items(label); }

  // The software version of the device the list describes. Without a source (a list of
  // no device description) the active device's version counts. The source is not owned
  // and must outlive the list.
  void SetVersionSource(const TDeviceVersion* version) { FVersion = version; }
  TDeviceVersion Version() const;

  // Appends an item (taking ownership), sets its WPXIndex to its label and makes the
  // list its owner list.
  TModbusItem* Append(std::unique_ptr<TModbusItem> item);
  void Clear() { FItems.clear(); }

  int IntVal(int label) const;  // rounded value, then OnGetIntValueEvent may replace it
  void SetIntVal(int label, int v) { Items(label)->SetIntValue(v); }
  float FloatVal(int label) const { return Items(label)->FValue; }
  void SetFloatVal(int label, float v) { Items(label)->FValue = v; }
  bool BoolVal(int label) const { return Items(label)->BoolVal(); }
  void SetBoolVal(int label, bool v) { Items(label)->SetBoolVal(v); }
  int ZeroBasedEnum(int label) const;  // the item must be a TModbusParameter
  void SetZeroBasedEnum(int label, int i);

  int IndexOfLabel(const QString& code) const;
  float WPXValue(const QString& code) const;  // -100000 when no item has that code
  int IntWPXValue(const QString& code) const;
  TModbusItem* ItemFromAddr(uint16_t addr) const;
  // Takes the values of the same labels from a list of the same catalogue, except
  // unique and read-only items, through the register encoding.
  void AssignValues(const TModbusItemList& other);

  // Plain item (identification blocks and the like).
  TModbusItem* AddItem(const TItemDescription& d);

  TOnGetIntValueEvent FOnGetIntValueEvent;

 protected:
  // The common initialisation of every added item.
  static void InitItem(TModbusItem& it, const TItemDescription& d);
  std::vector<std::unique_ptr<TModbusItem>> FItems;
  const TDeviceVersion* FVersion = nullptr;
};

class TModbusParameterList : public TModbusItemList {
 public:
  TModbusParameter* Params(int label) const { return static_cast<TModbusParameter*>(Items(label)); }

  TModbusParameter* AddParameter(const TItemDescription& d);
};

class TModBusIOList : public TModbusItemList {
 public:
  TModBusIO* IO(int label) const { return static_cast<TModBusIO*>(Items(label)); }

  // The kind fixes the encoding: digital ones are on/off words without decimals, unit or
  // range; analog outputs have no range; no I/O has an enumeration, a factory value or an
  // alternative address.
  TModBusIO* AddDI(const TItemDescription& d);
  TModBusIO* AddDO(const TItemDescription& d);
  // paramList: where ParamValFunc finds the enumeration whose changes set the range.
  TModBusIO* AddAI(const TItemDescription& d, TModbusItemList* paramList);
  TModBusIO* AddAO(const TItemDescription& d);

 private:
  TModBusIO* AddIO(TIOKind kind, TModbusParameterType type, const TItemDescription& d);
};

// Orders items by the register address in use, ascending.
struct TModbusItemAddressComparer {
  bool operator()(const TModbusItem* a, const TModbusItem* b) const { return a->AddrToUse() < b->AddrToUse(); }
};

// The items of one multi-register read; owns nothing.
class TModbusItemGroup : public std::vector<TModbusItem*> {
 public:
  void SortAddresses();
  // The members' addresses joined by ", " (FAltAddr when altAddr, else FAddr).
  QString AddressStr(bool altAddr) const;
};

class TLabelList : public std::vector<int> {
 public:
  using std::vector<int>::vector;
  void InitList(int cnt, int initValue) { assign(static_cast<size_t>(cnt < 0 ? 0 : cnt), initValue); }
};

using TWordList = std::vector<uint16_t>;

}  // namespace kv
