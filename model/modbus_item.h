// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/device_version.h"
#include "model/enum_item.h"

namespace kv {

enum TIOKind { ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut };

enum TModbusParameterType {
  mptInt,
  mptScaledFloat,
  mptBoolTrue,
  mptBoolYes,
  mptBoolOn,
  mptBoolOpen,
  mptMinutes,
  mptEnum,
  mptString,
  mptManualAction
};

class TModbusItem;
class TModbusItemList;
class TModbusParameter;
class IParameterControl;  // the control interface of the parameter handler

// Predicate over the parameter list; empty means always visible.
using TVisibleFunc = std::function<bool(const TModbusItemList* params)>;
// Dynamic range bound; empty means the static bound.
using TMinMaxValFunc = std::function<float(const TModbusItemList* params)>;
// Analog inputs: the enumeration item whose value selects the input's range.
using TParamValFunc = std::function<TModbusItem*(TModbusItemList* params)>;
using TNotifyItemEvent = std::function<void(TModbusItem* sender)>;

// A raw word of 32767 marks an invalid reading (sensor missing or in error).
constexpr int kInvalidRawValue = 32767;
constexpr float kInvalidDisplayValue = -300.0f;

// One device value: a 16-bit holding register with its code, range, encoding and version
// window. Fields are public under their catalogue names; derived values are methods.
class TModbusItem {
 public:
  TModbusItem() = default;
  virtual ~TModbusItem();
  TModbusItem(const TModbusItem&) = delete;
  TModbusItem& operator=(const TModbusItem&) = delete;

  QString FWPXLabel;
  QString FName;
  QString FDescription;  // set through SetDescription, which collapses blank runs
  TVisibleFunc FVisibleFunc;
  QString FVisibleFuncStr;
  QString FPasVisFuncStr;
  TParamValFunc FParamValFunc;
  QString FParamValFuncStr;
  QString FPasParamValFuncStr;
  bool FIsAlarm = false;
  uint16_t FAddr = 0;
  uint16_t FAltAddr = 0;
  bool FIncluded = true;
  bool FRO = false;
  float FValue = 0;
  TModbusParameterType FParamType = mptInt;
  uint16_t FDecimals = 0;
  TEnumItemList FEnumVals;
  QString FUom;
  float FMin = 0;
  float FMax = 0;
  float FFactory = 0;
  QString FRedirectParamMax;
  QString FRedirectParamMin;
  bool FOldVisible = true;
  uint16_t FMinorVersion = 0;
  uint16_t FMajorVersion = 0;
  TNotifyItemEvent FNotifyEnumChange;
  uint16_t FMinorVersionUntil = 0;
  uint16_t FMajorVersionUntil = 500;
  bool FStatusVar = false;
  TMinMaxValFunc FMinValFunc;
  TMinMaxValFunc FMaxValFunc;
  QString FVisFuncCall;
  QString FParamValFuncCall;
  int FRawValue = 0;
  uint16_t FAltMinorVersion = 0;
  uint16_t FAltMajorVersion = 0;
  uint16_t FAltMinorVersionUntil = 0;
  uint16_t FAltMajorVersionUntil = 0;
  bool FUseAltAddr = false;
  bool FUniqueValue = false;
  bool FInDataAcquision = false;
  int FWPXIndex = -1;
  bool FAdditionalParam = false;
  // The list the item was appended to (set by TModbusItemList::Append); not owned.
  const TModbusItemList* FOwnerList = nullptr;

  // Properties.
  const QString& WPXLabel() const { return FWPXLabel; }
  const QString& Name() const { return FName; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& d);
  bool InvalidNumber() const { return FRawValue == kInvalidRawValue; }
  uint16_t AddrToUse() const { return FUseAltAddr ? FAltAddr : FAddr; }
  int IntValue() const;
  void SetIntValue(int v) { FValue = static_cast<float>(v); }
  bool BoolVal() const { return FValue > 0.5f; }
  void SetBoolVal(bool b) { FValue = b ? 1.0f : 0.0f; }
  // Decodes a register word into the value and keeps the word as the raw value.
  void SetReadValue(uint16_t w);
  // Encodes the value into a register word (negative values in two's complement).
  uint16_t WriteValue() const;
  int ZeroBasedEnum() const;
  // i must be a valid position; fires FNotifyEnumChange when the value changes.
  void SetZeroBasedEnum(int i);
  QString EnumStr() const;
  void SetEnumStr(const QString& t);
  QString NameAndDescription() const;
  // True when the scaled register holds an unsigned number (see SignedRegister).
  bool UnsignedRegister() const;

