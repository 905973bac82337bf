/*
 * Loads a picture through GdkPixbuf, checks its pixel format and copies it into rows without
 * padding. The pixbuf is owned by a unique_ptr, so it is released on the error paths too.
 */
#include "pixbuf_rgba.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tavlo::tools {

Pixels read_pixels(const std::filesystem::path& file, int width, int height) {
  GError* error = nullptr;
  // FALSE turns off keeping the aspect ratio, so a scaled picture has exactly the requested sides.
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
      width > 0 ? gdk_pixbuf_new_from_file_at_scale(file.c_str(), width, height, FALSE, &error)
                : gdk_pixbuf_new_from_file(file.c_str(), &error),
      &g_object_unref);
  if (!pixbuf) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot read " + file.string() + ": " + message);
  }
  if (!gdk_pixbuf_get_has_alpha(pixbuf.get()) ||
      gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 ||
      gdk_pixbuf_get_n_channels(pixbuf.get()) != 4) {
    throw std::runtime_error(file.string() + " must be an 8-bit RGBA image");
  }
  Pixels out;
  out.width = gdk_pixbuf_get_width(pixbuf.get());
  out.height = gdk_pixbuf_get_height(pixbuf.get());
  // Rows in a pixbuf may be padded, so the stride can exceed width * 4. Copying row by row leaves
  // the padding out.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  out.rgba.reserve(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    out.rgba.insert(out.rgba.end(), pixels + y * stride, pixels + y * stride + out.width * 4);
  }
  return out;
}

}  // namespace tavlo::tools
