// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/modbus_item_list.h"
#include "modbus/modbus_item_handler.h"
#include "modbus/polarity_handler.h"

namespace kv {

// The first register of each I/O configuration table of a device.
struct TIOConfigAddresses {
  uint16_t FirstDIConfigAddr = 0;
  uint16_t DIPolarityAddr = 0;
  uint16_t FirstDOConfigAddr = 0;
  uint16_t DOPolarityAddr = 0;
  uint16_t FirstAIConfigAddr = 0;
  uint16_t FirstAITypeAddr = 0;
  uint16_t FirstAIMinAddr = 0;
  uint16_t FirstAIMaxAddr = 0;
  uint16_t FirstAOConfigAddr = 0;
};

// The register tables of one kind's I/O configuration, as a write sends them. Element k
// describes channel k + 1; 0 in the map: no function on that channel.
struct TIOConfigTables {
  TWordList Map, Types, Mins, Maxs;  // the last three for analog inputs only
  bool HasPolarity = false;          // digital kinds
  uint16_t Polarity = 0;
};

// A visible function that the tables cannot carry: its channel lies outside 1..MaxIO,
// or another function already sits on it (Other).
struct TIOPlacementIssue {
  const TModBusIO* IO = nullptr;
  int Channel = 0;
  const TModBusIO* Other = nullptr;
};

// The I/O definitions of one kind: assigns physical channels, and reads and writes the
// device's configuration tables (channel map, polarity word, analog input types and
// ranges). Element k of a table describes channel k + 1.
class TIOHandler : public TModbusItemHandler {
 public:
  TIOHandler(TModbusParameterList* paramList, TIOKind kind, int maxIO, TModbusConnectionHandler* mbHandler = nullptr);
  ~TIOHandler() override;

  TModBusIOList* IOList() const { return FOwnList.get(); }
  TIOKind IOKind() const { return FIOKind; }
  int MaxIO() const { return FMaxIO; }
  TPolarityHandler& Polarity() { return FPolarity; }
  const TPolarityHandler& Polarity() const { return FPolarity; }

  std::function<void(TModbusItemList* sender)> FOnAddIOValues;
  std::function<void(TModbusItemList* sender)> FOnAddIOValues_1_6;
  void Initialize();
  void InitializeVersion_1_6();

  // Every polarity ooOn, visible definitions on consecutive channels, the
  // solid-state-relay outputs on their reserved channels.
  void DefaultIOConfig();

  // Issue the table writes; misplaced definitions add error lines and leave 0.
  void WriteIOConfigToDevice();
  // The tables of the current assignment without sending anything; the functions they
  // cannot carry go to issues (their elements stay 0). True when there are none.
  bool BuildIOConfigTables(TIOConfigTables& tables, std::vector<TIOPlacementIssue>* issues = nullptr) const;
  // Issues the writes of tables built by BuildIOConfigTables.
  void WriteIOConfigTables(const TIOConfigTables& tables);
  // Reads fill the caller's list (MaxIO entries, -1 until the reply arrives); the list
  // must live until the wait ends (a wait that gives up abandons the read, so a late
  // reply never reaches the list).
  void ReadIOConfigFromDevice(TLabelList& physAddr);
  void ReadIOPolarityFromDevice();
  void ReadIOTypeFromDevice(TLabelList& typeList);
  void ReadIOMinFromDevice(TLabelList& minList);
  void ReadIOMaxFromDevice(TLabelList& maxList);

  TOnOff ActiveOn(int channel) const { return FPolarity.ActiveOn(channel); }
  void SetActiveOn(int channel, TOnOff v) { FPolarity.SetActiveOn(channel, v); }
  int SSRDO() const { return FSSRDO; }
  void SetSSRDO(int channel);
  int SSRDO2() const { return FSSRDO2; }
  void SetSSRDO2(int channel) { FSSRDO2 = channel; }
  // Both reserved relay channels at once, then the default configuration.
  void SetSSRChannels(int first, int second);
  int NumSSRDO();
  bool InvalidPhysIO();
  bool ConfigChanged();
  int IndexOfDescription(const QString& text) const;
  QString Description(int channel) const;
  TModBusIO* ModbusIO(int channel) const;
  void AssignValues(const TIOHandler& other);

  // Read-out lines of this kind, headed and aligned, then the handler's error lines.
  void AddIOValuesToList(QStringList& list, bool onlyVisible);

  QStringList FSSRDONames;
  TIOConfigAddresses FIOConfigAddr;

 private:
  bool IsSSRName(const TModBusIO* io) const { return FSSRDONames.contains(io->Name()); }
  uint16_t ConfigAddr() const;
  QString TableError(const QString& what, const QString& table, const TModBusIO* io) const;
  void ReadTable(uint16_t addr, TLabelList& dest);

  TIOKind FIOKind;
  int FMaxIO;
  TPolarityHandler FPolarity;
  int FSSRDO = 0;
  int FSSRDO2 = 0;
  std::unique_ptr<TModBusIOList> FOwnList;
};

}  // namespace kv
