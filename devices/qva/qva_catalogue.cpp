// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_catalogue.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <stdexcept>

#include "devices/conditions/catalogue_table.h"

namespace kv::qva {

namespace detail {
extern const char kParameterTable[];
}  // namespace detail

namespace {

constexpr int kColumns = 18;

std::vector<TParameterRow> ParseParameters() {
  std::vector<TParameterRow> rows;
  // Each table line must yield 18 columns, read below by position; versions use the plain
  // notation.
  ForEachTableLine("qva_parameters.tsv", detail::kParameterTable, kColumns, TVersionNotation::Plain,
                   [&](const TTableLine& r) {
                     TParameterRow p;
                     p.Code = r.Text(0);
                     p.Group1 = r.Text(1);
                     p.Name = r.Text(2);
                     p.Description = r.Text(3);
                     p.EnumStr = r.Text(4);
                     p.Uom = r.Text(5);
                     p.Min = r.Number(6);
                     p.Max = r.Number(7);
                     p.Factory = r.Number(8);
                     p.Decimals = r.Int(9);
                     p.ParamType = r.ParamType(10);
                     p.ReadLevel = r.Int(11);
                     p.WriteLevel = r.Int(12);
                     p.Condition = r.Text(13);
                     p.ReadOnly = r.Flag(14);
                     p.Backup = r.Flag(15);
                     // Column 16 holds the row's minimum device software version, split into major
                     // and minor.
                     r.Version(16, p.Major, p.Minor);
                     p.Register = r.Int(17);
                     rows.push_back(std::move(p));
                   });
  return rows;
}

const QHash<QString, int>& CodeIndex() {
  // Built on first use from the parsed rows; a duplicate code keeps the later row's position,
  // since QHash::insert replaces.
  static const QHash<QString, int> index = [] {
    QHash<QString, int> h;
    const auto& rows = ParameterRows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) h.insert(rows[i].Code, i);
    return h;
  }();
  return index;
}

bool LessNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

// -1 for a code no row has.
int LabelOfCode(const QString& code) { return CodeIndex().value(code, -1); }

const std::vector<TParameterRow>& ParameterRows() {
  // The embedded table is parsed once, on first use, and kept for the program's life.
  static const std::vector<TParameterRow> rows = ParseParameters();
  return rows;
}

TConditionCompiler& Conditions() {
  // Created once and kept for the program's life; conditions resolve codes through the same index,
  // with -1 for an unknown code.
  static TConditionCompiler* compiler =
      new TConditionCompiler([](const QString& code) { return CodeIndex().value(code, -1); });
  return *compiler;
}

const std::vector<int>& UniqueValueRows() {
  static const std::vector<int> rows = [] {
    std::vector<int> r = {ID1a, ID2a, ID8a, ID8b, ID20a, ID21a};
    // Ranges take every enumerator between their ends, so they depend on the order of the ID
    // enumerators.
    for (int i = ID28a; i <= ID237a; ++i) r.push_back(i);
    r.push_back(ID48a);
    for (int i = ID53a; i <= ID53g; ++i) r.push_back(i);
    for (int i : {ID114a, ID113a, ID112a, ID46a}) r.push_back(i);
    for (int i = ID120; i <= ID152a; ++i) r.push_back(i);
    return r;
  }();
  return rows;
}

void AddParameters(TModbusParameterList& list) {
  TConditionCompiler& c = Conditions();
  for (const TParameterRow& r : ParameterRows()) {
    list.AddParameter({.WPXLabel = r.Code,
                       .Group1 = r.Group1,
                       .Name = r.Name,
                       .Description = r.Description,
                       .EnumStr = r.EnumStr,
                       .Uom = r.Uom,
                       .Min = r.Min,
                       .Max = r.Max,
                       .Factory = r.Factory,
                       .Decimals = r.Decimals,
                       .ParamType = r.ParamType,
                       .ReadLevel = r.ReadLevel,
                       .WriteLevel = r.WriteLevel,
                       .VisibleFunc = c.Predicate(r.Condition),
                       .VisibleFuncStr = r.Condition,
                       .ReadOnly = r.ReadOnly,
                       .Backup = r.Backup,
                       .MajorVersion = r.Major,
                       .MinorVersion = r.Minor,
                       .ModbusAddress = static_cast<uint16_t>(r.Register)});
  }
  // Marked after every row is added, because Items(label) needs the row to exist already.
  for (int label : UniqueValueRows()) list.Items(label)->FUniqueValue = true;
}

const QStringList& NoWriteSystemLabels() {
  // Handed to device descriptions as the codes of system rows they never write.
  static const QStringList codes = {QStringLiteral("ID58"), QStringLiteral("ID59"), QStringLiteral("ID61"),
                                    QStringLiteral("ID63"), QStringLiteral("ID237")};
  return codes;
}

const QStringList& SecondaryCodes() {
  static const QStringList codes = [] {
    QStringList l;
    for (const char* c : {"ID1a", "ID2a", "ID8a", "ID8b", "ID20a", "ID21a", "ID28a", "ID29a", "ID30a", "ID31a",
                          "ID32a", "ID52a", "ID54a", "ID237a", "ID48a", "ID114a", "ID113a", "ID112a", "ID46a"})
      l << QString::fromLatin1(c);
    for (char s = 'a'; s <= 'g'; ++s) l << QStringLiteral("ID53") + QLatin1Char(s);
    // The alarm timestamps by number, including numbers that no row has (ID147): the
    // export page filters codes, not rows.
    for (int n = 120; n <= 150; ++n) {
      // 142 to 145 are skipped; every other number from 120 to 150 adds both forms, e.g. "ID120"
      // and "ID120a".
      if (n > 141 && n < 146) continue;
      l << QStringLiteral("ID%1").arg(n) << QStringLiteral("ID%1a").arg(n);
    }
    // Sorted with the same case-insensitive order IsSecondaryCode searches with; any other order
    // would make its binary search miss codes.
    std::sort(l.begin(), l.end(), LessNoCase);
    return l;
  }();
  return codes;
}

bool IsSecondaryCode(const QString& code) {
  const QStringList& l = SecondaryCodes();
  // lower_bound finds the first code not less than `code`; a case-insensitive match there means
  // membership, e.g. "id120A" matches "ID120a".
  auto it = std::lower_bound(l.begin(), l.end(), code, LessNoCase);
  return it != l.end() && it->compare(code, Qt::CaseInsensitive) == 0;
}

}  // namespace kv::qva
