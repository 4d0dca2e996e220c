// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/qva/qva_exchange_file.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "model/translate_qt.h"

namespace kv::qva {

namespace {

// Larger files are no exchange files; reading them would only cost memory.
constexpr size_t kMaxFileBytes = 16u * 1024u * 1024u;
// The file is an object of plain members and one object of parameters: two levels, and
// a few hundred values. Deeper or far larger texts are refused before they are parsed,
// since every nested array or object costs a node of its own (16 MiB of "[" would take
// more than a gigabyte).
constexpr int kMaxNesting = 16;
constexpr size_t kMaxValues = 65536;

// True when the JSON text stays within the nesting and size an exchange file can have.
// A cheap scan over the bytes: strings are skipped, brackets and separators counted.
bool WithinExchangeLimits(std::string_view text) {
  int depth = 0;
  size_t values = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > kMaxNesting) return false;
        if (++values > kMaxValues) return false;
        break;
      case ']':
      case '}': --depth; break;
      case ',':
        if (++values > kMaxValues) return false;
        break;
      default: break;
    }
  }
  return true;
}

// The member key of a row: its code without the leading "ID".
QString MemberKey(const TModbusItem* it) { return it->FWPXLabel.mid(2); }

bool IsWholeNumber(const QString& s) {
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsActionRow(int label) { return std::find(kActionRows.begin(), kActionRows.end(), label) != kActionRows.end(); }

// A row that can travel in the file at all, whatever its current text.
bool IsExchangeCandidate(const TQVAProperties& qva, int label) {
  return !IsActionRow(label) && IsWholeNumber(MemberKey(qva.MBItem(label)));
}

// A member's value as text: strings as they stand, numbers and truth values as written;
// objects and arrays carry no text.
QString MemberText(const nlohmann::json& v) {
  if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
  if (v.is_number() || v.is_boolean()) return QString::fromStdString(v.dump());
  return QString();
}

// An integer member as a number that keeps its order against small versions.
std::optional<int64_t> IntegerMember(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const uint64_t u = it->get<uint64_t>();
    return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(u);
  }
  return it->get<int64_t>();
}

TExchangeImportResult Error(const QString& message) {
  TExchangeImportResult r;
  r.Status = TExchangeImportResult::eirError;
  r.Message = message;
  return r;
}

}  // namespace

bool IsExchangeRow(const TQVAProperties& qva, int label) {
  if (!IsExchangeCandidate(qva, label)) return false;
  if (label == ID53) return true;
  return !qva.GetParamAsJsonStr(qva.MBItem(label)->FWPXLabel).trimmed().isEmpty();
}

QByteArray BuildExchangeText(const TQVAProperties& qva, const TExchangeExportInfo& info) {
  const TModbusParameterList& params = *qva.Params();
  const TFirmwareVersion version =
      info.Connected.value_or(TFirmwareVersion{kNewestSupportedMajor, kNewestSupportedMinor});
  const QDate created = info.Created.isValid() ? info.Created : QDate::currentDate();
  const TModbusParameter* model = params.Params(ID253);

  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["title"] = info.Title.toStdString();
  o["filename"] = info.Title.toStdString();
  o["firmwareVersionMajor"] = version.Major;
  o["firmwareVersionMinor"] = version.Minor;
  o["createdDate"] = QLocale::system().toString(created, QLocale::ShortFormat).toStdString();
  o["content"] = "";
  o["operationMode"] = params.IntVal(ID226);
  o["typeID"] = params.IntVal(ID253);
  o["typeName"] = model->EnumStr().toStdString();
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  for (int label = 0; label < params.Count(); ++label) {
    if (!IsExchangeRow(qva, label)) continue;
    const TModbusItem* it = params.Items(label);
    p[MemberKey(it).toStdString()] = qva.GetParamAsJsonStr(it->FWPXLabel).toStdString();
  }
  o["parameters"] = std::move(p);
  const std::string text = o.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return QByteArray::fromStdString(text);
}

bool ExportToKelvantoMobile(const QString& fileName, const TQVAProperties& qva,
                            const std::optional<TFirmwareVersion>& connected, QString* error) {
  TExchangeExportInfo info;
  info.Title = QFileInfo(fileName).fileName();
  info.Connected = connected;
  const QByteArray text = BuildExchangeText(qva, info);
  std::string why;
  if (WriteFileAtomically(fileName.toStdString(), std::string_view(text.constData(), size_t(text.size())), &why))
    return true;
  if (error)
    *error = TrQ("Could not write the file %1: %2").arg(fileName, QString::fromStdString(why));
  return false;
}

QString DecodeExchangeBytes(const QByteArray& bytes) {
  if (std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*bom);
    return decoder.decode(bytes);
  }
  QStringDecoder utf8(QStringConverter::Utf8);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

TExchangeImportResult ImportExchangeText(const QByteArray& bytes, TQVAProperties& qva) {
  // The file's own order does not matter here; the plain object type looks members up
  // without scanning, so a file with many members cannot stall the import.
  const std::string text = DecodeExchangeBytes(bytes).toStdString();
  if (!WithinExchangeLimits(text))
    return Error(TrQ("The file is nested too deeply or holds too many values to be settings."));
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text, nullptr, false);
  } catch (const std::exception&) {
    root = nlohmann::json(nlohmann::json::value_t::discarded);
  }
  if (root.is_discarded()) return TExchangeImportResult{};

  if (!root.is_object()) return Error(TrQ("The file is no settings object."));
  const std::optional<int64_t> major = IntegerMember(root, "firmwareVersionMajor");
  if (!major) return Error(TrQ("The member \"firmwareVersionMajor\" is missing or no integer."));
  const std::optional<int64_t> minor = IntegerMember(root, "firmwareVersionMinor");
  if (!minor) return Error(TrQ("The member \"firmwareVersionMinor\" is missing or no integer."));
  if (*major > kNewestSupportedMajor || (*major == kNewestSupportedMajor && *minor > kNewestSupportedMinor))
    return Error(TrQ("Imported settings are not supported by current version of Kelvanto. "
                     "Please check for a newer version of Kelvanto."));
  auto parameters = root.find("parameters");
  if (parameters == root.end() || !parameters->is_object())
    return Error(TrQ("No valid parameters found in imported file."));

  // Only the rows the file can carry take a member; a member that is absent or null
  // leaves its row as it is (so a file without "53" keeps the name and one without
  // "114" keeps the IP address).
  for (int label = 0; label < qva.Params()->Count(); ++label) {
    if (!IsExchangeCandidate(qva, label)) continue;
    const TModbusItem* it = qva.MBItem(label);
    auto member = parameters->find(MemberKey(it).toStdString());
    if (member == parameters->end() || member->is_null()) continue;
    qva.SetParamFromJsonStr(it->FWPXLabel, MemberText(*member));
  }
  TExchangeImportResult r;
  r.Status = TExchangeImportResult::eirImported;
  return r;
}

TExchangeImportResult ImportFromKelvantoMobile(const QString& fileName, TQVAProperties& qva) {
  std::string bytes, why;
  if (!ReadWholeFile(fileName.toStdString(), bytes, &why, kMaxFileBytes))
    return Error(TrQ("Could not read the file %1: %2").arg(fileName, QString::fromStdString(why)));
  return ImportExchangeText(QByteArray::fromStdString(bytes), qva);
}

}  // namespace kv::qva
