// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/workspace/additional_params_file.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <string>

#include "base/ini_file.h"

namespace kv {
namespace {
// This caps the NumParams count read from a file.
constexpr int kMaxParams = 10000;
// For example, Key("Name", 3) gives "Name_3".
std::string Key(const char* k, int i) { return std::string(k) + "_" + std::to_string(i); }
}  // namespace

QString AdditionalParamsFileName(const QString& folder, const QString& familyName) {
  QString dir = folder;
  // A slash is added only to a non-empty folder, so an empty folder gives a bare relative name
  // such as "QVA.addparams".
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir + familyName + QStringLiteral(".addparams");
}

std::vector<TAdditionalParamRow> ReadAdditionalParams(const QString& fileName) {
  std::vector<TAdditionalParamRow> rows;
  if (!QFile::exists(fileName)) return rows;
  TIniFile ini(fileName.toStdString());
  // A missing count reads as 0, and any count is held to 0–10000.
  const int n = std::clamp(ini.ReadInteger("General", "NumParams", 0), 0, kMaxParams);
  auto s = [&](const char* k, int i) { return QString::fromStdString(ini.ReadString("Parameters", Key(k, i), "")); };
  for (int i = 0; i < n; ++i) {
    TAdditionalParamRow r;
    r.Name = s("Name", i);
    // A slot with a blank name is skipped, so fewer rows can come back than NumParams says.
    if (r.Name.trimmed().isEmpty()) continue;
    r.Type = s("Type", i);
    r.Description = s("Description", i);
    r.MinValue = s("MinValue", i);
    r.MaxValue = s("MaxValue", i);
    r.FactoryValue = s("FactoryValue", i);
    r.Unit = s("Unit", i);
    // Absent keys give Decimals 0 and ModbusAddress 1000. Unlike the clipboard path, the values
    // read here are not clamped.
    r.Decimals = ini.ReadInteger("Parameters", Key("Decimals", i), 0);
    r.Enumerations = s("Enumerations", i);
    r.ModbusAddress = ini.ReadInteger("Parameters", Key("ModbusAddress", i), 1000);
    rows.push_back(r);
  }
  return rows;
}

bool WriteAdditionalParams(const QString& fileName, const std::vector<TAdditionalParamRow>& rows, QString* error) {
  // The folder is created first, in case it does not exist yet.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  TIniFile ini(fileName.toStdString());
  ini.Clear();  // written anew: no key of a removed row survives
  // n counts only the rows written, so keys stay consecutive. For example, rows A, blank, B are
  // written as _0 and _1 with NumParams 2.
  int n = 0;
  for (const auto& r : rows) {
    if (r.Name.trimmed().isEmpty()) continue;
    auto w = [&](const char* k, const QString& v) { ini.WriteString("Parameters", Key(k, n), v.toStdString()); };
    w("Name", r.Name);
    w("Type", r.Type);
    w("Description", r.Description);
    w("MinValue", r.MinValue);
    w("MaxValue", r.MaxValue);
    w("FactoryValue", r.FactoryValue);
    w("Unit", r.Unit);
    ini.WriteInteger("Parameters", Key("Decimals", n), r.Decimals);
    w("Enumerations", r.Enumerations);
    ini.WriteInteger("Parameters", Key("ModbusAddress", n), r.ModbusAddress);
    ++n;
  }
  ini.WriteInteger("General", "NumParams", n);
  std::string err;
  // Nothing reaches the disk until UpdateFile runs.
  if (!ini.UpdateFile(&err)) {
    if (error) *error = QString::fromStdString(err);
    return false;
  }
  return true;
}

std::vector<TAdditionalParamRow> AdditionalParamsFromClipboardText(const QString& text) {
  std::vector<TAdditionalParamRow> rows;
  // CRLF becomes LF so that lines split the same way with either line ending.
  const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    const QStringList c = line.split(QLatin1Char('\t'));
    // A missing cell reads as an empty string.
    auto at = [&](int i) { return i < c.size() ? c[i].trimmed() : QString(); };
    // A heading row is recognised by its first cell, ignoring case.
    if (at(0).compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) continue;
    TAdditionalParamRow r;
    r.Name = at(0);
    // An empty Type keeps the default "Plot".
    if (!at(1).isEmpty()) r.Type = at(1);
    r.Description = at(2);
    r.MinValue = at(3);
    r.MaxValue = at(4);
    r.FactoryValue = at(5);
    r.Unit = at(6);
    bool ok = false;
    const int dec = at(7).toInt(&ok);
    // Decimals are held to 0–15 and the address to 0–65535; a non-numeric cell gives 0 and 1000.
    // Unlike file reading, rows with a blank name are kept here.
    r.Decimals = ok ? std::clamp(dec, 0, 15) : 0;
    r.Enumerations = at(8);
    const int addr = at(9).toInt(&ok);
    r.ModbusAddress = ok ? std::clamp(addr, 0, 65535) : 1000;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace kv
