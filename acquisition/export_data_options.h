// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QChar>
#include <QString>

#include <cstdint>
#include <string>

#include "base/ini_file.h"

namespace kv {

class TDataAcquisitionDeviceList;

enum TAcqExportTimeFormat { etfDefault, etfSample, etfSeconds, etfCustom };
enum TAcqExportColDelimiter { ecdSemicolon, ecdComma, ecdTab, ecdSpace, ecdCustom };
enum TAcqExportRange { erAll, erCustom };

// The options of the text export, kept in section "ExportDataOptions" of the
// application's settings file.
class TExportDataOptions {
 public:
  TExportDataOptions();

  TAcqExportTimeFormat TimeFormat = etfDefault;
  TAcqExportColDelimiter ColDelimiter = ecdSemicolon;
  TAcqExportRange Range = erAll;
  QString CustomFormat = QStringLiteral("yyyy/mm/dd hh:nn:ss");
  QChar CustomDelim;
  double FromDateTime = 0;  // days since 1899-12-30
  double ToDateTime = 0;
  int32_t NumSamples = 1;

  void WriteToIni(TIniFile& ini) const;
  void ReadFromIni(const TIniFile& ini);
  QChar Delimiter() const;
  // The time column of one row; etfSample counts up on every call.
  QString DateTimeValue(double t);
  void InitSamples() { NumSamples = 1; }
};

// The user's list separator: ";" where the decimal separator is ",", else ",".
QChar SystemListSeparator();
// A date-time formatted with a pattern of the program's format language ("yyyy/mm/dd
// hh:nn:ss": y year, m month (minutes after h), d day, ddd/dddd day names, mmm/mmmm
// month names, h hour, n minute, s second, z milliseconds, am/pm, "..." or '...' literal).
QString FormatDateTimePattern(const QString& pattern, double days);

// True for a sample time that names a real date-time (years 1 to 9999); NaN, infinite
// or absurd times from a damaged sample file are not exported.
bool IsExportableTime(double days);
// The span of the recording's exportable sample times over all devices; false when it
// has none.
bool RecordingSpan(const TDataAcquisitionDeviceList& list, double& from, double& to);

// Writes the curves of a recording as delimited text: a header with the curve titles
// and units, then one line per row from the first row at or after FromDateTime to the
// first row at or after ToDateTime (or the last row, when no row is at or after it),
// lines ending in CR LF. A field that holds the delimiter, a double quote or a line
// break is written in double quotes with its quotes doubled. Rows whose time is not
// exportable are left out and counted in `skippedRows`. False with `error` ("No data
// to export found.", "Specified time range does not contain any data." or the file
// system's message). The values use the user's decimal separator: the file is for
// spreadsheets on this computer.
bool ExportDataToText(const TDataAcquisitionDeviceList& list, TExportDataOptions& options, const QString& fileName,
                      QString* error = nullptr, size_t* skippedRows = nullptr);

}  // namespace kv
