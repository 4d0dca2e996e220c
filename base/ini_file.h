// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

// The program's INI files (configuration, acquisition description and settings,
// additional parameters, diagram request, per-user settings).
//
// - Sections and keys are matched without regard to (ASCII) case; the order of
//   sections and keys is kept as read and as first written.
// - The whole file is held in memory. Write* and Erase* change only the memory copy;
//   UpdateFile() writes the whole file at once, atomically (temporary file beside it,
//   flushed, renamed over), so a crash never leaves a truncated file.
// - Values never carry a line break into the file: a value given with CR or LF has each
//   line break (CR LF, CR or LF) replaced by one blank, so it cannot create extra keys.
// - Reals are written and read with "." as decimal separator, whatever the locale.
// - Booleans are written as "1"/"0"; any integer other than 0 reads as true.
// - Lines that are not "[section]" or "key=value" (comments with ";" or "#", blank
//   lines, junk) are skipped when reading and not written back.
class TIniFile {
 public:
  TIniFile() = default;
  // Reads the file when it exists; a missing or unreadable file gives an empty INI.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FFileName; }
  // Why the file could not be read (empty when it was read or did not exist).
  const std::string& LoadError() const { return FLoadError; }

  // Replaces the contents with the parsed text (UTF-8, an optional byte-order mark).
  void SetText(std::string_view text);
  std::string GetText() const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  int64_t ReadInt64(std::string_view section, std::string_view key, int64_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteInt64(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteFloat(std::string_view section, std::string_view key, double value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  void Clear();

  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // the keys
  std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "key=value"

  // Writes the whole file atomically; false (and `error`) when that failed, in which
  // case the file on disk is unchanged.
  bool UpdateFile(std::string* error = nullptr) const;

 private:
  struct Entry {
    std::string Key;
    std::string Value;
  };
  struct Section {
    std::string Name;
    std::vector<Entry> Entries;
    std::unordered_map<std::string, size_t> Index;  // lower-case key -> position
  };
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  Section& SectionForWrite(std::string_view name);
  const Entry* FindEntry(std::string_view section, std::string_view key) const;

  std::string FFileName;
  std::string FLoadError;
  std::vector<Section> FSections;
  std::unordered_map<std::string, size_t> FSectionIndex;  // lower-case name -> position
  void Reindex();
};

}  // namespace kv
