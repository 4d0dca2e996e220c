// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/modbus_item.h"

namespace kv {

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
  TModbusItem* ItemFromID(uint32_t id) const;
  void ClearIDs();
  // Takes the values of the same labels from a list of the same catalogue, except
  // unique and read-only items, through the register encoding.
  void AssignValues(const TModbusItemList& other);

  // Plain item (identification blocks and the like).
  TModbusItem* AddItem(const QString& wpxLabel, const QString& name, const QString& description,
                       const QString& enumStr, const QString& uom, bool included, double min, double max,
                       double factory, int decimals, TModbusParameterType paramType,
                       const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, bool readOnly,
                       int majorVersion, int minorVersion, int majorVersionUntil, int minorVersionUntil,
                       uint16_t modbusAddress);

  TOnGetIntValueEvent FOnGetIntValueEvent;

 protected:
  // The common initialisation of every added item.
  static void InitItem(TModbusItem& it, const QString& wpxLabel, const QString& name, const QString& description,
                       const QString& enumStr, const QString& uom, bool included, double min, double max,
                       double factory, int decimals, TModbusParameterType paramType,
                       const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, bool readOnly,
                       int majorVersion, int minorVersion, int majorVersionUntil, int minorVersionUntil,
                       uint16_t modbusAddress, uint16_t altAddr, int altMajor, int altMinor, int altMajorUntil,
                       int altMinorUntil);
  std::vector<std::unique_ptr<TModbusItem>> FItems;
  const TDeviceVersion* FVersion = nullptr;
};

class TModbusParameterList : public TModbusItemList {
 public:
  TModbusParameter* Params(int label) const { return static_cast<TModbusParameter*>(Items(label)); }

  TModbusParameter* AddParameter(const QString& wpxLabel, const QString& group1, const QString& group2,
                                 const QString& name, const QString& description, const QString& enumStr,
                                 const QString& uom, bool included, double min, double max, double factory,
                                 const TMinMaxValFunc& minValFunc, const TMinMaxValFunc& maxValFunc,
                                 int decimals, TModbusParameterType paramType, bool lockable, int readLevel,
                                 int writeLevel, const TVisibleFunc& visibleFunc, const QString& visibleFuncStr,
                                 bool readOnly, bool backup, int majorVersion, int minorVersion,
                                 int majorVersionUntil, int minorVersionUntil, uint16_t modbusAddress,
                                 uint16_t altAddr, int altMajorVersion, int altMinorVersion,
                                 int altMajorVersionUntil, int altMinorVersionUntil);
};

class TModBusIOList : public TModbusItemList {
 public:
  TModBusIO* IO(int label) const { return static_cast<TModBusIO*>(Items(label)); }

  TModBusIO* AddDI(const QString& wpxLabel, const QString& description, const QString& name,
                   const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, const QString& polarity,
                   int priority, const QString& pin, bool readOnly, uint16_t modbusAddress, bool included,
                   int majorVersion, int minorVersion, int majorVersionUntil, int minorVersionUntil);
  TModBusIO* AddDO(const QString& wpxLabel, const QString& description, const QString& name,
                   const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, const QString& outputType,
                   const QString& polarity, int priority, const QString& pin, bool readOnly,
                   uint16_t modbusAddress, bool included, int majorVersion, int minorVersion,
                   int majorVersionUntil, int minorVersionUntil);
  TModBusIO* AddAI(const QString& wpxLabel, const QString& description, const QString& name,
                   const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, int decimals,
                   const QString& uom, const QString& ioType, const QString& defaultType, double min, double max,
                   int priority, const QString& pin, bool readOnly, uint16_t modbusAddress, bool included,
                   int majorVersion, int minorVersion, int majorVersionUntil, int minorVersionUntil,
                   const TParamValFunc& paramValFunc, TModbusItemList* paramList);
  TModBusIO* AddAO(const QString& wpxLabel, const QString& description, const QString& name,
                   const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, int decimals,
                   const QString& uom, const QString& ioType, const QString& defaultType, int priority,
                   const QString& pin, bool readOnly, uint16_t modbusAddress, bool included, int majorVersion,
                   int minorVersion, int majorVersionUntil, int minorVersionUntil);

 private:
  TModBusIO* AddIO(TIOKind kind, const QString& wpxLabel, const QString& description, const QString& name,
                   const TVisibleFunc& visibleFunc, const QString& visibleFuncStr, TModbusParameterType type,
                   int decimals, const QString& uom, double min, double max, int priority, const QString& pin,
                   bool readOnly, uint16_t modbusAddress, bool included, int majorVersion, int minorVersion,
                   int majorVersionUntil, int minorVersionUntil);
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
