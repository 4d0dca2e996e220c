// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/rdc210/rdc210_catalogue.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <stdexcept>

#include "devices/conditions/catalogue_table.h"
#include "model/process_state.h"

namespace kv::rdc210 {

namespace detail {
extern const char kParameterTable[];
extern const char kIOTable[];
}  // namespace detail

namespace {

// Each table line of 24 columns becomes one row with fixed column positions; an empty number or
// integer column becomes 0.
std::vector<TParameterRow> ParseParameters() {
  std::vector<TParameterRow> rows;
  ForEachTableLine("rdc210_parameters.tsv", detail::kParameterTable, 24, TVersionNotation::Hundredths,
                   [&](const TTableLine& r) {
    TParameterRow p;
    p.Code = r.Text(0);
    p.Group1 = r.Text(1);
    p.Group2 = r.Text(2);
    p.Name = r.Text(3);
    p.Description = r.Text(4);
    p.EnumStr = r.Text(5);
    p.Uom = r.Text(6);
    p.Min = r.NumberOr(7, 0);
    p.Max = r.NumberOr(8, 0);
    p.Factory = r.NumberOr(9, 0);
    p.Decimals = r.IntOr(10, 0);
    p.ParamType = r.ParamType(11);
    p.Lockable = r.Flag(12);
    p.ReadLevel = r.IntOr(13, 0);
    p.WriteLevel = r.IntOr(14, 0);
    p.Condition = r.Text(15);
    p.ReadOnly = r.Flag(16);
    p.Backup = r.Flag(17);
    // Columns 18 and 19 give the from and until versions of the row; columns 22 and 23 give the
    // same pair for AltAddr.
    r.Version(18, p.Major, p.Minor);
    r.Version(19, p.MajorUntil, p.MinorUntil);
    p.Register = r.IntOr(20, 0);
    p.AltAddr = r.IntOr(21, 0);
    r.Version(22, p.AltMajor, p.AltMinor);
    r.Version(23, p.AltMajorUntil, p.AltMinorUntil);
    rows.push_back(std::move(p));
  });
  return rows;
}

std::vector<TIORow> ParseIO() {
  // The first column's kind text selects the TIOTable bucket; an unknown text is reported through
  // TableError with the table name and line.
  static const QHash<QString, TIOTable> kinds = {{QStringLiteral("DI"), iotDigitalIn},
                                                 {QStringLiteral("DO"), iotDigitalOut},
                                                 {QStringLiteral("AI"), iotAnalogIn},
                                                 {QStringLiteral("AIL"), iotAnalogInLegacy},
                                                 {QStringLiteral("AO"), iotAnalogOut}};
  std::vector<TIORow> rows;
  ForEachTableLine("rdc210_io.tsv", detail::kIOTable, 17, TVersionNotation::Hundredths, [&](const TTableLine& r) {
    TIORow io;
    auto k = kinds.constFind(r.Text(0));
    if (k == kinds.constEnd()) TableError(r.Table, r.Line, QStringLiteral("unknown kind '%1'").arg(r.Text(0)));
    io.Table = k.value();
    io.Label = r.Text(1);
    io.Description = r.Text(2);
    io.Name = r.Text(3);
    io.Condition = r.Text(4);
    io.Polarity = r.Text(5);
    io.OutputType = r.Text(6);
    io.Decimals = r.IntOr(7, 0);
    io.Uom = r.Text(8);
    io.IOType = r.Text(9);
    io.DefaultType = r.Text(10);
    io.Min = r.NumberOr(11, 0);
    io.Max = r.NumberOr(12, 0);
    io.Register = r.IntOr(13, 0);
    r.Version(14, io.Major, io.Minor);
    r.Version(15, io.MajorUntil, io.MinorUntil);
    io.ParamValFrom = r.Text(16);
    rows.push_back(std::move(io));
  });
  return rows;
}

const std::vector<TIORow>& AllIORows() {
  // Parsed once, on first use, as a function-local static.
  static const std::vector<TIORow> rows = ParseIO();
  return rows;
}

// Maps each parameter code to its row position, which LabelOfCode returns as the label. For a
// repeated code, QHash::insert keeps the last position.
const QHash<QString, int>& CodeIndex() {
  static const QHash<QString, int> index = [] {
    QHash<QString, int> h;
    const auto& rows = ParameterRows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) h.insert(rows[i].Code, i);
    return h;
  }();
  return index;
}

// Mode values 3 and 4 are CCR and WDX, which use the R2D and T1E rows.
bool ModeUsesTrimFeed(int m) { return m == 3 || m == 4; }

// Liquid line valve for a control mode value a.
int RuleL(const TModbusItemList* l, int a) {
  // With T26 = 1, only mode 2 selects R2B and everything else R2A, so R2C is never chosen. Without
  // it, mode 2 selects R2B, and otherwise a T1A of 5 selects R2C.
  if (l->IntVal(T26) == 1) return a == 2 ? R2B : R2A;
  if (a == 2) return R2B;
  return l->IntVal(T1A) == 5 ? R2C : R2A;
}

// Thermostat mode row from 1.70 on.
int RuleM(const TModbusItemList* l) {
  // Pressure control picks T1C (by pressure) or T1D. Otherwise R01 = 2 selects T1B, else T1A; this
  // reads R01 even when R1A is the mode row.
  if (l->IntVal(T26) == 1) return l->IntVal(R04) == 1 ? T1C : T1D;
  return l->IntVal(R01) == 2 ? T1B : T1A;
}

void AddIOTable(TModBusIOList& list, TIOTable table, TModbusItemList* params) {
  TConditionCompiler& c = Conditions();
  for (const TIORow& r : IORows(table)) {
    // One description for every kind: each Add takes what its kind has (digital
    // functions no unit or range, analog outputs no range).
    TItemDescription d{.WPXLabel = r.Label,
                       .Name = r.Name,
                       .Description = r.Description,
                       .Uom = r.Uom,
                       .Min = r.Min,
                       .Max = r.Max,
                       .Decimals = r.Decimals,
                       .VisibleFunc = c.Predicate(r.Condition),
                       .VisibleFuncStr = r.Condition,
                       .ReadOnly = true,
                       .MajorVersion = r.Major,
                       .MinorVersion = r.Minor,
                       .MajorVersionUntil = r.MajorUntil,
                       .MinorVersionUntil = r.MinorUntil,
                       .ModbusAddress = static_cast<uint16_t>(r.Register),
                       .OutputType = r.OutputType,
                       .Polarity = r.Polarity,
                       .IOType = r.IOType,
                       .DefaultType = r.DefaultType};
    switch (table) {
      case iotDigitalIn: list.AddDI(d); break;
      case iotDigitalOut: list.AddDO(d); break;
      case iotAnalogIn:
      case iotAnalogInLegacy: {
        // Analog items always get pin "0".
        d.Pin = QStringLiteral("0");
        if (!r.ParamValFrom.isEmpty()) {
          // ParamValFrom names another parameter by code. An unknown code throws std::logic_error
          // while the list is built; a known one becomes a lookup of that row in whatever list is
          // passed later, set only when params is non-null.
          const int idx = CodeIndex().value(r.ParamValFrom, -1);
          if (idx < 0) throw std::logic_error("unknown range row " + r.ParamValFrom.toStdString());
          if (params) d.ParamValFunc = [idx](TModbusItemList* p) -> TModbusItem* { return p ? p->Items(idx) : nullptr; };
        }
        list.AddAI(d, params);
        break;
      }
      case iotAnalogOut:
        d.Pin = QStringLiteral("0");
        list.AddAO(d);
        break;
    }
  }
}

}  // namespace

