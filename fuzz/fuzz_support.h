// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the fuzz targets: splitting one input into several files,
// a private folder for files, a Qt application for targets that need an event loop.
#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Says where a property broke before stopping.
#define KV_FUZZ_FAIL() (std::fprintf(stderr, "property broken at %s:%d\n", __FILE__, __LINE__), std::abort())
#define KV_FUZZ_CHECK(cond) ((cond) ? (void)0 : (void)KV_FUZZ_FAIL())

namespace kv::fuzz {

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// One input holds several files separated by a line "@@@"; missing parts are empty.
inline std::vector<std::string_view> SplitParts(std::string_view in, size_t count) {
  static constexpr std::string_view kSep = "\n@@@\n";
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const size_t at = in.find(kSep);
    if (at == std::string_view::npos) break;
    parts.push_back(in.substr(0, at));
    in.remove_prefix(at + kSep.size());
  }
  parts.push_back(in);
  parts.resize(count);
  return parts;
}

// Reads fixed-size values off the front of an input; zeros once it is used up.
class TReader {
 public:
  TReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>((Byte() << 8) | Byte()); }
  bool Empty() const { return FPos >= FSize; }
  std::string_view Rest() { return std::string_view(reinterpret_cast<const char*>(FData + FPos), FSize - FPos); }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// A private folder for the files of one process, removed at exit.
inline QDir& WorkDir() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kv_fuzz_XXXXXX"));
  static QDir d(dir.path());
  return d;
}

inline QString WriteFile(const QString& name, std::string_view bytes) {
  const QString path = WorkDir().filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) KV_FUZZ_FAIL();
  if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) KV_FUZZ_FAIL();
  return path;
}

// The Qt application of targets that run event loops (one per process).
inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

}  // namespace kv::fuzz
