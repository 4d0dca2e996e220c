// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "devices/qva/qva_exchange_file.h"
#include "devices/qva/qva_values.h"
#include "tests/support/test_support.h"

using namespace kv;
namespace q = kv::qva;

namespace {

// Params refers into the object that D owns. It is declared after D so that D is built first, and
// it stays valid only as long as D lives.
struct TQva {
  std::unique_ptr<TQVAProperties> D = TQVAProperties::New();
  TModbusParameterList& Params = *D->Params();
};

// The full message expected when a file's firmware version is refused; it is compared whole.
const char kNotSupported[] =
    "Imported settings are not supported by current version of Kelvanto. Please check for a newer version of "
    "Kelvanto.";

// Builds a file text with the two version members and splices the parameters value in unchecked,
// so tests can pass non-objects or broken JSON. File(15, 0, "{}") gives {"firmwareVersionMajor":
// 15, "firmwareVersionMinor": 0, "parameters": {}}.
QByteArray File(int major, int minor, const QByteArray& parameters) {
  return "{\"firmwareVersionMajor\": " + QByteArray::number(major) + ", \"firmwareVersionMinor\": " +
         QByteArray::number(minor) + ", \"parameters\": " + parameters + "}";
}

// The top-level keys in file order (QJsonObject sorts, so read them from the text).
QStringList TopKeys(const QByteArray& text) {
  // Depth counts braces only. A quoted string counts as a key when it sits at depth 1 and a colon
  // follows its closing quote directly. This suits texts whose strings hold no escaped quotes.
  QStringList keys;
  int depth = 0;
  for (int i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') ++depth;
    else if (c == '}') --depth;
    else if (c == '"') {
      const int end = text.indexOf('"', i + 1);
      if (depth == 1 && text.indexOf(':', end) == end + 1) keys << QString::fromUtf8(text.mid(i + 1, end - i - 1));
      // Jumping to the closing quote keeps braces inside strings from changing the depth.
      i = end;
    }
  }
  return keys;
}

}  // namespace

