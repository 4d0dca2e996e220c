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
// Appends the same text to out.
void AppendFixedPrec7(std::string& out, double v, int decimals, char decimalPoint);
// Writes the same text at `out`, which has room for kFixedPrec7Max characters, and
// returns its end (the export's hot path).
constexpr size_t kFixedPrec7Max = 64;
char* WriteFixedPrec7Slow(char* out, double v, int decimals, char decimalPoint);
inline char* WriteFixedPrec7(char* out, double v, int decimals, char decimalPoint) {
  // The common case, a recorded single with at most 7 digits in all: v * 10^decimals is
  // exact in a double (24-bit mantissa times at most 5^7), so rounding it half-to-even to
  // a whole number gives the very digits that the correctly rounded fixed notation gives,
  // in a fraction of the time. The export writes millions of these.
  static constexpr double kPow10[8] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  const double a = v < 0 ? -v : v;
  if (unsigned(decimals) <= 7 && a < kPow10[7 - decimals] && double(float(v)) == v) {
    // Below 2^52, adding and taking away 2^52 rounds to a whole number half-to-even (the
    // default rounding mode) without a call into the maths library.
    const double whole = (a * kPow10[decimals] + 0x1p52) - 0x1p52;
    uint32_t m = uint32_t(whole);  // at most 10^7
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[12];
    char* const de = digits + sizeof digits;
    char* d = de;
    while (m >= 100) {
      const uint32_t r = m % 100;
      m /= 100;
      d -= 2;
      d[0] = kPairs[2 * r];
      d[1] = kPairs[2 * r + 1];
    }
    if (m >= 10) {
      d -= 2;
      d[0] = kPairs[2 * m];
      d[1] = kPairs[2 * m + 1];
    } else {
      *--d = char('0' + m);
    }
    const int nd = int(de - d);
    if (v < 0 && whole != 0) *out++ = '-';  // no "-0.00": a value that rounds to zero is zero
    if (decimals == 0) {
      while (d != de) *out++ = *d++;
      return out;
    }
    if (nd <= decimals) {
      *out++ = '0';
      *out++ = decimalPoint;
      for (int k = nd; k < decimals; ++k) *out++ = '0';
    } else {
      for (char* e = de - decimals; d != e;) *out++ = *d++;
      *out++ = decimalPoint;
    }
    while (d != de) *out++ = *d++;
    return out;
  }
  return WriteFixedPrec7Slow(out, v, decimals, decimalPoint);
}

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
  // Takes the edited value over into the device item. The note of the change
  // (FOnValueChanged) waits for the write: ValueWritten raises it once the device has the
  // value, or drops it when the write was refused or failed.
  void UpdateToNew();
  bool NotePending() const { return FNotePending; }
  void ValueWritten(bool written);
  QString GetDataValueStr() const;
  QString GetDataValueStrUnit() const;
  QString LineValueStr(size_t i) const;
  QString GetUoM() const;
  float GetMaxValue() const;
  float GetMinValue() const;

 // The device numbers its curves: their column in its store.
  void SetColumn(int column) { FColumn = column; }

 private:
  // The change taken over and not yet noted: new and old value.
  bool FNotePending = false;
  float FNoteNew = 0, FNoteOld = 0;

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
