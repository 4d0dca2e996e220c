// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/modbus_item_list.h"
#include "modbus/modbus_connection_handler.h"

namespace kv {

// One register word to write and the item it came from.
struct TItemToWrite {
  uint16_t Addr = 0;
  uint16_t Value = 0;
  TModbusItem* Item = nullptr;
};

struct TItemToWriteComparer {
  bool operator()(const TItemToWrite& a, const TItemToWrite& b) const { return a.Addr < b.Addr; }
};

// The words of one multi-register write.
class TItemToWriteGroup : public std::vector<TItemToWrite> {
 public:
  // Ignored when the address is already in the group: the first entry wins.
  void AddItem(uint16_t addr, uint16_t value, TModbusItem* item);
  void SortAddresses();
  QString AddressStr() const;
};

using TItemToWriteGroupList = std::vector<std::shared_ptr<TItemToWriteGroup>>;

// A value that must never be written to an item's alternative address.
struct TWriteException {
  uint16_t ModBusAddress = 0;
  float ExceptionValue = 0;
};

class TWriteExceptionList : public std::vector<TWriteException> {
 public:
  bool HasException(uint16_t altAddr, float writeValue) const;
};

// Moves the values of an item list between the device and the items: turns label sets
// into as few requests as the register layout allows (each register read once, its word
// decoded into every item on it), stores the replies, collects
// readable error lines, writes values back in address-ordered groups.
//
// Operations only issue requests and count the outstanding reads (NumOperations); the
// caller then waits (WaitForTransactionsToFinish below) and reads results and errors.
// Completions always run on the thread that created the connection handler, so the
// operations are issued there too (a worker hands them over). Each request carries what
// its completion needs (the item, a copy of its group, the caller's table); a wait that
// gives up abandons what is still in flight, and those completions then change nothing.
class TModbusItemHandler {
 public:
  TModbusItemHandler(TModbusItemList* itemList, TModbusParameterList* paramList, TModbusConnectionHandler* mbHandler);
  virtual ~TModbusItemHandler();
  TModbusItemHandler(const TModbusItemHandler&) = delete;
  TModbusItemHandler& operator=(const TModbusItemHandler&) = delete;

  TModbusItemList* ItemList() const { return FItemList; }
  void SetItemList(TModbusItemList* list) { FItemList = list; }
  TModbusParameterList* ParamList() const { return FParamList; }
  void SetParamList(TModbusParameterList* list) { FParamList = list; }
  TModbusConnectionHandler* MBHandler() const { return FMBHandler; }
  void SetMBHandler(TModbusConnectionHandler* h) { FMBHandler = h; }

  // Reads.
  void ReadValueFromDevice(int label);
  void ReadValuesFromDevice(const std::vector<int>& labels);  // one 1-register read per label
  void ReadValuesFromDevice(const TLabelList& labels);        // grouped
  void ReadValuesFromDevice();                                 // grouped, the UI selection
  void ReadValuesFromDevice(uint16_t firstAddr, int count);   // raw block into RawValueList
  // One read per group the caller supplies; each request keeps its own copy of its group.
  void ReadValuesFromDeviceInGroups(const std::vector<TModbusItemGroup*>& groups);
  void DownloadDeviceParameters();
  void DownloadDeviceInfo();
  void ReadAlarmsFromDevice(const TLabelList& labels);
  // After the alarm read: one flag per label (false for an item that is not visible).
  void ProcessAlarms(const TLabelList& labels, std::vector<bool>& flags);

  // Writes.
  void WriteValueToDevice(int label);
  void WriteValueToDevice(int label, int value);
  // A 32-bit value in two registers: high word first when bigEndian.
  void WriteValueToDevice(uint16_t startAddr, uint32_t value, bool bigEndian);
  void WriteValuesToDevice(uint16_t startAddr, const TWordList& words);
  void WriteValuesToDevice(int startLabel, int count);
  void WriteValuesToDevice(const TLabelList& labels);  // grouped
  void WriteValuesToDevice();                           // write-all
  void SetMainSwitch(bool value, bool unconditional);
  void SetQuickApplMenuToUser(uint16_t address);
  // One register word by itself (single-register write), for words that belong to no item.
  void WriteRegisterToDevice(uint16_t address, uint16_t word);

  // Selections and counts.
  TLabelList DownloadSelection();
  TLabelList UISelection();
  int DownloadParamCount();
  int UIItemCount();
  // Whether a parameter's main control is enabled; the parameter handler supplies it.
  // Empty: every parameter counts as enabled.
  std::function<bool(TModbusParameter* param)> MainEnabledFunc;

  // Errors.
  bool HasErrors() const { return !FErrors.isEmpty(); }
  void FillErrors(QStringList& list) const { list += FErrors; }
  void ClearErrors() { FErrors.clear(); }
  const QStringList& Errors() const { return FErrors; }
  bool AutoClearErrors() const { return FAutoClearErrors; }
  void SetAutoClearErrors(bool v) { FAutoClearErrors = v; }

  float FloatVal(int label) const { return FItemList->FloatVal(label); }
  void SetFloatVal(int label, float v) { FItemList->SetFloatVal(label, v); }
  int IntVal(int label) const { return FItemList->IntVal(label); }
  void SetIntVal(int label, int v) { FItemList->SetIntVal(label, v); }
  bool BoolVal(int label) const { return FItemList->BoolVal(label); }
  void SetBoolVal(int label, bool v) { FItemList->SetBoolVal(label, v); }
  void AssignValues(const TModbusItemHandler& other) { FItemList->AssignValues(*other.FItemList); }