TEST(QvaExchangeFile, ExportLayoutMembersAndRows) {
  TQva d;
  // ID226 and ID253 reappear in the file as operationMode 3 and typeID 2.
  d.D->SetQVAName("TANK 3");
  d.D->SetIPAddress(0x0A010203);
  d.Params.SetIntVal(q::ID226, 3);
  d.Params.SetIntVal(q::ID253, 2);
  q::TExchangeExportInfo info;
  info.Title = "tank.kelvantomobile";
  info.Created = QDate(2024, 3, 5);
  const QByteArray text = q::BuildExchangeText(*d.D, info);

  // No UTF-8 byte-order mark at the start, four-space indentation, and the top-level keys in a
  // fixed order.
  EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(text.startsWith("{\n    \"title\": \"tank.kelvantomobile\",\n")) << text.left(60).toStdString();
  EXPECT_TRUE(text.contains("\n    \"parameters\": {\n        \"1\": \"0\",\n"));
  EXPECT_EQ(TopKeys(text), QStringList({"title", "filename", "firmwareVersionMajor", "firmwareVersionMinor",
                                        "createdDate", "content", "operationMode", "typeID", "typeName",
                                        "parameters"}));
  const QJsonObject o = QJsonDocument::fromJson(text).object();
  EXPECT_EQ(o["filename"].toString(), "tank.kelvantomobile");
  // With no connected version, the export writes 15.21. isDouble checks that the version is a JSON
  // number, not a string.
  EXPECT_EQ(o["firmwareVersionMajor"].toInt(-1), 15);  // not connected
  EXPECT_EQ(o["firmwareVersionMinor"].toInt(-1), 21);
  EXPECT_TRUE(o["firmwareVersionMajor"].isDouble());
  // createdDate follows the system locale's short date format, so the expected text depends on the
  // machine running the test.
  EXPECT_EQ(o["createdDate"].toString(), QLocale::system().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
  EXPECT_EQ(o["content"].toString("x"), "");
  EXPECT_EQ(o["operationMode"].toInt(-1), 3);
  EXPECT_EQ(o["typeID"].toInt(-1), 2);
  EXPECT_EQ(o["typeName"].toString(), "QVA L");

  const QJsonObject p = o["parameters"].toObject();
  EXPECT_EQ(p["53"].toString(), "TANK 3");
  // The IP address is written as eight upper-case hex digits: 0x0A010203 becomes "0A010203".
  EXPECT_EQ(p["114"].toString(), "0A010203");
  EXPECT_EQ(p["112"].toString(), "FFFFFF00");
  EXPECT_EQ(p["58"].toString(), "1");
  for (const char* absent : {"53a", "53g", "114a", "1a", "8b", "48", "48a", "42", "120", "229", "51", "231", "26",
                             "236", "9", "17", "254"})
    EXPECT_FALSE(p.contains(absent)) << absent;
  // Every parameter value, numbers included, is written as a JSON string.
  for (const QString& key : p.keys()) EXPECT_TRUE(p[key].isString()) << key.toStdString();
  // Every writable numbered row except the seven commands: 84 writable rows less the
  // 24 lettered ones (name and IP second rows, read-out twins) and the commands.
  EXPECT_EQ(p.size(), 84 - 24 - 7);
  // Members follow the label order.
  EXPECT_LT(text.indexOf("\"203\""), text.indexOf("\"2\""));
  // Members come in label order, not numeric order, so "203" comes before "2" and "58" before
  // "116".
  EXPECT_LT(text.indexOf("\"58\""), text.indexOf("\"116\""));

  // A connected version replaces the default 15.21 in both version members.
  info.Connected = q::TFirmwareVersion{14, 3};
  const QJsonObject c = QJsonDocument::fromJson(q::BuildExchangeText(*d.D, info)).object();
  EXPECT_EQ(c["firmwareVersionMajor"].toInt(), 14);
  EXPECT_EQ(c["firmwareVersionMinor"].toInt(), 3);

  // An empty name still travels.
  d.D->SetQVAName("");
  // The name member stays present with an empty string rather than being dropped.
  EXPECT_EQ(QJsonDocument::fromJson(q::BuildExchangeText(*d.D, info)).object()["parameters"].toObject()["53"],
            QJsonValue(""));
}

TEST(QvaExchangeFile, ExportThenImportRestoresEveryExportedRow) {
  kv::test::TTempDir dir;
  const QString path = dir.File("one.kelvantomobile");
  TQva a;
  // Give every exported row a value other than its factory value that it can hold.
  for (int l = 0; l < a.Params.Count(); ++l) {
    // Only rows the exchange file carries are set and later compared.
    if (!q::IsExchangeRow(*a.D, l)) continue;
    TModbusItem* it = a.Params.Items(l);
    // Picks the bound on the far side of the factory value. ID161, with factory 30 and range 5 to
    // 600, gets 600.
    a.Params.SetIntVal(l, it->FMax > it->FFactory ? int(it->FMax) : int(it->FMin));
  }
  a.D->SetQVAName(QString::fromUtf8("Kühlraum 7"));
  a.D->SetIPAddress(0x0A010203);
  // All ones and all zeros test both ends of the 32-bit hex text.
  a.D->SetGateway(0xFFFFFFFF);
  a.D->SetSubnet(0);
  QString error;
  // No connected version is given, so the file carries the default 15.21, which import accepts.
  ASSERT_TRUE(q::ExportToKelvantoMobile(path, *a.D, std::nullopt, &error)) << error.toStdString();

  TQva b;
  // ID42 is read-only; its 77 must survive the import.
  b.Params.SetIntVal(q::ID42, 77);  // read-only rows stay as they are
  const q::TExchangeImportResult r = q::ImportFromKelvantoMobile(path, *b.D);
  ASSERT_TRUE(r.Ok()) << r.Message.toStdString();
  int compared = 0;
  for (int l = 0; l < a.Params.Count(); ++l) {
    if (!q::IsExchangeRow(*a.D, l)) continue;
    EXPECT_EQ(b.Params.IntVal(l), a.Params.IntVal(l)) << a.Params.Items(l)->FWPXLabel.toStdString();
    ++compared;
  }
  // 53 rows compared, the same 84 - 24 - 7 members the export test counts.
  EXPECT_EQ(compared, 53);
  EXPECT_EQ(b.D->QVAName(), QString::fromUtf8("Kühlraum 7"));
  EXPECT_EQ(b.D->IPAddress(), 0x0A010203u);
  EXPECT_EQ(b.D->Gateway(), 0xFFFFFFFFu);
  EXPECT_EQ(b.D->Subnet(), 0u);
  EXPECT_EQ(b.Params.IntVal(q::ID42), 77);

  // Exporting again replaces the file.
  a.D->SetQVAName("B");
  // The second export overwrites the file at the same path, and the import sees only the new name.
  ASSERT_TRUE(q::ExportToKelvantoMobile(path, *a.D, q::TFirmwareVersion{15, 2}, &error));
  ASSERT_TRUE(q::ImportFromKelvantoMobile(path, *b.D).Ok());
  EXPECT_EQ(b.D->QVAName(), "B");

  // A missing parent folder makes the export return false and fill in the error text.
  EXPECT_FALSE(q::ExportToKelvantoMobile(dir.File("no/such/folder/x.kelvantomobile"), *a.D, {}, &error));
  EXPECT_FALSE(error.isEmpty());
  // A file that does not exist gives eirError with a message, not eirNotJson.
  const q::TExchangeImportResult missing = q::ImportFromKelvantoMobile(dir.File("absent"), *b.D);
  EXPECT_EQ(missing.Status, q::TExchangeImportResult::eirError);
  EXPECT_FALSE(missing.Message.isEmpty());
}

TEST(QvaExchangeFile, ImportAppliesWhatTheRowsTake) {
  TQva d;
  const q::TExchangeImportResult r = q::ImportExchangeText(
      File(14, 99,
           R"({"2": "abc", "58": "17", "53": "TV1", "114": "0a010203", "42": "5", "53a": "1234", "1a": "2",
               "229": "1", "17": "2", "59": 3, "61": null, "27": 12.5, "999": "1", "4": ["1"], "5": {"a": 1}})"),
      *d.D);
  ASSERT_TRUE(r.Ok()) << r.Message.toStdString();
  EXPECT_EQ(d.Params.IntVal(q::ID2), 0);    // "abc" leaves it
  EXPECT_EQ(d.Params.IntVal(q::ID58), 17);  // applied although a write of all values skips it
  EXPECT_EQ(d.D->QVAName(), "TV1");
  // Lower-case hex is accepted. The IP is split into two 16-bit rows: 0x0A01 = 2561 in ID114 and
  // 0x0203 = 515 in ID114a.
  EXPECT_EQ(d.Params.IntVal(q::ID114), 2561);
  EXPECT_EQ(d.Params.IntVal(q::ID114a), 515);
  EXPECT_EQ(d.Params.IntVal(q::ID42), 0);      // read-only
  EXPECT_EQ(d.Params.IntVal(q::ID1a), 0);      // lettered rows take nothing
  EXPECT_EQ(d.Params.IntVal(q::ID229), 0);     // commands take nothing
  EXPECT_EQ(d.Params.IntVal(q::ID17), 0);
  EXPECT_EQ(d.Params.IntVal(q::ID59), 3);      // a number is taken as its text
  EXPECT_EQ(d.Params.IntVal(q::ID61), 2);      // null leaves the row
  EXPECT_EQ(d.Params.IntVal(q::ID27), 50);     // 12.5 is no integer
  EXPECT_EQ(d.Params.IntVal(q::ID4), 0);
  // ID4 and ID5 keep the values a fresh instance holds (0 and 10), because neither an array nor an
  // object is taken.
  EXPECT_EQ(d.Params.IntVal(q::ID5), 10);

  // Members that are absent leave the name and the IP values as they are.
  ASSERT_TRUE(q::ImportExchangeText(File(15, 0, R"({"2": "1"})"), *d.D).Ok());
  EXPECT_EQ(d.D->QVAName(), "TV1");
  EXPECT_EQ(d.D->IPAddress(), 0x0A010203u);
  EXPECT_EQ(d.Params.IntVal(q::ID2), 1);
  // A present but unreadable IP value becomes 0.0.0.0.
  ASSERT_TRUE(q::ImportExchangeText(File(15, 0, R"({"114": "zz"})"), *d.D).Ok());
  // The whole 32-bit IP becomes 0, not just one half.
  EXPECT_EQ(d.D->IPAddress(), 0u);
}

