// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text as a diagram request, rendered the way lintrace renders it against a
// small generated diagram database (two pages, one with five connection points, small
// pictures). The database and PDF names are always set to our own files: a request
// names them, but the fuzzer must not write elsewhere. A run ends with the PDF written
// and the request marked done, or with one of the renderer's errors; the request keeps
// every section and key it had.
#include <sqlite3.h>

#include <filesystem>

#include "base/ini_file.h"
#include "db/sqlite_connection_handler.h"
#include "diagram/render/diagram_errors.h"
#include "diagram/render/electrical_diagram_page.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string Png(int w, int h, double r, double g, double b) {
  return kv::TPngImage::Filled(w, h, r, g, b).SaveToBytes();
}

const std::string& Database() {
  static const std::string file = [] {
    const std::string f = kv::fuzz::WorkDir().filePath(QStringLiteral("diagrams.db")).toStdString();
    {
      kv::TSQLiteConnectionHandler db(f, true);
      db.SetSQLText(
          "CREATE TABLE Pages(NumConnections INTEGER, PageName TEXT, Image BLOB, DXConnectionCaption INTEGER,"
          " DYConnectionCaption INTEGER);"
          "CREATE TABLE Relays(Page INTEGER, Connection INTEGER, Image BLOB, DX INTEGER, DY INTEGER);"
          "CREATE TABLE Connections(Page INTEGER, Connection INTEGER, X INTEGER, Y INTEGER);"
          "CREATE TABLE \"Inputs page\"(ID TEXT, Image BLOB, DX INTEGER, DY INTEGER);");
      if (!db.ExecSQL()) KV_FUZZ_FAIL();
    }
    sqlite3* h = nullptr;
    if (sqlite3_open(f.c_str(), &h) != SQLITE_OK) KV_FUZZ_FAIL();
    auto insert = [&](const std::string& sql, const std::string& blob) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) KV_FUZZ_FAIL();
      sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) != SQLITE_DONE) KV_FUZZ_FAIL();
      sqlite3_finalize(st);
    };
    const std::string page = Png(160, 80, 1, 1, 1);
    insert("INSERT INTO Pages VALUES(0, 'Cover', ?1, 0, 0);", page);
    insert("INSERT INTO Pages VALUES(5, 'Inputs page', ?1, 0, 20);", page);
    insert("INSERT INTO Relays VALUES(2, 1, ?1, 4, 0);", Png(8, 8, 0, 1, 0));
    for (int c = 1; c <= 5; ++c)
      insert("INSERT INTO Connections VALUES(2, " + std::to_string(c) + ", " + std::to_string(15 + 30 * (c - 1)) +
                 ", 20);",
             "");
    insert("INSERT INTO \"Inputs page\" VALUES('PT1000', ?1, 4, 0);", Png(8, 8, 1, 0, 0));
    insert("INSERT INTO \"Inputs page\" VALUES('EMPTY', NULL, 4, 0);", "");
    sqlite3_close(h);
    return f;
  }();
  return file;
}

}  // namespace

// Fontconfig keeps the font it found for cairo for the whole process; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string db = Database();
  const std::string request = kv::fuzz::WorkDir().filePath(QStringLiteral("PDFCreation.ini")).toStdString();
  const std::string pdf = kv::fuzz::WorkDir().filePath(QStringLiteral("diagram.pdf")).toStdString();
  fs::remove(pdf);
  kv::TIniFile in;
  in.SetText(std::string(kv::fuzz::Bytes(data, size)));
  in.WriteString("General", "DBFileName", db);
  in.WriteString("General", "PDFFileName", pdf);
  in.DeleteKey("General", "PDFCreated");
  kv::fuzz::WriteFile(QStringLiteral("PDFCreation.ini"), in.GetText());

  kv::TElectricalDiagramPageList pages;
  bool failed = false;
  try {
    pages.CreatePDFFromConfigFile(request);
  } catch (const kv::EDiagramError&) {
    failed = true;
  }
  kv::TIniFile out(request);
  KV_FUZZ_CHECK(out.LoadError().empty());
  KV_FUZZ_CHECK(out.ReadBool("General", "PDFCreated", false) == !failed);
  if (!failed) KV_FUZZ_CHECK(fs::is_regular_file(pdf) && fs::file_size(pdf) > 0);
  KV_FUZZ_CHECK(!fs::exists(pdf + ".part"));
  for (const auto& s : in.ReadSections())
    for (const auto& k : in.ReadSection(s))
      KV_FUZZ_CHECK(out.ReadString(s, k, "\x01missing") == in.ReadString(s, k));
  return 0;
}
