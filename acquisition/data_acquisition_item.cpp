// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/data_acquisition_item.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "acquisition/data_acquisition_device.h"

namespace kv {

// Anything that is not an IO item, and any IO kind not listed, counts as a parameter.
TModbusItemType ModbusItemTypeOf(const TModbusItem* item) {
  const auto* io = dynamic_cast<const TModBusIO*>(item);
  if (!io) return mitParam;
  switch (io->IOKind()) {
    case ioDigitalIn: return mitDI;
    case ioDigitalOut: return mitDO;
    case ioAnalogIn: return mitAI;
    case ioAnalogOut: return mitAO;
  }
  return mitParam;
}

char* WriteFixedPrec7Slow(char* out, double v, int decimals, char decimalPoint) {
  // Decimals are clamped to 0..18. Non-finite values are written as NAN, INF or -INF.
  decimals = std::clamp(decimals, 0, 18);
  if (!std::isfinite(v)) {
    const char* t = std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
    while (*t) *out++ = *t++;
    return out;
  }
  const double a = std::fabs(v);
  // The quick path took the values with at most 7 digits; these may need rounding to 7
  // significant digits or scientific notation.
  static constexpr double kPow10[8] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  if (decimals <= 7 && a < kPow10[7 - decimals] && double(float(v)) == v)
    return WriteFixedPrec7(out, v, decimals, decimalPoint);  // a decimals count out of range
  char buf[kFixedPrec7Max];
  char* end;
  // Six digits after the point give 7 significant digits in scientific notation.
  if (a >= 1e7) {
    // Too many digits for fixed notation at this precision.
    end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6).ptr;
  } else {
    // Round to 7 significant digits only when the requested decimals go beyond them.
    int intDigits = a < 1 ? 0 : a < 10 ? 1 : a < 100 ? 2 : a < 1e3 ? 3 : a < 1e4 ? 4 : a < 1e5 ? 5 : a < 1e6 ? 6 : 7;
    // A round trip through 7-significant scientific text rounds the value first. For 123.456789
    // with 6 decimals, 3 + 6 > 7, so it becomes 123.4568 and is printed as 123.456800.
    if (a != 0 && intDigits + decimals > 7) {
      char s[32];
      char* e = std::to_chars(s, s + sizeof s, v, std::chars_format::scientific, 6).ptr;
      std::from_chars(s, e, v);
    }
    end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
  }
  if (decimalPoint != '.')
    for (char* p = buf; p != end; ++p)
      if (*p == '.') *p = decimalPoint;
  // No "-0.00": a value that rounds to zero is shown as zero.
  const char* from = buf;
  // ',' is accepted because the separator has already been replaced.
  if (buf[0] == '-' && std::all_of(buf + 1, end, [](char c) { return c == '0' || c == '.' || c == ','; })) ++from;
  return std::copy(static_cast<const char*>(from), static_cast<const char*>(end), out);
}

void AppendFixedPrec7(std::string& out, double v, int decimals, char decimalPoint) {
  char buf[kFixedPrec7Max];
  out.append(buf, WriteFixedPrec7(buf, v, decimals, decimalPoint));
}

std::string FixedPrec7Text(double v, int decimals, char decimalPoint) {
  std::string s;
  AppendFixedPrec7(s, v, decimals, decimalPoint);
  return s;
}

uint32_t NextPaletteColor() {
  static const uint32_t palette[25] = {
      0x1F77B4, 0xFF7F0E, 0x2CA02C, 0xD62728, 0x9467BD, 0x8C564B, 0xE377C2, 0x7F7F7F, 0xBCBD22,
      0x17BECF, 0x393B79, 0xAD494A, 0x637939, 0x8C6D31, 0x843C39, 0x7B4173, 0x3182BD, 0xE6550D,
      0x31A354, 0x756BB1, 0x636363, 0x6B6ECF, 0xB5CF6B, 0xE7BA52, 0xD6616B};
  // The atomic counter gives concurrent callers distinct slots; colours repeat every 25 calls.
  static std::atomic<unsigned> next{0};
  return palette[next++ % 25];
}

bool SameReading(float a, float b) {
  // 100 and 100.02 give a tolerance of 0.01, so they differ. 0 and 0.00005 fall within the 1e-4
  // floor, so they are the same.
  double tol = std::max(std::min(std::fabs(double(a)), std::fabs(double(b))) * 1e-4, 1e-4);
  return std::fabs(double(a) - double(b)) <= tol;
}

// Without a device item the curve keeps colour 0, width 2 and 2 decimals.
TDataAcquisitionItem::TDataAcquisitionItem(TModbusItem* item, TDataAcquisitionDevice* device)
    : FModbusItem(item),
      FItemType(ModbusItemTypeOf(item)),
      FNumDecimals(item ? item->FDecimals : 2),
      FDevice(device) {
  if (item) {
    FColor = NextPaletteColor();
    FWidth = 3;
  }
}

