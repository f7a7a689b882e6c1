// A small window in the screen's top-left corner that offers one file as a
// drag source (text/uri-list), so the end-to-end test can drop it on the
// desktop program's window with synthetic mouse input.
//   e2e_drag_source <file>
#include <gtk/gtk.h>

#include <string>

namespace {

std::string g_uri;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
    gchar* uris[] = {g_uri.data(), nullptr};
    gtk_selection_data_set_uris(selection, uris);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) return 2;
    GFile* file = g_file_new_for_path(argv[1]);
    gchar* uri = g_file_get_uri(file);
    g_uri = uri;
    g_free(uri);
    g_object_unref(file);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
