// The window benchmark's floor: one WebKitGTK view in a window of the program's size, configured
// as the program configures its own (allocator thresholds, rendering path, cache model) and
// nothing else: no bridge, no scheme, no tray.
//   tavlo_bare_view [URL]        about:blank when none is given
//   tavlo_bare_view --rendering  prints the program's rendering path here and ends
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

#include "platform/linux/engine_allocator.hpp"
#include "platform/linux/engine_settings.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace {

// The main window's size in config/app.json.
constexpr int kWidth = 1380;
constexpr int kHeight = 860;

}  // namespace

int main(int argc, char** argv) {
  // The benchmark gives MiniBrowser the same path, through the engine's own switch.
  if (argc > 1 && std::string_view(argv[1]) == "--rendering") {
    std::puts(tavlo::platform::choose_rendering_policy() ? "without-compositing"
                                                         : "engine-default");
    return 0;
  }
  tavlo::platform::give_engine_allocator_tunables();
  gtk_init(&argc, &argv);
  const char* url = argc > 1 ? argv[1] : "about:blank";

  tavlo::platform::GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
  tavlo::platform::configure_web_context(context.get());
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context.get()));
  tavlo::platform::apply_rendering_policy(webkit_web_view_get_settings(view),
                                          tavlo::platform::choose_rendering_policy());

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tavlo");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(view, url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