TEST(QvaExchangeFile, ImportRefusalsAndErrors) {
  const struct {
    QByteArray Text;
    q::TExchangeImportResult::TStatus Status;
    // For nullptr, only a non-empty message is required. Versions compare as major, then minor:
    // 15.21 and 14.99 import, while 15.22 and 16.0 are refused. A major past any integer range is
    // refused too, and so is one written as text or as 15.0. Parameters that are not an object, or
    // that are missing, give the "No valid parameters" message. Empty or cut texts are eirNotJson.
    const char* Message;  // nullptr: any message
  } cases[] = {
      {File(15, 22, R"({"2": "1"})"), q::TExchangeImportResult::eirError, kNotSupported},
      {File(16, 0, R"({"2": "1"})"), q::TExchangeImportResult::eirError, kNotSupported},
      {File(99999999, 0, R"({"2": "1"})"), q::TExchangeImportResult::eirError, kNotSupported},
      {R"({"firmwareVersionMajor": 18446744073709551615, "firmwareVersionMinor": 0, "parameters": {"2": "1"}})",
       q::TExchangeImportResult::eirError, kNotSupported},
      {File(15, 21, R"({"2": "1"})"), q::TExchangeImportResult::eirImported, ""},
      {File(14, 99, R"({"2": "1"})"), q::TExchangeImportResult::eirImported, ""},
      {File(-1, 500, R"({"2": "1"})"), q::TExchangeImportResult::eirImported, ""},
      {File(15, 21, R"("2")"), q::TExchangeImportResult::eirError, "No valid parameters found in imported file."},
      {File(15, 21, R"([{"2": "1"}])"), q::TExchangeImportResult::eirError,
       "No valid parameters found in imported file."},
      {R"({"firmwareVersionMajor": 15, "firmwareVersionMinor": 21})", q::TExchangeImportResult::eirError,
       "No valid parameters found in imported file."},
      {R"({"firmwareVersionMajor": "15", "firmwareVersionMinor": 21, "parameters": {"2": "1"}})",
       q::TExchangeImportResult::eirError, nullptr},
      {R"({"firmwareVersionMajor": 15.0, "firmwareVersionMinor": 21, "parameters": {"2": "1"}})",
       q::TExchangeImportResult::eirError, nullptr},
      {R"({"firmwareVersionMinor": 21, "parameters": {"2": "1"}})", q::TExchangeImportResult::eirError, nullptr},
      {R"([1, 2])", q::TExchangeImportResult::eirError, nullptr},
      {R"("text")", q::TExchangeImportResult::eirError, nullptr},
      {R"({"firmwareVersionMajor": 15, )", q::TExchangeImportResult::eirNotJson, ""},
      {"", q::TExchangeImportResult::eirNotJson, ""},
      {"\xFF\xFE{", q::TExchangeImportResult::eirNotJson, ""},
  };
  for (const auto& k : cases) {
    TQva d;
    // Each case uses a fresh device, so ID2 starts at 0.
    const q::TExchangeImportResult r = q::ImportExchangeText(k.Text, *d.D);
    SCOPED_TRACE(k.Text.toStdString());
    EXPECT_EQ(r.Status, k.Status);
    if (k.Message) EXPECT_EQ(r.Message, QString::fromUtf8(k.Message));
    else EXPECT_FALSE(r.Message.isEmpty());
    // ID2 becomes 1 only when the import succeeds, so a refused file applies none of its rows.
    EXPECT_EQ(d.Params.IntVal(q::ID2), r.Ok() ? 1 : 0) << "applied only on success";
  }
}

