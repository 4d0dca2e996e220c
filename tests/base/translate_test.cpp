// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/translate.h"

namespace fs = std::filesystem;

namespace {
// Writes a minimal .mo catalogue with one translation and the given charset.
void WriteMo(const fs::path& path, const std::string& charset, const std::string& id, const std::string& str) {
  // The entry with the empty msgid is the catalogue header, which carries the charset the test
  // varies.
  std::string header = "Content-Type: text/plain; charset=" + charset + "\n";
  std::vector<std::pair<std::string, std::string>> e = {{"", header}, {id, str}};
  std::string strings;
  std::vector<uint32_t> table;
  // Strings start after the 28-byte header and two tables of two 8-byte (length, offset) entries:
  // 28 + 32 = 60.
  uint32_t base = 28 + 16 * 2;
  std::vector<std::pair<uint32_t, uint32_t>> o, t;
  // The empty msgid comes first, so originals stay sorted. Stored lengths leave out the NUL that
  // follows each string.
  for (auto& [a, b] : e) { o.push_back({uint32_t(a.size()), base + uint32_t(strings.size())}); strings += a + '\0'; }
  for (auto& [a, b] : e) { t.push_back({uint32_t(b.size()), base + uint32_t(strings.size())}); strings += b + '\0'; }
  // Gettext magic, revision 0, two strings, originals table at 28, translations at 44, and no hash
  // table.
  std::vector<uint32_t> hdr = {0x950412de, 0, 2, 28, 28 + 16, 0, 0};
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(hdr.data()), 28);
  for (auto& p : o) out.write(reinterpret_cast<const char*>(&p), 8);
  for (auto& p : t) out.write(reinterpret_cast<const char*>(&p), 8);
  out << strings;
}
}  // namespace

TEST(Translate, UsesUtf8CatalogueAndIgnoresOthers) {
  // Without a UTF-8 locale the test has nothing to check, so it skips.
  if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  // The process id keeps parallel runs from sharing a folder.
  fs::path dir = fs::temp_directory_path() / ("kv_tr_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  WriteMo(dir / "good/locale/de/LC_MESSAGES/default.mo", "UTF-8", "Transaction succeeded", "Erfolgreich");
  WriteMo(dir / "bad/locale/de/LC_MESSAGES/default.mo", "ISO-8859-1", "Transaction succeeded", "Erfolgreich");
  setenv("LANGUAGE", "de", 1);

  // The ISO-8859-1 catalogue is expected to be refused, leaving lookups untranslated.
  kv::InitTranslation((dir / "bad").string());
  EXPECT_FALSE(kv::TranslationActive());
  EXPECT_STREQ(_("Transaction succeeded"), "Transaction succeeded");

  // Calling again with another folder replaces the refused state.
  kv::InitTranslation((dir / "good").string());
  EXPECT_TRUE(kv::TranslationActive());
  EXPECT_STREQ(_("Transaction succeeded"), "Erfolgreich");
  EXPECT_STREQ(_("Untranslated text"), "Untranslated text");

  unsetenv("LANGUAGE");
  fs::remove_all(dir);
}
