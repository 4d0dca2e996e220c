// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

#include "devices/qva/qva_properties.h"

// The exchange file of the mobile app: the settings of one QVA as a JSON object,
// extension "kelvantomobile". Failures come back as messages, never as exceptions.
namespace kv::qva {

// The software version of the connected QVA; without one the file carries the newest
// version this program supports.
struct TFirmwareVersion {
  int Major = 0;
  int Minor = 0;
};

struct TExchangeExportInfo {
  QString Title;                             // file name without folder, with extension
  std::optional<TFirmwareVersion> Connected;  // empty when no QVA is connected
  QDate Created;                             // today when invalid
};

// True for the rows that the file carries: settings with an exchange text and a plain
// number as code (no commands, no read-outs, no second rows; the name always).
bool IsExchangeRow(const TQVAProperties& qva, int label);

// The file's text: UTF-8 without byte-order mark, indented by four blanks.
QByteArray BuildExchangeText(const TQVAProperties& qva, const TExchangeExportInfo& info);
// Writes the file (replacing it at once); false with a message in `error` when it fails.
bool ExportToKelvantoMobile(const QString& fileName, const TQVAProperties& qva,
                            const std::optional<TFirmwareVersion>& connected, QString* error);

struct TExchangeImportResult {
  enum TStatus {
    eirImported,  // the parameters were applied
    eirNotJson,   // the text is no JSON: nothing applied, nothing to show
    eirError      // nothing applied; Message says why
  };
  TStatus Status = eirNotJson;
  QString Message;
  bool Ok() const { return Status == eirImported; }
};

// Applies the file's parameters to the description (never to the device). A byte-order mark
// selects the text's encoding; without one the text is UTF-8 when it is valid UTF-8 and
// single-byte (ISO 8859-1) otherwise.
TExchangeImportResult ImportExchangeText(const QByteArray& bytes, TQVAProperties& qva);
TExchangeImportResult ImportFromKelvantoMobile(const QString& fileName, TQVAProperties& qva);

// Decodes the file's bytes as described above (exposed for the tests).
QString DecodeExchangeBytes(const QByteArray& bytes);

}  // namespace kv::qva
