// SPDX-License-Identifier: GPL-3.0-or-later
// A diagram database of any content: the handler reads every table without raising,
// and loading the pages ends in pages or in one of the renderer's errors.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "db/sqlite_connection_handler.h"
#include "diagram/render/diagram_errors.h"
#include "diagram/render/electrical_diagram_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = "/tmp/kv_fuzz_diagram_" + std::to_string(::getpid()) + ".db";
  std::remove(file.c_str());
  if (!kv::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  {
    kv::TSQLiteConnectionHandler db(file);
    std::vector<std::string> tables, row;
    db.ListTables(tables);
    for (const auto& t : tables) {
      if (!db.GetTable(t)) continue;
      for (int n = 0; db.HasData() && n < 1000; ++n) {
        db.FieldsToStringList(row);
        (void)db.IntField("Page", 0);
        (void)db.FloatField("X", 0);
        (void)db.xField("ID");
        std::string blob;
        (void)db.BlobField("Image", blob);
        db.NextData();
      }
    }
  }
  try {
    kv::TElectricalDiagramPageList pages;
    pages.LoadPagesFromDB(file);
  } catch (const kv::EDiagramError&) {
  }
  std::remove(file.c_str());
  return 0;
}
