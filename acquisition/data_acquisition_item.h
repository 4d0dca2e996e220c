// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <atomic>
#include <cstdint>

#include "acquisition/sample_store.h"
#include "base/multicast_event.h"
#include "model/modbus_item.h"

namespace kv {

// Kind of a recorded item; the order is also the order of a device's read-group lists.
enum TModbusItemType { mitParam, mitDI, mitDO, mitAI, mitAO };
constexpr int kModbusItemTypeCount = 5;

TModbusItemType ModbusItemTypeOf(const TModbusItem* item);

// Fixed-point text of a sample as the program shows it: rounded to 7 significant digits
// first, then `decimals` digits after the separator (scientific at 1E7 and above).
std::string FixedPrec7Text(double v, int decimals, char decimalPoint = '.');
// Appends the same text to out (the export's hot path).
void AppendFixedPrec7(std::string& out, double v, int decimals, char decimalPoint);

class TDataAcquisitionDevice;

// One recorded curve: a device item and its samples. The samples live in the device's
// store (one column per curve beside the shared time column), so plots, tables and the
// export read them in place.
class TDataAcquisitionItem {
 public:
  // Created by TDataAcquisitionDevice::AddItem, which gives it its column.
  TDataAcquisitionItem(TModbusItem* item, TDataAcquisitionDevice* device);
  TDataAcquisitionItem(const TDataAcquisitionItem&) = delete;
  TDataAcquisitionItem& operator=(const TDataAcquisitionItem&) = delete;

  TModbusItem* FModbusItem;  // not owned; empty for curves loaded from a file
  TModbusItemType FItemType;
  TMulticastEvent<TDataAcquisitionItem*, float> FOnNewValue;
  uint16_t FNumDecimals;
  // Written by the UI thread, read by the worker without a lock.
  std::atomic<bool> FValueChanged{false};
  std::atomic<float> FNewValue{0};
  float FSimulatedValue = 0;
  TMulticastEvent<TDataAcquisitionItem*, TModbusItem*, float, float> FOnValueChanged;
  bool FSimulating = false;
  std::atomic<bool> FHasNewValue{false};

  // Look of the line; the curve owns it. A device item's curve starts with the next
  // palette colour, width 3 and the item's name as title (an empty title follows the name).
  // The colour is 0xRRGGBB.
  QString Title() const;
  void SetTitle(const QString& t);
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t c);
  int LineWidth() const { return FWidth; }
  void SetLineWidth(int w);
  uint16_t NumDecimals() const;
  void SetNumDecimals(uint16_t d);
  bool Active() const { return FActive; }
  void SetActive(bool a) { FActive = a; }
  size_t NumPoints() const;

  // The samples.
  TDataAcquisitionDevice* Device() const { return FDevice; }
  int Column() const { return FColumn; }
  const TDeviceSamples& Samples() const;
  double Time(size_t i) const;
  float Value(size_t i) const;

  void Clear();
  void Start();
  // The sample its device just took for the row it is building (the device appends the
  // row and then raises FOnNewValue).
  void AddTimeY(float value, double time);
  float GetDataValue() const;
  void SetDataValue(float v);
  void SetNewValue(float v);
  bool CanEditParam() const;
  void CheckIfValueChanged();
  void UpdateToNew();
  QString GetDataValueStr() const;
  QString GetDataValueStrUnit() const;
  QString LineValueStr(size_t i) const;
  QString GetUoM() const;
  float GetMaxValue() const;
  float GetMinValue() const;

 // The device numbers its curves: their column in its store.
  void SetColumn(int column) { FColumn = column; }

 private:
  TDataAcquisitionDevice* FDevice;
  int FColumn = 0;
  QString FTitle;
  uint32_t FColor = 0;
  int FWidth = 2;
  bool FActive = true;
};

// The next colour of the cycling plot palette (25 colours), 0xRRGGBB.
uint32_t NextPaletteColor();

// Two readings are the same when they differ by at most max(min(|a|,|b|) * 1e-4, 1e-4).
bool SameReading(float a, float b);

}  // namespace kv
