#include "platform/linux/first_frame_painter.hpp"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {
namespace {

using framework::FirstFrame;
using framework::Rgb;

constexpr const char* kPainterKey = "tavlo-first-frame";

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

struct Painter {
  FirstFrame frame;
  std::vector<framework::AssetRaster> rasters;
  // The raster for `image_scale` as a surface, made on the first draw that needs it.
  std::vector<std::uint32_t> image_pixels;
  // Borrows the memory of image_pixels, so it is declared after it and destroyed before it.
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> image;
  int image_width = 0;
  // Zero is no widget's scale factor, so the first draw always prepares the image.
  int image_scale = 0;
  bool page_loaded = false;
  gulong draw_handler = 0;
  gulong load_handler = 0;
};

void set_colour(cairo_t* cr, Rgb colour, double alpha = 1) {
  // Cairo takes channels from 0 to 1: a red of 51 becomes 0.2.
  cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, alpha);
}

// Either sign is enough: the explicit dark preference or a theme whose name counts as dark. The
// name comes back as a copy, which g_autofree releases.
bool prefers_dark(GtkWidget* widget) {
  gboolean prefer_dark = FALSE;
  g_autofree char* theme = nullptr;
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme, nullptr);
  return prefer_dark != FALSE || framework::theme_name_is_dark(theme != nullptr ? theme : "");
}

void prepare_image(Painter& painter, int scale) {
  // Recorded before anything can fail, so a scale with no usable raster is not tried again on
  // every draw, only after the scale changes.
  painter.image_scale = scale;
  // The old surface goes first, as the assignment below replaces the pixels it points into.
  painter.image.reset();
  const auto* raster = framework::raster_for_scale(painter.rasters, scale);
  if (raster == nullptr) return;
  painter.image_pixels = framework::premultiplied_argb(raster->image);
  if (painter.image_pixels.empty()) return;
  const auto width = static_cast<int>(raster->image.width);
  painter.image.reset(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(painter.image_pixels.data()), CAIRO_FORMAT_ARGB32, width,
      static_cast<int>(raster->image.height), width * 4));
  painter.image_width = width;
}

void draw_frame(Painter& painter, GtkWidget* widget, cairo_t* cr) {
  const FirstFrame& frame = painter.frame;
  const auto& palette = prefers_dark(widget) ? frame.dark : frame.light;
  const double width = gtk_widget_get_allocated_width(widget);
  const double height = gtk_widget_get_allocated_height(widget);

  GObjectPtr<PangoLayout> text_layout(pango_cairo_create_layout(cr));
  PangoLayout* text = text_layout.get();
  PangoFontDescription* font = pango_font_description_from_string(frame.font_family.c_str());
  // Pango counts 1024 units to a pixel, so a size of 14 is passed as 14336. This overrides any
  // size in the family string.
  pango_font_description_set_absolute_size(font, frame.font_size * PANGO_SCALE);
  pango_layout_set_font_description(text, font);
  pango_font_description_free(font);
  pango_layout_set_text(text, frame.text.c_str(), -1);
  int text_width = 0;
  int text_height = 0;
  pango_layout_get_pixel_size(text, &text_width, &text_height);
  // The text is measured before this call because the layout depends on its size.
  const auto layout = framework::lay_out_first_frame(frame, width, height, text_width, text_height);

  set_colour(cr, palette.background);
  cairo_paint(cr);
  cairo_pattern_t* glow = cairo_pattern_create_radial(
      layout.glow_x, layout.glow_y, 0, layout.glow_x, layout.glow_y, layout.glow_radius);
  const auto [red, green, blue] = palette.glow;
  cairo_pattern_add_color_stop_rgba(glow, 0, red / 255.0, green / 255.0, blue / 255.0,
                                    frame.glow_opacity);
  // The outer stop keeps the colour and drops only the alpha, so the glow fades out in its own
  // hue. Gradients extend their last stop by default, so painting the whole surface adds nothing
  // beyond the radius.
  cairo_pattern_add_color_stop_rgba(glow, 1, red / 255.0, green / 255.0, blue / 255.0, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);

  const int scale = gtk_widget_get_scale_factor(widget);
  if (painter.image_scale != scale) prepare_image(painter, scale);
  if (painter.image && painter.image_width > 0) {
    // Keeps the shift and scaling below from reaching the track and the text, which use widget
    // coordinates.
    cairo_save(cr);
    cairo_translate(cr, layout.image.x, layout.image.y);
    // Fits the raster's pixels to the layout's width: 240 pixels in a width of 120 give 0.5. One
    // factor serves both axes, keeping the proportions.
    const double shrink = layout.image.width / painter.image_width;
    cairo_scale(cr, shrink, shrink);
    cairo_set_source_surface(cr, painter.image.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  // A pill: the track's ends are fully rounded.
  const auto& track = layout.track;
  const double radius = track.height / 2;
  cairo_new_sub_path(cr);
  // Cairo joins the two half circles with a straight line. A track 100 wide and 4 high has radius
  // 2 and arc centres 98 and 2 from its left edge.
  cairo_arc(cr, track.x + track.width - radius, track.y + radius, radius, -M_PI / 2, M_PI / 2);
  cairo_arc(cr, track.x + radius, track.y + radius, radius, M_PI / 2, 3 * M_PI / 2);
  cairo_close_path(cr);
  set_colour(cr, palette.track, frame.track_opacity);
  cairo_fill(cr);

  set_colour(cr, palette.text);
  cairo_move_to(cr, layout.text.x, layout.text_top);
  pango_cairo_show_layout(cr, text);
}

void drop_painter(WebKitWebView* view) {
  auto* painter = static_cast<Painter*>(g_object_get_data(G_OBJECT(view), kPainterKey));
  if (painter == nullptr) return;
  // Both handlers carry the painter as their data, and clearing the key below deletes it, so they
  // are disconnected while their ids can still be read.
  g_signal_handler_disconnect(view, painter->draw_handler);
  g_signal_handler_disconnect(view, painter->load_handler);
  g_object_set_data(G_OBJECT(view), kPainterKey, nullptr);
}

// Runs before the web view's own drawing, which covers this once the page has painted.
gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* painter = static_cast<Painter*>(data);
  draw_frame(*painter, widget, cr);
  // The page's picture reaches the web view with or before its first draw after the load.
  if (painter->page_loaded) drop_painter(WEBKIT_WEB_VIEW(widget));
  // The painter may be freed by now. FALSE lets the signal go on to the web view's own drawing;
  // TRUE would stop it.
  return FALSE;
}

// Only notes the end of the load: dropping the painter here could leave a redraw with neither
// frame nor page.
void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<Painter*>(data)->page_loaded = true;
}

}  // namespace

void paint_first_frame_beneath(WebKitWebView* view, const FirstFrame& frame,
                               std::vector<framework::AssetRaster> image) {
  auto owned = std::make_unique<Painter>();
  owned->frame = frame;
  owned->rasters = std::move(image);
  Painter* painter = owned.get();
  // The web view owns the painter: it goes with the view or once the page has painted.
  g_object_set_data_full(G_OBJECT(view), kPainterKey, owned.release(), [](gpointer data) {
    std::unique_ptr<Painter>(static_cast<Painter*>(data));
  });
  // The ids are kept so that drop_painter can disconnect exactly these two handlers.
  painter->draw_handler = g_signal_connect(view, "draw", G_CALLBACK(&on_draw), painter);
  painter->load_handler =
      g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), painter);
}

}  // namespace tavlo::platform
