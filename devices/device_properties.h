// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/ini_file.h"
#include "model/process_state.h"
#include "modbus/io_handler.h"
#include "modbus/parameter_handler.h"

namespace kv {

// The device families; the ordinal is what configuration files and the settings keep.
enum TDeviceType { dtUnknown = 0, dtRDC210 = 1, dtQVA = 2, dtRDC260 = 3 };

// "dtUnknown", "dtRDC210", "dtQVA", "dtRDC260".
QString DeviceTypeEnumName(TDeviceType t);
// The enumerator of that name (case-insensitive), or nothing.
std::optional<TDeviceType> DeviceTypeFromEnumName(const QString& name);

// The registers of a device clock: two to read and two to write, high word first.
struct TClockRegisters {
  uint16_t Read1 = 0, Read2 = 0, Write1 = 0, Write2 = 0;
};

// How a configuration file gave one I/O kind of a device.
enum TIOFileState {
  iofsDefault,     // the file has no section for it: the default assignment for its settings
  iofsFile,        // from the file's section
  iofsOtherLayout  // the section lists another number of functions (a file made for other
                   // device software): what it gives cannot be trusted
};

// The complete description of one configurable device: its parameter catalogue with
// the parameter handler, one I/O handler per I/O kind, its Modbus address and family.
//
// Families derive from it and fill the catalogues in DoAddParameters / DoAddIOValues.
// Because those are virtual, the handlers are created and filled by Setup(), which must
// run once after construction: Create<T>(...) and TDevicePropertiesList do that.
class TDeviceProperties {
 public:
  TDeviceProperties(TDeviceType deviceType, int numDigitalIn, int numDigitalOut, int numAnalogIn, int numAnalogOut,
                    uint16_t mainSwitchWPXLabel, const TIOConfigAddresses& ioConfigAddr, const QStringList& ssrdoNames,
                    const QStringList& noWriteSystemLabels);
  virtual ~TDeviceProperties();
  TDeviceProperties(const TDeviceProperties&) = delete;
  TDeviceProperties& operator=(const TDeviceProperties&) = delete;

  // Constructs a family's description and sets it up.
  template <class T, class... A>
  static std::unique_ptr<T> Create(A&&... args) {
    auto p = std::make_unique<T>(std::forward<A>(args)...);
    p->Setup();
    return p;
  }

  // Creates the handlers and fills them (the parameter catalogue, then digital in,
  // digital out, analog in (the 1.6 layout on controllers below 1.70), analog out), then
  // gives every I/O handler its default configuration. Runs once; later calls do nothing.
  void Setup();
  bool IsSetUp() const { return FParamHandler != nullptr; }

  // The software version of this device. A description starts with the active device's
  // version (see process_state.h) at construction; validity and visibility of its rows
  // follow its own version from then on, whatever other devices run. Changing it across
  // 1.70 rebuilds the analog-input functions (older controllers number them differently)
  // and gives them their default assignment.
  const TDeviceVersion& Version() const { return FVersion; }
  void SetVersion(TDeviceVersion version);

  TParameterHandler* ParamHandler() const { return FParamHandler.get(); }
  TModbusParameterList* Params() const { return FParamHandler->Params(); }
  TIOHandler* IOHandler(TIOKind kind) const { return FIOHandler[size_t(kind)].get(); }
  // Every handler of the description talks over this link.
  void SetMBHandler(TModbusConnectionHandler* mbHandler);

  // One device's sections of a configuration file; `prefix` is "Properties_<i>", or
  // empty for the sections of older single-device files ("Parameters", "IO_DI", ...).
  // A kind without a section gets the default assignment for the loaded settings.
  void LoadFromFile(const TIniFile& ini, const QString& prefix);
  // What the last LoadFromFile found for a kind (iofsDefault before any load).
  TIOFileState IOFileState(TIOKind kind) const { return FIOFileState[size_t(kind)]; }
  // The number of functions the file's section of a kind lists (0 without a section).
  int IOFileCount(TIOKind kind) const { return FIOFileCount[size_t(kind)]; }
  void SaveToFile(TIniFile& ini, const QString& prefix) const;