// Returns -1 for a code that has no row.
int LabelOfCode(const QString& code) { return CodeIndex().value(code, -1); }

const std::vector<TParameterRow>& ParameterRows() {
  static const std::vector<TParameterRow> rows = ParseParameters();
  return rows;
}

const std::vector<TIORow>& IORows(TIOTable table) {
  // Splits the rows once into five buckets indexed by Table, so every row's Table must be below 5.
  static const std::array<std::vector<TIORow>, 5> byTable = [] {
    std::array<std::vector<TIORow>, 5> a;
    for (const TIORow& r : AllIORows()) a[r.Table].push_back(r);
    return a;
  }();
  return byTable[table];
}

TConditionCompiler& Conditions() {
  // Created once and never deleted, so it lives for the whole program. Condition strings reach
  // rows through their codes and reach the four selectors through the names registered here.
  static TConditionCompiler* compiler = [] {
    auto* c = new TConditionCompiler([](const QString& code) { return CodeIndex().value(code, -1); });
    c->AddSelector(QStringLiteral("SR1"), SelectSR1);
    c->AddSelector(QStringLiteral("SR2"), SelectSR2);
    c->AddSelector(QStringLiteral("ST1"), SelectST1);
    c->AddSelector(QStringLiteral("SD3"), SelectSD3);
    return c;
  }();
  return *compiler;
}

int SelectSR1(const TModbusItemList* l) { return l->IntVal(R1B) != 0 ? R1A : R01; }

// Major 1 up to 1.20 uses R02. From 1.21 to 1.69, R01 = 2 selects R2B; otherwise a T1A of 5
// selects R2C, else R2A. Versions 1.70 and 1.71 apply RuleL to R01. Any later version, or a major
// other than 1, reads the SR1 mode: 3 or 4 selects R2D, else RuleL decides.
int SelectSR2(const TModbusItemList* l) {
  const TDeviceVersion v = l->Version();
  const int major = v.Major, minor = v.Minor;
  if (major == 1 && minor <= 20) return R02;
  if (major == 1 && minor < 70) {
    if (l->IntVal(R01) == 2) return R2B;
    return l->IntVal(T1A) == 5 ? R2C : R2A;
  }
  if (major == 1 && (minor == 70 || minor == 71)) return RuleL(l, l->IntVal(R01));
  const int m = l->IntVal(SelectSR1(l));
  return ModeUsesTrimFeed(m) ? R2D : RuleL(l, m);
}

