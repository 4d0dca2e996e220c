// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes into the INI parser; whatever it read must write out and read back
// to the same sections, keys and values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TIniFile ini;
  ini.SetText(std::string(reinterpret_cast<const char*>(data), size));
  std::string text = ini.GetText();
  kv::TIniFile back;
  back.SetText(text);
  auto sections = ini.ReadSections();
  if (back.ReadSections().size() != sections.size()) std::abort();
  for (const auto& s : sections) {
    auto keys = ini.ReadSection(s);
    if (back.ReadSection(s).size() != keys.size()) std::abort();
    for (const auto& k : keys) {
      if (back.ReadString(s, k) != ini.ReadString(s, k)) std::abort();
      (void)ini.ReadInteger(s, k, 0);
      (void)ini.ReadFloat(s, k, 0);
      (void)ini.ReadBool(s, k, false);
    }
  }
  // Writing arbitrary text as a value must not add keys.
  kv::TIniFile w;
  std::string v(reinterpret_cast<const char*>(data), size);
  w.WriteString("S", "k", v);
  kv::TIniFile wb;
  wb.SetText(w.GetText());
  if (wb.ReadSections().size() != 1 || wb.ReadSection("S").size() != 1) std::abort();
  return 0;
}