  // Parameter values and I/O configuration of a description of the same family.
  void AssignValues(const TDeviceProperties& other);

  // "-" for a row that is not included or is an alarm, else its shown value.
  virtual QString ParamStr(int idx) const;
  TModbusItem* MBItem(int lbl) const { return Params()->Items(lbl); }
  int MBWord(int lbl) const { return MBItem(lbl)->IntValue(); }
  int64_t MBDWord(int lbl1, int lbl2) const { return int64_t(MBWord(lbl1)) * 65536 + MBWord(lbl2); }
  void SetMBDWord(uint32_t value, int lbl1, int lbl2);

  // The mobile exchange: a writable parameter by code, its integer value as decimal text.
  virtual void SetParamFromJsonStr(const QString& label, const QString& value);
  virtual QString GetParamAsJsonStr(const QString& label) const;

  virtual bool DeviceConfigured() const { return true; }

  // What the shared device operations do differently per family. The defaults describe
  // a device without pages, main switch, password or I/O tables.
  //
  // The rows a write of all values may send (those the family's pages bind); the write
  // leaves out the commands among them, read-only rows and rows hidden now.
  virtual std::vector<int> WriteAllRows() const { return {}; }
  // A command row (a button on a page): never part of a write of all values.
  virtual bool IsActionRow(int label) const { return false; }
  // The device takes settings only at the service access level.
  virtual bool NeedsServiceAccess() const { return false; }
  // Rows of the main switch and of the password a write is checked against; -1 when
  // the family has none.
  virtual int MainSwitchRow() const { return -1; }
  virtual int CommissioningPasswordRow() const { return -1; }
  // Register set to "user" before a write so that the device takes the written
  // application; 0 when the family (or the device's software) has none.
  virtual uint16_t ApplicationMenuRegister() const { return 0; }
  // Row set to 1 after a complete write ("previously configured"); -1 for none.
  virtual int ConfiguredMarkRow() const { return -1; }
  // The device clock's registers; nothing when the family has no clock.
  virtual std::optional<TClockRegisters> ClockRegisters() const { return std::nullopt; }
  // Rows a comparison of settings leaves out: the status read-out and the commands.
  virtual std::vector<int> ComparisonSkippedRows() const { return {}; }
  // The I/O assignment is read back with the settings and written with them.
  virtual bool HasIOConfiguration() const { return false; }

  uint32_t FDeviceAddress = 1;
  TDeviceType FDeviceType;

 protected:
  // Fill the I/O list of one kind.
  virtual void DoAddIOValues(TModBusIOList* list, TIOKind kind) = 0;
  // The analog-input list in the layout of controller software 1.6; nothing by default.
  virtual void DoAddIOValues_1_6(TModBusIOList* list) { (void)list; }
  virtual void DoAddParameters(TModbusParameterList* list) = 0;
  // The channels reserved for the first and second solid-state-relay function of the
  // digital outputs; call before Setup. Without them no function needs such a channel.
  void SetDefaultSSRChannels(int first, int second) {
    FSSRChannel = first;
    FSSRChannel2 = second;
  }

 private:
  void InitializeAnalogInputs();

  TDeviceVersion FVersion = CurrentDeviceVersion();
  std::unique_ptr<TParameterHandler> FParamHandler;
  std::array<std::unique_ptr<TIOHandler>, 4> FIOHandler;
  // Construction arguments, used by Setup().
  std::array<int, 4> FNumIO;
  uint16_t FMainSwitchWPXLabel;
  TIOConfigAddresses FIOConfigAddr;
  QStringList FSSRDONames;
  QStringList FNoWriteSystemLabels;
  int FSSRChannel = 0, FSSRChannel2 = 0;
  std::array<TIOFileState, 4> FIOFileState{iofsDefault, iofsDefault, iofsDefault, iofsDefault};
  std::array<int, 4> FIOFileCount{0, 0, 0, 0};
};

// The section suffixes of the four I/O kinds: "IO_DI", "IO_DO", "IO_AI", "IO_AO".
QString IOSectionName(TIOKind kind);

}  // namespace kv
