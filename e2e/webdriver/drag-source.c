// A small window of another program that offers one URL for dragging, as a browser's address bar
// or a file manager would: the real-window tests drop it on the program's window with the
// display's own pointer. Usage: drag-source URL; prints "mapped" once it can be dragged from.
#include <gtk/gtk.h>
#include <stdio.h>

static const char *dragged_url;

static void on_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data,
                        guint info, guint time, gpointer user_data) {
  (void)widget, (void)context, (void)time, (void)user_data;
  if (info == 0) {
    gchar *uris[] = {(gchar *)dragged_url, NULL};
    gtk_selection_data_set_uris(data, uris);
  } else {
    gtk_selection_data_set_text(data, dragged_url, -1);
  }
}

static gboolean on_mapped(GtkWidget *widget, GdkEvent *event, gpointer user_data) {
  (void)widget, (void)event, (void)user_data;
  puts("mapped");
  fflush(stdout);
  return FALSE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    fputs("usage: drag-source URL\n", stderr);
    return 2;
  }
  dragged_url = argv[1];
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget *area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry targets[] = {{"text/uri-list", 0, 0}, {"text/plain", 0, 1}};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, 2, GDK_ACTION_COPY | GDK_ACTION_LINK);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
