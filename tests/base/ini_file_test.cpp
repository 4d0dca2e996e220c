// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/ini_file.h"

using kv::TIniFile;
namespace fs = std::filesystem;

namespace {
// Named per process and per test and emptied first, so files left from an earlier run do not
// affect the file count below.
fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("kv_ini_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
// Read in binary so that CRLF line ends reach the comparison unchanged.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(IniFile, CaseInsensitiveLookupKeepsOrderAndFirstDuplicate) {
  TIniFile ini;
  ini.SetText("\xEF\xBB\xBF; comment\r\n[General]\r\nPanelCount = 3\r\nname=a\r\nNAME=b\r\n"
              "junk line\r\n[Second]\nx=1\n[general]\nlate=1\n");
  // The leading UTF-8 byte-order mark, the comment and the junk line are skipped, and section and
  // key names match in any case.
  EXPECT_EQ(ini.ReadInteger("GENERAL", "panelcount", 0), 3);
  // Of the duplicates name and NAME, the first one, "a", is kept.
  EXPECT_EQ(ini.ReadString("general", "Name"), "a");
  EXPECT_EQ(ini.ReadString("General", "late"), "1");  // a repeated section merges
  // Sections keep the spelling and order of their first appearance, so "[general]" merges into
  // "General".
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Second"}));
  EXPECT_EQ(ini.ReadSection("general"), (std::vector<std::string>{"PanelCount", "name", "late"}));
  EXPECT_EQ(ini.ReadString("Missing", "x", "dflt"), "dflt");
}

TEST(IniFile, TypedReadsWithDefaults) {
  TIniFile ini;
  ini.SetText("[S]\nint=-12\nhex=$1F\nbig=9000000000\nb0=0\nb5=5\nbx=yes\nf=2.5\nfc=2,5\nfe=1E-5\nempty=\n");
  struct Case { const char* key; int32_t i; int64_t i64; bool b; double f; };
  // Each row gives, in order, the expected Int32, Int64, Bool and Float reads with default 7 and
  // true. Examples: "$1F" reads as 31 but is no float, so the float read gives 7. "9000000000"
  // overflows Int32 but fits Int64. "2,5" and empty values fall back to the defaults.
  const Case cases[] = {
      {"int", -12, -12, true, -12},  {"hex", 31, 31, true, 7},
      {"big", 7, 9000000000LL, true, 9e9}, {"b0", 0, 0, false, 0},
      {"b5", 5, 5, true, 5},          {"bx", 7, 7, true, 7},
      {"f", 7, 7, true, 2.5},         {"fc", 7, 7, true, 7},
      {"fe", 7, 7, true, 1e-5},       {"empty", 7, 7, true, 7},
      {"absent", 7, 7, true, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.i);
    EXPECT_EQ(ini.ReadInt64("S", c.key, 7), c.i64);
    EXPECT_EQ(ini.ReadBool("S", c.key, true), c.b);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", c.key, 7), c.f);
  }
}

TEST(IniFile, WriteRoundTripUnderCommaLocale) {
  // The program's own files always use "." even when the user's locale says ",".
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  // Forces a comma decimal separator where that locale is installed. Without it, the test still
  // runs in the current locale.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  TIniFile ini;
  ini.WriteFloat("S", "f", 0.1);
  ini.WriteFloat("S", "g", -2.5);
  ini.WriteFloat("S", "h", 1234567.0);
  ini.WriteBool("S", "b", true);
  ini.WriteInt64("S", "i", -9000000000LL);
  EXPECT_EQ(ini.ReadString("S", "f"), "0.1");
  EXPECT_EQ(ini.ReadString("S", "g"), "-2.5");
  // Whole floats are written without a fraction or exponent, and true is written as 1.
  EXPECT_EQ(ini.ReadString("S", "h"), "1234567");
  EXPECT_EQ(ini.ReadString("S", "b"), "1");
  TIniFile back;
  back.SetText(ini.GetText());
  EXPECT_DOUBLE_EQ(back.ReadFloat("S", "g", 0), -2.5);
  EXPECT_EQ(back.ReadInt64("S", "i", 0), -9000000000LL);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(IniFile, LineBreaksInValuesNeverCreateKeys) {
  TIniFile ini;
  // Each CRLF pair, lone LF and lone CR becomes one space, so the value stays one line and
  // "[Evil]" never starts a section.
  ini.WriteString("S", "note", "first\r\n[Evil]\r\ninjected=1\nlast\rend");
  ini.WriteString("S", "key\n=x", "v");
  TIniFile back;
  back.SetText(ini.GetText());
  EXPECT_FALSE(back.SectionExists("Evil"));
  // The key containing a line break is still one key, so S holds exactly two.
  EXPECT_EQ(back.ReadSection("S").size(), 2u);
  EXPECT_EQ(back.ReadString("S", "note"), "first [Evil] injected=1 last end");
}

TEST(IniFile, EraseDeleteAndSectionValues) {
  TIniFile ini;
  ini.SetText("[A]\nx=1\ny=2\n[B]\nz=3\n");
  // Deleting and erasing match names in any case, like reads do.
  ini.DeleteKey("a", "X");
  ini.EraseSection("b");
  EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"y=2"}));
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_TRUE(ini.ValueExists("A", "Y"));
}

TEST(IniFile, SaveIsAtomicAndMissingFileIsEmpty) {
  fs::path dir = TempDir();
  std::string path = (dir / "settings.ini").string();
  // A file that does not exist loads as empty with no error, and it can be written to create it.
  TIniFile missing(path);
  EXPECT_TRUE(missing.ReadSections().empty());
  EXPECT_TRUE(missing.LoadError().empty());

  missing.WriteString("General", "Key", "Value");
  ASSERT_TRUE(missing.UpdateFile());
  // Saved with CRLF line ends.
  EXPECT_EQ(Slurp(path), "[General]\r\nKey=Value\r\n");
  TIniFile reread(path);
  EXPECT_EQ(reread.ReadString("general", "key"), "Value");

  // A save that cannot complete leaves the previous file as it was and no stray files.
  chmod(dir.c_str(), 0500);
  reread.WriteString("General", "Key", "Other");
  std::string err;
  bool ok = reread.UpdateFile(&err);
  chmod(dir.c_str(), 0700);
  // Root ignores the permission, so the failure is only checked for other users.
  if (geteuid() != 0) {  // root may write anywhere
    EXPECT_FALSE(ok);
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(Slurp(path), "[General]\r\nKey=Value\r\n");
  }
  // Exactly one entry means the failed save left no temporary file behind.
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir)) { (void)e; ++files; }
  EXPECT_EQ(files, 1u);
  fs::remove_all(dir);
}
