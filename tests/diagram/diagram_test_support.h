// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cairo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "diagram/render/png_image.h"

namespace kvtest {

namespace fs = std::filesystem;

// An empty but set variable also yields the default.
inline std::string EnvOr(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

// A fresh folder below the temporary folder, removed at the end.
class TempDir {
 public:
  // The process id plus a per-process counter keep parallel test processes and several folders in
  // one process apart. remove_all clears any leftover from an earlier process with the same id.
  explicit TempDir(const std::string& tag) {
    static int n = 0;
    path_ = fs::temp_directory_path() / ("kv_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Runs a command line made of our own quoted paths; returns its standard output.
inline std::string RunCapture(const std::string& command, int* status = nullptr) {
  std::string out;
  // The command goes through the shell; only standard output is captured, not standard error.
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The status is pclose's raw wait status, so 0 means the command exited with code 0.
  int st = ::pclose(p);
  if (status) *status = st;
  return out;
}

inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  // Each single quote becomes '\'', which closes the quote, adds an escaped quote and reopens it.
  // For example, it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Rgb {
  int R, G, B;
};

inline Rgb PixelAt(const kv::TPngImage& img, int x, int y) {
  // The flush makes pending cairo drawing visible in the pixel memory.
  cairo_surface_flush(img.Surface());
  const unsigned char* data = cairo_image_surface_get_data(img.Surface());
  int stride = cairo_image_surface_get_stride(img.Surface());
  // Each cairo image pixel is one native 32-bit word, with red in bits 16-23, green in 8-15 and
  // blue in 0-7.
  uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  return {static_cast<int>((px >> 16) & 0xff), static_cast<int>((px >> 8) & 0xff), static_cast<int>(px & 0xff)};
}

// Number of dark pixels (every channel below 128) in a rectangle.
inline int DarkPixels(const kv::TPngImage& img, int x0, int y0, int x1, int y1) {
  // The rectangle is half-open: x0..x1-1 by y0..y1-1.
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rgb p = PixelAt(img, x, y);
      if (p.R < 128 && p.G < 128 && p.B < 128) ++n;
    }
  return n;
}

}  // namespace kvtest