// The same version bands: T01 up to 1.20; then T1B or T1A by R01; then RuleM; afterwards CCR and
// WDX use T1E.
int SelectST1(const TModbusItemList* l) {
  const TDeviceVersion v = l->Version();
  const int major = v.Major, minor = v.Minor;
  if (major == 1 && minor <= 20) return T01;
  if (major == 1 && minor < 70) return l->IntVal(R01) == 2 ? T1B : T1A;
  if (major == 1 && (minor == 70 || minor == 71)) return RuleM(l);
  return ModeUsesTrimFeed(l->IntVal(SelectSR1(l))) ? T1E : RuleM(l);
}

int SelectSD3(const TModbusItemList* l) {
  const TDeviceVersion v = l->Version();
  const int major = v.Major, minor = v.Minor;
  if (major == 1 && minor < 70) {
    // Before 1.70 a thermostat value of 3 selects D3C up to 1.50 and D03 after it; from 1.70 on,
    // T26 alone decides.
    if (l->IntVal(SelectST1(l)) == 3) return minor <= 50 ? D3C : D03;
    return D3A;
  }
  return l->IntVal(T26) == 1 ? D03 : D3A;
}

// Returns null for a null list.
TModbusItem* GasRangeParam(TModbusItemList* params) { return params ? params->Items(P25) : nullptr; }

void AddParameters(TModbusParameterList& list) {
  TConditionCompiler& c = Conditions();
  // Adds one parameter per row in table order, the same order CodeIndex numbers, so a code's
  // position is its label.
  for (const TParameterRow& r : ParameterRows()) {
    list.AddParameter({.WPXLabel = r.Code,
                       .Group1 = r.Group1,
                       .Group2 = r.Group2,
                       .Name = r.Name,
                       .Description = r.Description,
                       .EnumStr = r.EnumStr,
                       .Uom = r.Uom,
                       .Min = r.Min,
                       .Max = r.Max,
                       .Factory = r.Factory,
                       .Decimals = r.Decimals,
                       .ParamType = r.ParamType,
                       .Lockable = r.Lockable,
                       .ReadLevel = r.ReadLevel,
                       .WriteLevel = r.WriteLevel,
                       .VisibleFunc = c.Predicate(r.Condition),
                       .VisibleFuncStr = r.Condition,
                       .ReadOnly = r.ReadOnly,
                       .Backup = r.Backup,
                       .MajorVersion = r.Major,
                       .MinorVersion = r.Minor,
                       .MajorVersionUntil = r.MajorUntil,
                       .MinorVersionUntil = r.MinorUntil,
                       .ModbusAddress = static_cast<uint16_t>(r.Register),
                       .AltAddr = static_cast<uint16_t>(r.AltAddr),
                       .AltMajorVersion = r.AltMajor,
                       .AltMinorVersion = r.AltMinor,
                       .AltMajorVersionUntil = r.AltMajorUntil,
                       .AltMinorVersionUntil = r.AltMinorUntil});
  }
  // Main switch and its state belong to one device; comparing settings skips them.
  list.Items(M01)->FUniqueValue = true;
  list.Items(M02)->FUniqueValue = true;
}

// The digital and output tables have no range rows, so they get no parameter list.
void AddDigitalInputs(TModBusIOList& list) { AddIOTable(list, iotDigitalIn, nullptr); }
void AddDigitalOutputs(TModBusIOList& list) { AddIOTable(list, iotDigitalOut, nullptr); }
void AddAnalogInputs(TModBusIOList& list, TModbusItemList* params) { AddIOTable(list, iotAnalogIn, params); }
void AddAnalogInputsLegacy(TModBusIOList& list, TModbusItemList* params) {
  AddIOTable(list, iotAnalogInLegacy, params);
}
void AddAnalogOutputs(TModBusIOList& list) { AddIOTable(list, iotAnalogOut, nullptr); }

// Relies on L01..L2B being consecutive labels; it must list the same set that IsRDC260OnlyRow
// tests.
std::vector<int> RDC260OnlyRows() {
  std::vector<int> rows;
  for (int i = L01; i <= L2B; ++i) rows.push_back(i);
  for (int i : {R2D, A92, A93, A95, A96}) rows.push_back(i);
  return rows;
}

// The same set as RDC260OnlyRows, tested without building a vector.
bool IsRDC260OnlyRow(int label) {
  return (label >= L01 && label <= L2B) || label == R2D || label == A92 || label == A93 || label == A95 ||
         label == A96;
}

}  // namespace kv::rdc210
