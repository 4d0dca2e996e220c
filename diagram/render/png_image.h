// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace kv {

// A raster picture (cairo ARGB32 image surface) that is read from and written as PNG.
// Created empty; owns its surface; movable, copied only explicitly.
class TPngImage {
 public:
  TPngImage() = default;
  // Takes ownership of an image surface.
  explicit TPngImage(cairo_surface_t* surface) : FSurface(surface) {}
  TPngImage(TPngImage&& o) noexcept : FSurface(o.FSurface) { o.FSurface = nullptr; }
  TPngImage& operator=(TPngImage&& o) noexcept;
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;
  ~TPngImage();

  bool Empty() const { return FSurface == nullptr; }
  int Width() const;
  int Height() const;
  cairo_surface_t* Surface() const { return FSurface; }

  // Decodes PNG bytes; throws EInvalidGraphic when they are not a readable PNG.
  void LoadFromBytes(std::string_view png);
  // Encodes as PNG; throws EDiagramError when that fails.
  std::string SaveToBytes() const;
  // A deep copy (an empty picture copies as empty).
  TPngImage Copy() const;
  // A new opaque picture of the given size filled with one colour (0..1 components).
  static TPngImage Filled(int width, int height, double r, double g, double b);

 private:
  cairo_surface_t* FSurface = nullptr;
};

}  // namespace kv