// A file as large as may be read (16 MiB) but nested deeply took more than a gigabyte
// before it was refused: such texts are refused before they are parsed. The import runs
// in a child with a quarter gigabyte of address space to spare, which the file must not
// need.
TEST(QvaExchangeFile, DeeplyNestedOrHugeTextsAreRefusedCheaply) {
  // 8 MiB of openings and 8 MiB of closings make a 16 MiB text.
  const int half = 8 * 1024 * 1024;
  const QByteArray nested = QByteArray(half, '[') + QByteArray(half, ']');
  // Forking confines the lowered address-space limit to the child, leaving the test process
  // unaffected.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first field of /proc/self/statm is the program's total size in pages. The limit becomes
    // that size plus 256 MiB. If the file cannot be read, pages stays 0 and the limit is only 256
    // MiB.
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    rlimit r{};
    getrlimit(RLIMIT_AS, &r);
    r.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    // Only the soft limit is lowered; the hard limit is kept as getrlimit returned it.
    setrlimit(RLIMIT_AS, &r);
    try {
      TQva d;
      const q::TExchangeImportResult res = q::ImportExchangeText(nested, *d.D);
      // Exit code 0 only when the text is refused as too deeply nested. Any exception, such as a
      // failed allocation, exits with 2. A crash ends by signal, which the parent reports.
      _exit(res.Status == q::TExchangeImportResult::eirError && res.Message.contains("nested") ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WIFEXITED is false if the child died of a signal. WTERMSIG names that signal in the message.
  ASSERT_TRUE(WIFEXITED(status)) << "the import died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Nesting a real file never has is refused; what a file may hold still imports.
  QByteArray deep = "{\"x\": ";
  // The top object, the parameters object and these 20 arrays make 22 levels, which must be
  // refused. The accepted case below reaches only 6.
  for (int i = 0; i < 20; ++i) deep += "[";
  for (int i = 0; i < 20; ++i) deep += "]";
  deep += "}";
  QByteArray wide = "{";
  // 70000 members at one level must be refused for holding too many values, even though none of
  // them is nested.
  for (int i = 0; i < 70000; ++i) wide += "\"m" + QByteArray::number(i) + "\": 0, ";
  wide += "\"2\": \"1\"}";
  const struct {
    QByteArray Text;
    bool Ok;
  } cases[] = {{File(15, 21, deep), false},
               {File(15, 21, wide), false},
               {File(15, 21, R"({"2": "1", "x": [[[["a]]]]]"]]]]})"), true},  // brackets in strings do not count
               {File(15, 21, R"({"2": "1", "x": "\\\"[[[[[[[[[[[[[[[[[[[[[["})"), true}};
  for (const auto& k : cases) {
    TQva d;
    const q::TExchangeImportResult r = q::ImportExchangeText(k.Text, *d.D);
    SCOPED_TRACE(k.Text.left(200).toStdString());
    EXPECT_EQ(r.Ok(), k.Ok) << r.Message.toStdString();
    // Both refusals share this one message, whichever limit was hit.
    if (!k.Ok) EXPECT_TRUE(r.Message.contains("nested too deeply or holds too many values")) << r.Message.toStdString();
  }
}

TEST(QvaExchangeFile, TextEncodings) {
  const QString name = QString::fromUtf8("Kühl 2");
  const QByteArray body = File(15, 0, "{\"53\": \"" + name.toUtf8() + "\"}");
  // The UTF-16 case is the same file text prefixed with the little-endian byte-order mark. The
  // utf16() code units are appended in host byte order.
  QByteArray utf16le("\xFF\xFE", 2);
  const QString wide = QString::fromUtf8(File(15, 0, "{\"53\": \"" + name.toUtf8() + "\"}"));
  utf16le.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
  const struct {
    const char* What;
    QByteArray Bytes;
  } cases[] = {
      {"UTF-8", body},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + body},
      {"UTF-16 LE with byte-order mark", utf16le},
      {"single-byte", File(15, 0, "{\"53\": \"" + name.toLatin1() + "\"}")},
  };
  for (const auto& k : cases) {
    TQva d;
    const q::TExchangeImportResult r = q::ImportExchangeText(k.Bytes, *d.D);
    ASSERT_TRUE(r.Ok()) << k.What << ": " << r.Message.toStdString();
    EXPECT_EQ(d.D->QVAName(), name) << k.What;
  }
}