  int NumOperations() const { return FNumOperations; }
  // Gives up on every request issued so far: their completions, whenever they come,
  // neither store values nor add errors nor count down. The waits call it when they
  // give up; any thread may.
  void AbandonPendingOperations();
  // The item a single-item read of the current operation was issued for, by the request
  // identifier the link returned; empty for other requests and after the next operation
  // starts.
  TModbusItem* ItemOfRequest(quint32 id) const;
  const std::vector<std::shared_ptr<TModbusItemGroup>>& ReadGroupList() const { return FReadGroupList; }
  const std::vector<std::shared_ptr<TModbusItemGroup>>& AlarmGroups() const { return FAlarmGroups; }
  const TItemToWriteGroupList& ItemToWriteGroupList() const { return FItemToWriteGroupList; }
  const TLabelList& InvalidItems() const { return FInvalidItems; }
  const TLabelList& ValidItems() const { return FValidItems; }
  const TLabelList& RawValueList() const { return FRawValueList; }

  TWriteExceptionList FWriteExceptions;
  QStringList FNoWriteSystemLabels;
  TLabelList FPriorityLabels;
  uint16_t FMainSwitchWPXLabel = 0;
  bool FMainSwitchStored = false;

 protected:
  // Error lines of the subclasses' own checks go into the same list.
  void AddError(const QString& line) { FErrors << line; }
  // A raw block read whose words go to take (unless the operation was abandoned first);
  // they are added to RawValueList as well.
  void ReadRawBlock(uint16_t firstAddr, int count, std::function<void(const QVector<quint16>&)> take);

  TModbusItemList* FItemList;
  TModbusParameterList* FParamList;
  TModbusConnectionHandler* FMBHandler;

 private:
  enum TTagKind { tkNone, tkItem, tkReadGroup, tkWriteGroup, tkRaw };
  // What one request's completion works on; it travels with the request.
  struct TRequestContext {
    TTagKind Kind = tkNone;
    TModbusItem* Item = nullptr;  // the handler's list owns it; touched only while the handler lives
    std::shared_ptr<const TModbusItemGroup> ReadGroup;
    std::shared_ptr<const TItemToWriteGroup> WriteGroup;
    std::function<void(const QVector<quint16>&)> TakeRaw;
  };
  static TRequestContext ItemContext(TModbusItem* item) { return {tkItem, item, nullptr, nullptr, {}}; }
  static TRequestContext GroupContext(std::shared_ptr<const TModbusItemGroup> group) {
    return {tkReadGroup, nullptr, std::move(group), nullptr, {}};
  }
  void StartOperation();
  void GroupedRead(const TLabelList& labels);
  void GroupedWrite(const TLabelList& labels);
  void IssueRead(uint16_t start, int count, TRequestContext context);
  void IssueSingleWrite(uint16_t addr, uint16_t value, TModbusItem* item);
  void IssueMultipleWrite(uint16_t start, const QVector<quint16>& values, TRequestContext context);
  // The handler when it still exists and the request's operation was not abandoned.
  static TModbusItemHandler* Current(const std::weak_ptr<TModbusItemHandler*>& alive, quint64 generation);
  void Failed(const TTransactionInfo& info, const TRequestContext& context);
  QString ErrorLine(const TTransactionInfo& info, const TRequestContext& context) const;
  // Sorted by address and cut at gaps only; several items may sit on one address.
  static std::vector<std::shared_ptr<TModbusItemGroup>> CutIntoGroups(std::vector<TModbusItem*> items);
  static uint16_t GroupFirstAddr(const TModbusItemGroup& group);
  static int GroupRegisterCount(const TModbusItemGroup& group);
  // One read of the group's registers; each reply word goes to every item on its address.
  void IssueGroupRead(std::shared_ptr<const TModbusItemGroup> group);

  QStringList FErrors;
  std::atomic<int> FNumOperations{0};
  bool FAutoClearErrors = false;
  std::vector<TModbusItem*> FAlarmItems;  // not owned
  TLabelList FInvalidItems, FValidItems, FRawValueList;
  std::vector<std::shared_ptr<TModbusItemGroup>> FReadGroupList, FAlarmGroups;
  TItemToWriteGroupList FItemToWriteGroupList;
  std::unordered_map<quint32, TModbusItem*> FRequestItems;  // not owned
  // Completions that arrive after the handler is gone find this expired.
  std::shared_ptr<TModbusItemHandler*> FAlive;
  // Raised by AbandonPendingOperations; a completion issued under an older one is stale.
  std::atomic<quint64> FGeneration{0};
};

// Waits on the UI thread (event loop without user input) until the handler's link has
// nothing pending and its read counter is 0, or about 10 s pass; when it gives up it
// abandons the handler's requests still in flight.
bool WaitForTransactionsToFinish(TModbusItemHandler& handler, int timeoutMs = 10000);
// The same from a worker thread that runs no event loop (the acquisition runner);
// the link's WakeWaiters() ends it early. It waits in slices, so it leaves abandoning
// to its caller.
bool WaitForTransactionsInWorker(TModbusItemHandler& handler, int timeoutMs = 10000);

}  // namespace kv
