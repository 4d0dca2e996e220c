// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagram/render/png_image.h"

#include <cairo.h>

#include <cstring>

#include "diagram/render/diagram_errors.h"

namespace kv {

namespace {
// Holds the PNG bytes and how many of them cairo's reader has consumed so far; it lives on
// LoadFromBytes' stack only for the one decode call.
struct ReadCursor {
  std::string_view Data;
  size_t Pos = 0;
};

// cairo calls this repeatedly for exactly `length` bytes. A request running past the end fails
// rather than giving a short read, so a truncated PNG leaves the surface in an error state.
// Example: 100 bytes, Pos 96, length 8 gives 104 > 100, which is a read error.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* c = static_cast<ReadCursor*>(closure);
  if (c->Pos + length > c->Data.size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, c->Data.data() + c->Pos, length);
  c->Pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Appends each chunk cairo produces to the std::string passed as closure; it never reports failure
// itself.
cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

TPngImage& TPngImage::operator=(TPngImage&& o) noexcept {
  // The self-move check keeps the held surface from being destroyed while it is also the source.
  // Nulling `o` leaves its destructor nothing to release.
  if (this != &o) {
    if (FSurface) cairo_surface_destroy(FSurface);
    FSurface = o.FSurface;
    o.FSurface = nullptr;
  }
  return *this;
}

TPngImage::~TPngImage() {
  if (FSurface) cairo_surface_destroy(FSurface);
}

int TPngImage::Width() const { return FSurface ? cairo_image_surface_get_width(FSurface) : 0; }
int TPngImage::Height() const { return FSurface ? cairo_image_surface_get_height(FSurface) : 0; }

void TPngImage::LoadFromBytes(std::string_view png) {
  ReadCursor cursor{png, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &cursor);
  // cairo hands back an error surface rather than null, so it is still destroyed; the reason text
  // is copied out first.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::string why = cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    throw EInvalidGraphic("PNG picture cannot be read (" + why + ")");
  }
  // Always hold ARGB32 so that every picture composes the same way.
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                       cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    // SOURCE replaces pixels, alpha included, instead of blending them over the transparent new
    // surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    s = argb;
  }
  *this = TPngImage(s);
}

std::string TPngImage::SaveToBytes() const {
  std::string out;
  // An empty picture encodes as an empty string, not as an error.
  if (!FSurface) return out;
  if (cairo_surface_write_to_png_stream(FSurface, WritePng, &out) != CAIRO_STATUS_SUCCESS)
    throw EDiagramError("PNG picture cannot be written");
  return out;
}

TPngImage TPngImage::Copy() const {
  if (!FSurface) return {};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width(), Height());
  cairo_t* cr = cairo_create(s);
  cairo_set_source_surface(cr, FSurface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return TPngImage(s);
}

// An invalid or too large size yields an error surface from cairo, caught below. An rgb source is
// opaque, so every pixel gets full alpha.
TPngImage TPngImage::Filled(int width, int height, double r, double g, double b) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EDiagramError("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels cannot be made");
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  return TPngImage(s);
}

}  // namespace kv
