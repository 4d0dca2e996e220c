// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/translate.h"

#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"

namespace kv {

namespace {
constexpr const char* kDomain = "default";
// Atomic so Translate can read it without a lock; it turns true only once a UTF-8 catalogue is
// bound.
std::atomic<bool> gActive{false};
std::string gProblem;  // written once at start-up, before any window asks

// The candidate language folders for the current messages locale, in gettext's order.
std::vector<std::string> Languages() {
  std::vector<std::string> out;
  // Each entry yields the locale without codeset and modifier, then its bare language:
  // "de_DE.UTF-8@euro" gives "de_DE" and "de".
  auto addLocale = [&](std::string v) {
    if (v.empty() || v == "C" || v == "POSIX") return;
    if (auto at = v.find('@'); at != std::string::npos) v.erase(at);
    if (auto dot = v.find('.'); dot != std::string::npos) v.erase(dot);
    out.push_back(v);
    if (auto us = v.find('_'); us != std::string::npos) out.push_back(v.substr(0, us));
  };
  if (const char* lang = std::getenv("LANGUAGE"); lang && *lang) {
    std::string_view l(lang);
    size_t pos = 0;
    // With pos <= size the last piece is also visited; empty pieces from "::" or a trailing colon
    // are dropped by addLocale.
    while (pos <= l.size()) {
      size_t c = l.find(':', pos);
      if (c == std::string_view::npos) c = l.size();
      addLocale(std::string(l.substr(pos, c - pos)));
      pos = c + 1;
    }
  }
  if (const char* cur = setlocale(LC_MESSAGES, nullptr)) addLocale(cur);
  return out;
}

// The charset declared in a .mo file's header entry (the translation of ""), or empty.
std::string MoCharset(const std::string& path) {
  std::string data;
  if (!ReadWholeFile(path, data, nullptr, 64u * 1024u * 1024u) || data.size() < 28) return {};
  // A word past the end reads as 0, so a bad table offset gives a zero length instead of a read
  // outside the data.
  auto rd = [&](size_t off, bool swap) -> uint32_t {
    if (off + 4 > data.size()) return 0;
    uint32_t v;
    std::memcpy(&v, data.data() + off, 4);
    return swap ? __builtin_bswap32(v) : v;
  };
  uint32_t magic = rd(0, false);
  bool swap;
  // Both byte orders of the magic number are accepted; for the other order every later word is
  // swapped.
  if (magic == 0x950412de) swap = false;
  else if (magic == 0xde120495) swap = true;
  else return {};
  // The entry count and the offsets of the original and translated string tables, whose entries
  // are 8 bytes: length, then offset.
  uint32_t n = rd(8, swap), orig = rd(12, swap), trans = rd(16, swap);
  for (uint32_t i = 0; i < n && i < 1000000; ++i) {
    uint32_t olen = rd(orig + i * 8, swap);
    if (olen != 0) continue;  // the header is the entry with the empty msgid
    uint32_t tlen = rd(trans + i * 8, swap), toff = rd(trans + i * 8 + 4, swap);
    // Written as a subtraction so toff + tlen cannot overflow.
    if (toff > data.size() || tlen > data.size() - toff) return {};
    std::string header = data.substr(toff, tlen);
    auto p = header.find("charset=");
    if (p == std::string::npos) return {};
    p += 8;
    // The value ends at a blank, ";" or line end: "text/plain; charset=UTF-8\n" gives "UTF-8".
    auto e = header.find_first_of(" ;\n", p);
    return header.substr(p, e == std::string::npos ? std::string::npos : e - p);
  }
  return {};
}
}  // namespace

std::string ProgramDir() {
  std::vector<char> buf(4096);
  // readlink adds no terminating zero, so the returned length builds the string; "/a/b/prog" gives
  // "/a/b" and "/prog" gives "/".
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string p(buf.data(), static_cast<size_t>(n));
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

void InitTranslation(const std::string& programDir) {
  gActive = false;
  gProblem.clear();
  std::string localeDir = programDir + "/locale";
  // The first candidate with a readable catalogue decides; a non-UTF-8 one ends the search instead
  // of trying the next language.
  for (const auto& lang : Languages()) {
    std::string mo = localeDir + "/" + lang + "/LC_MESSAGES/" + kDomain + ".mo";
    if (access(mo.c_str(), R_OK) != 0) continue;
    std::string cs = MoCharset(mo);
    // Upper-cased so "utf-8" passes too; a header without a charset gives empty text, which fails
    // the check.
    for (auto& c : cs) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (cs != "UTF-8" && cs != "UTF8") {
      // A catalogue in another charset switches translation off.
      gProblem = "The language catalogue " + mo + " is not encoded in UTF-8 (charset \"" + cs +
                 "\"). The program's texts are shown in English.";
      return;
    }
    bindtextdomain(kDomain, localeDir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    gActive = true;
    return;
  }
}

bool TranslationActive() { return gActive; }

std::string TranslationProblem() { return gProblem; }

const char* Translate(const char* msgid) {
  // An empty msgid is not passed on, since gettext answers it with the catalogue header.
  if (!msgid || !*msgid || !gActive) return msgid;
  return dgettext(kDomain, msgid);
}

}  // namespace kv
