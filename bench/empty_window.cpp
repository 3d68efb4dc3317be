// The anchor of the window face's start: a WebKitGTK window of the program's size and engine
// settings that shows a page of nothing but a coloured background, as fast as the engine can.
// The interface benchmark starts it as it starts the program and takes both figures from the
// screen the same way.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/window.hpp"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitSettings* settings = webkit_settings_new();
  // As the program's window does without a graphics device, so that both draw the same way.
  if (platform::no_render_device()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1366, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body style=\"margin:0;background:#2a7d4f\"></body></html>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
