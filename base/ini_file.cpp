// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ini_file.h"

#include <cerrno>
#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/number_text.h"

namespace kv {

namespace {

// Changes only ASCII letters, so lookups ignore ASCII case and the bytes of UTF-8 names stay as
// they are.
std::string Lower(std::string_view v) {
  std::string r(v);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// A CR LF pair, a lone CR and a lone LF each become one space, so "a\r\nb" gives "a b" and
// "a\n\nb" gives "a  b".
std::string OneLine(std::string_view v) {
  std::string r;
  r.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '\r') {
      if (i + 1 < v.size() && v[i + 1] == '\n') ++i;
      r += ' ';
    } else if (c == '\n') {
      r += ' ';
    } else {
      r += c;
    }
  }
  return r;
}

// Keys cannot hold "=" or line breaks, and section names no "]" or line breaks,
// or the file would read back differently.
std::string CleanName(std::string_view v, bool section) {
  std::string r = OneLine(v);
  for (auto& c : r)
    if (c == '=' && !section) c = '_';
    else if (c == ']' && section) c = '_';
  // Trimmed because the reader trims names as well.
  return Trim(r);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {
  struct stat st {};
  // A missing file leaves FLoadError empty; any other read failure sets FLoadError and leaves the
  // INI empty.
  if (stat(FFileName.c_str(), &st) != 0) return;  // a missing file is an empty INI
  std::string text;
  if (!ReadWholeFile(FFileName, text, &FLoadError)) return;
  SetText(text);
}

// Replaces the whole content. Lines end at CR, LF or CR LF; blank lines and lines starting with
// ';' or '#' are skipped, key lines before the first section and lines without '=' are ignored,
// and a repeated section name adds to the first section of that name.
void TIniFile::SetText(std::string_view text) {
  FSections.clear();
  FSectionIndex.clear();
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  Section* current = nullptr;
  size_t pos = 0;
  // The condition lets a last line without a line break be read; the breaks at the end of the loop
  // stop it after that line.
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimView(text.substr(pos, end - pos));
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty() || line[0] == ';' || line[0] == '#') {
      if (end >= text.size()) break;
      continue;
    }
    if (line[0] == '[') {
      size_t close = line.find(']');
      // Without ']' the rest of the line is the name, so "[abc" names section "abc".
      std::string_view name = TrimView(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      current = &SectionForWrite(name);
    } else if (current) {
      size_t eq = line.find('=');
      if (eq != std::string_view::npos) {
        std::string_view key = TrimView(line.substr(0, eq));
        std::string_view value = TrimView(line.substr(eq + 1));
        if (!key.empty()) {
          // The first of duplicate keys wins.
          if (current->Index.emplace(Lower(key), current->Entries.size()).second)
            current->Entries.push_back({std::string(key), std::string(value)});
        }
      }
    }
    if (end >= text.size()) break;
  }
}

// Writes CR LF line ends with a blank line between sections, keeping the order of sections and
// keys; an empty section is still written as its header.
std::string TIniFile::GetText() const {
  std::string out;
  bool first = true;
  for (const auto& s : FSections) {
    if (!first) out += "\r\n";
    first = false;
    out += "[" + s.Name + "]\r\n";
    for (const auto& e : s.Entries) out += e.Key + "=" + e.Value + "\r\n";
  }
  return out;
}

// FSectionIndex maps each lower-cased name to the section's position in FSections, so lookups
// ignore case.
const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  auto it = FSectionIndex.find(Lower(name));
  return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  auto it = FSectionIndex.find(Lower(name));
  return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

TIniFile::Section& TIniFile::SectionForWrite(std::string_view name) {
  // An existing section keeps the spelling it was first given.
  if (auto* s = FindSection(name)) return *s;
  FSectionIndex.emplace(Lower(name), FSections.size());
  FSections.push_back({std::string(name), {}, {}});
  return FSections.back();
}

const TIniFile::Entry* TIniFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  auto it = s->Index.find(Lower(key));
  return it == s->Index.end() ? nullptr : &s->Entries[it->second];
}

// Needed after a section is erased, because every later section moves down one position.
void TIniFile::Reindex() {
  FSectionIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i) {
    FSectionIndex.emplace(Lower(FSections[i].Name), i);
    Section& s = FSections[i];
    s.Index.clear();
    for (size_t k = 0; k < s.Entries.size(); ++k) s.Index.emplace(Lower(s.Entries[k].Key), k);
  }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Entry* e = FindEntry(section, key);
  return e ? e->Value : std::string(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const Entry* e = FindEntry(section, key);
  if (!e) return def;
  // A value that is no valid 32-bit integer gives def.
  return ParseInt32(e->Value).value_or(def);
}

int64_t TIniFile::ReadInt64(std::string_view section, std::string_view key, int64_t def) const {
  const Entry* e = FindEntry(section, key);
  if (!e) return def;
  return ParseInt64(e->Value).value_or(def);
}

// Takes only numbers: "0" is false and any other integer true, while text such as "true" gives
// def.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  const Entry* e = FindEntry(section, key);
  if (!e) return def;
  auto v = ParseInt64(e->Value);
  return v ? *v != 0 : def;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  const Entry* e = FindEntry(section, key);
  if (!e) return def;
  return ParseDouble(e->Value).value_or(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string sname = CleanName(section, true);
  std::string kname = CleanName(key, false);
  // An empty key, or one starting with '[', ';' or '#', would read back as nothing, a section or a
  // comment, so it gets a leading '_': "#x" is stored as "_#x".
  if (kname.empty() || kname[0] == '[' || kname[0] == ';' || kname[0] == '#') kname.insert(0, "_");
  Section& s = SectionForWrite(sname);
  // Surrounding blanks would not survive a read; they are not kept.
  std::string v = Trim(OneLine(value));
  // A key already present in any case keeps its spelling and place, and only its value is
  // replaced.
  auto [it, added] = s.Index.emplace(Lower(kname), s.Entries.size());
  if (!added) {
    s.Entries[it->second].Value = std::move(v);
    return;
  }
  s.Entries.push_back({std::move(kname), std::move(v)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteInt64(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindEntry(section, key) != nullptr;
}

void TIniFile::EraseSection(std::string_view section) {
  auto it = FSectionIndex.find(Lower(section));
  if (it == FSectionIndex.end()) return;
  FSections.erase(FSections.begin() + long(it->second));
  Reindex();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  auto it = s->Index.find(Lower(key));
  if (it == s->Index.end()) return;
  // Later entries move down one place, so the section's index is rebuilt.
  s->Entries.erase(s->Entries.begin() + long(it->second));
  s->Index.clear();
  for (size_t k = 0; k < s->Entries.size(); ++k) s->Index.emplace(Lower(s->Entries[k].Key), k);
}

// The file name is kept, so a later UpdateFile writes an empty file.
void TIniFile::Clear() {
  FSections.clear();
  FSectionIndex.clear();
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> r;
  for (const auto& s : FSections) r.push_back(s.Name);
  return r;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> r;
  if (const Section* s = FindSection(section))
    for (const auto& e : s->Entries) r.push_back(e.Key);
  return r;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> r;
  if (const Section* s = FindSection(section))
    for (const auto& e : s->Entries) r.push_back(e.Key + "=" + e.Value);
  return r;
}

bool TIniFile::UpdateFile(std::string* error) const {
  // Without a file name nothing is written.
  if (FFileName.empty()) {
    if (error) *error = "No file name";
    return false;
  }
  return WriteFileAtomically(FFileName, GetText(), error);
}

}  // namespace kv
