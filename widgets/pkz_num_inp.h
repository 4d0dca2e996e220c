// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLineEdit>

#include <cstdint>
#include <functional>

#include "units/numeric_value_handler.h"

namespace kv {

// The data types of the older box; dtExtended is its own default and is never clamped.
enum class TpkzDataType { dtByte, dtDouble, dtExtended, dtInteger, dtLongint, dtReal, dtShortint, dtSingle, dtWord };

bool IsFloatingType(TpkzDataType t);
double DataTypeLow(TpkzDataType t);
double DataTypeHigh(TpkzDataType t);

// The older unit-less number box of the plot scales. Unlike the handler-based boxes it
// pulls an out-of-range value to the bound itself and then leaves without the exit event;
// a valid number always fires it. Extended precision is held as a double here.
class TpkzNumInp : public QLineEdit {
  Q_OBJECT
 public:
  explicit TpkzNumInp(QWidget* parent = nullptr);

  std::function<void(const QString&)> OnMessage;

  // Reading parses the text and stores it; on a parse error the stored value is returned.
  double Value();
  void SetValue(double v);
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void SetMin(double v);
  void SetMax(double v);
  TpkzDataType DataType() const { return FDataType; }
  void SetDataType(TpkzDataType t);
  TNumericType NumericType() const { return FNumericType; }
  void SetNumericType(TNumericType t);
  TValidate Validate() const { return FValidate; }
  void SetValidate(TValidate v) { FValidate = v; }
  int Digits() const { return FDigits; }
  void SetDigits(int v);
  int Decimals() const { return FDecimals; }
  void SetDecimals(int v);
  int SignificantDigits() const { return FSignificantDigits; }
  void SetSignificantDigits(int v);

  // The value as a type, integers rounded; 0 when it lies outside the type's range.
  uint8_t AsByte();
  double AsDouble();
  int16_t AsInteger();
  int32_t AsLongint();
  double AsReal();
  int8_t AsShortInt();
  float AsSingle();
  uint16_t AsWord();

  QSize sizeHint() const override;

 signals:
  void exited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ClampToDataType();
  void UpdateText();
  QString FormatValue(double v) const;
  // In the type's range → the value itself, else 0.
  double InRangeOf(TpkzDataType t);

  double FValue = 0;
  double FMin, FMax;
  TpkzDataType FDataType = TpkzDataType::dtExtended;
  TNumericType FNumericType = ntGeneral;
  TValidate FValidate = vaMessage;
  int FDigits = 12;
  int FDecimals = 2;
  int FSignificantDigits = 0;
  bool FPendingReturn = false;
};

}  // namespace kv