QString TDataAcquisitionItem::Title() const {
  return FModbusItem && FTitle.isEmpty() ? FModbusItem->FName : FTitle;
}

void TDataAcquisitionItem::SetTitle(const QString& t) { FTitle = t; }

// Only the low 24 bits are kept.
void TDataAcquisitionItem::SetColor(uint32_t c) { FColor = c & 0xFFFFFFu; }

void TDataAcquisitionItem::SetLineWidth(int w) { FWidth = w; }

// A device item's decimals win; SetNumDecimals writes both.
uint16_t TDataAcquisitionItem::NumDecimals() const { return FModbusItem ? FModbusItem->FDecimals : FNumDecimals; }

void TDataAcquisitionItem::SetNumDecimals(uint16_t d) {
  FNumDecimals = d;
  if (FModbusItem) FModbusItem->FDecimals = d;
}

const TDeviceSamples& TDataAcquisitionItem::Samples() const { return FDevice->Samples(); }
size_t TDataAcquisitionItem::NumPoints() const { return Samples().Count(); }
double TDataAcquisitionItem::Time(size_t i) const { return Samples().Time(i); }
float TDataAcquisitionItem::Value(size_t i) const { return Samples().Value(FColumn, i); }

void TDataAcquisitionItem::Clear() {
  // The rows are the device's: clearing one curve clears the device's store.
  FDevice->ClearSamples();
}

// Edits pending from a previous run are dropped, and the current reading becomes the baseline.
void TDataAcquisitionItem::Start() {
  FValueChanged = false;
  FHasNewValue = false;
  FNewValue = GetDataValue();
}

void TDataAcquisitionItem::AddTimeY(float value, double /*time: the row's, set by the device*/) {
  FSimulatedValue = value;
}

float TDataAcquisitionItem::GetDataValue() const {
  if (FSimulating) return FSimulatedValue;
  if (FModbusItem) return FModbusItem->DisplayValue();
  return 0;
}

void TDataAcquisitionItem::SetDataValue(float v) {
  if (FModbusItem) FModbusItem->SetDisplayValue(v);
}

void TDataAcquisitionItem::SetNewValue(float v) {
  FNewValue = v;
  FHasNewValue = true;
}

bool TDataAcquisitionItem::CanEditParam() const { return FModbusItem && FItemType == mitParam && !FModbusItem->FRO; }

void TDataAcquisitionItem::CheckIfValueChanged() {
  FValueChanged = false;
  // Only writable parameters with an edit that differs beyond SameReading's tolerance count as
  // changed.
  if (CanEditParam() && FHasNewValue && !SameReading(FNewValue, GetDataValue())) FValueChanged = true;
}

void TDataAcquisitionItem::UpdateToNew() {
  const float newValue = FNewValue;
  FNoteNew = newValue;
  // The old value is read before SetDisplayValue overwrites it.
  FNoteOld = GetDataValue();
  FNotePending = true;
  if (FModbusItem) FModbusItem->SetDisplayValue(newValue);
  FValueChanged = false;
  FHasNewValue = false;
}

void TDataAcquisitionItem::ValueWritten(bool written) {
  // The note fires at most once per UpdateToNew; later calls do nothing.
  if (!FNotePending) return;
  FNotePending = false;
  if (written) FOnValueChanged.Invoke(this, FModbusItem, FNoteNew, FNoteOld);
}

QString TDataAcquisitionItem::GetDataValueStr() const {
  if (FModbusItem) {
    // While simulating, the simulated display value is converted back before formatting.
    if (FSimulating) return FModbusItem->DisplayValueStr(FModbusItem->FromDisplayUnit(FSimulatedValue));
    return FModbusItem->DisplayValueStr();
  }
  return QString::fromStdString(FixedPrec7Text(GetDataValue(), NumDecimals()));
}

QString TDataAcquisitionItem::GetDataValueStrUnit() const {
  if (FModbusItem) {
    if (FSimulating) return FModbusItem->DisplayValueStrUnit(FModbusItem->FromDisplayUnit(FSimulatedValue));
    return FModbusItem->DisplayValueStrUnit();
  }
  return GetDataValueStr();
}

QString TDataAcquisitionItem::LineValueStr(size_t i) const {
  return QString::fromStdString(FixedPrec7Text(Value(i), NumDecimals()));
}

QString TDataAcquisitionItem::GetUoM() const { return FModbusItem ? FModbusItem->DisplayUnitStr() : QString(); }

// The extremes of this curve's column in the device's store.
float TDataAcquisitionItem::GetMaxValue() const { return Samples().MinMax(FColumn).Max; }
float TDataAcquisitionItem::GetMinValue() const { return Samples().MinMax(FColumn).Min; }

}  // namespace kv