  // The value in the shown unit; -300 for an invalid reading.
  float DisplayValue() const;
  void SetDisplayValue(float y);

  // The software version the item is judged by: its list's device version, or the
  // active device's for an item of no list.
  TDeviceVersion DeviceVersion() const;
  bool Visible(const TModbusItemList* paramList, bool updateOld = false);
  float Minimum(const TModbusItemList* paramList) const;
  float Maximum(const TModbusItemList* paramList) const;
  bool ValidItem() const;
  bool ValidAltAddr() const;
  void FillEnumFromString(const QString& enumStr) { FEnumVals.FillFromString(enumStr); }
  void ResetToFactory() { FValue = FFactory; }

  QString DisplayUnitStr() const;
  QString DisplayValueStr() const;
  QString DisplayValueStr(float value) const;
  QString DisplayValueStrUnit() const;
  QString DisplayValueStrUnit(float value) const;

  // Conversions between the catalogue unit and the shown unit.
  float ToDisplayUnit(float v) const;
  float FromDisplayUnit(float y) const;

 private:
  QString FormatValue(float value, bool ownValue) const;
};

// A catalogue parameter, listed on a page and sub-group.
class TModbusParameter : public TModbusItem {
 public:
  QString FGroup1;
  QString FGroup2;
  bool FLockable = false;
  int FWriteLevel = 0;
  int FReadLevel = 0;
  bool FBackup = false;
  std::vector<IParameterControl*> FMainControls;  // not owned
  std::vector<IParameterControl*> FUIControls;    // not owned
  QString FAddParamLabelStr;
  bool FUIControlManuallyMaintained = false;
  IParameterControl* FManualMaintainedControl = nullptr;
  std::function<void(TModbusParameter* sender)> FDoManMaintControlChange;
};

// A digital or analog input or output with its terminal and type choices.
class TModBusIO : public TModbusItem {
 public:
  explicit TModBusIO(TIOKind kind) : FIOKind(kind) {}

  int FPriority = 0;
  QString FPin;
  QString FPolarity;
  QString FOutputType;
  QStringList FIOType;
  float FIOMin = 0;
  float FIOMax = 0;
  int FSelectedType = 0;
  int FPhysicalIO = -1;
  QString FDefaultType;

  TIOKind IOKind() const { return FIOKind; }
  // Sets the type list from a ';'-separated text (entries trimmed, empty ones dropped)
  // and selects DefaultType (entry 0 when absent).
  void SetIOTypes(const QString& ioType, const QString& defaultType);
  QString SelectedTypeText() const;

  // Type code of the selected type (0 when the text has no code).
  int GetPredefFromSelectedType() const;
  void SetSelectedTypeFromPredef(int code);
  // The same for controllers of software 1.6, whose table has no text for code 1.
  int GetPredefFromSelectedType_1_6() const;
  void SetSelectedTypeFromPredef_1_6(int code);

  // Binds the analog range to an enumeration of ppm/ppb ranges.
  void ApplyRangeFromEnum(const TModbusItem* source);

 private:
  TIOKind FIOKind;
};

// The type text of an analog type code, or empty (codes 0..26).
QString AnalogTypeText(int code);
QString AnalogTypeText_1_6(int code);
constexpr int kAnalogTypeCodeCount = 27;

// Register encoding by the item's description alone (type, decimals, range): neither
// reads nor changes the item's stored value, so any value can be encoded or decoded as
// the item would without borrowing the item.
// The register word of value; negative values in two's complement.
uint16_t EncodeWord(const TModbusItem& item, float value);
// The value a register word stands for.
float DecodeWord(const TModbusItem& item, uint16_t word);
// A raw word of 32767 marks an invalid reading.
constexpr bool InvalidWord(uint16_t word) { return word == kInvalidRawValue; }

// "hh:mm" text to minutes: characters 1-2 hours, 4-5 minutes, non-numbers read as 0.
int MinutesFromText(const QString& text);
QString MinutesToText(int minutes);

}  // namespace kv
