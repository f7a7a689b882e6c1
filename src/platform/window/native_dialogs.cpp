/*
 * Shows GTK file-chooser and message dialogs without blocking. Each show_ function builds the
 * dialog, connects a response handler whose user data is a heap DialogCall holding the caller's
 * callback, shows the dialog and returns. On a response, the handler gathers the chosen paths,
 * moves the callback out of the DialogCall, releases the dialog, and only then calls back. The
 * DialogCall itself is deleted by the closure's destroy notify.
 */
#include "platform/window/native_dialogs.hpp"

#include <cctype>
#include <filesystem>

#include <gtk/gtk.h>

namespace quorvex::window {

namespace {

// GTK patterns are case-sensitive; "png" becomes "*.[pP][nN][gG]".
std::string case_blind_pattern(const std::string& extension) {
    // An empty or "*" extension matches everything. Example: "tar.gz" gives
    // "*.[tT][aA][rR].[gG][zZ]".
    if (extension == "*" || extension.empty()) return "*";
    std::string pattern = "*.";
    for (unsigned char c : extension) {
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            pattern += '[';
            pattern += static_cast<char>(c);
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

// Makes one GTK filter per FileFilter, named as given and matching any of its extensions.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, case_blind_pattern(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

// A folder opens the chooser there. When saving, a file path sets the folder if its parent exists
// and pre-fills the name even if the file does not exist yet: saving /home/u/out.png opens /home/u
// with out.png filled in. When opening, an existing file is preselected, and any other path is
// ignored.
void apply_default_path(GtkFileChooser* chooser, const std::string& default_path, bool saving) {
    if (default_path.empty()) return;
    // ec absorbs errors, so a path that cannot be examined counts as neither a folder nor an
    // existing file.
    std::error_code ec;
    std::filesystem::path path(default_path);
    if (std::filesystem::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (saving) {
        if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec))
            gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    } else if (std::filesystem::exists(path, ec)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

// GTK hands over a list of newly allocated names; each is copied into a std::string and freed, and
// then the list itself is freed.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* it = files; it; it = it->next) {
        paths.emplace_back(static_cast<char*>(it->data));
        g_free(it->data);
    }
    g_slist_free(files);
    return paths;
}

// Heap box for the caller's callback, passed to the response handler as its user data.
template <class Done>
struct DialogCall {
    Done done;
};

}  // namespace

void show_open_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::vector<std::string>)> done) {
    const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    // Without a title, the dialog is headed "Select Folder" or "Open" depending on the mode.
    const char* title = options.title.empty() ? (options.directory ? "Select Folder" : "Open") : options.title.c_str();
    // The dialog starts with one reference owned here, and the response handler drops it.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, parent, action, "_Open", "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    if (!options.directory) add_filters(chooser, options.filters);
    apply_default_path(chooser, options.default_path, false);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

    using Call = DialogCall<std::function<void(std::vector<std::string>)>>;
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
            auto* call = static_cast<Call*>(data);
            std::vector<std::string> paths;
            // Any other response, such as cancel or close, gives an empty list.
            if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(self));
            // Taken out before the dialog is released, so the callback no longer lives in the
            // DialogCall, which the closure's destroy notify deletes.
            auto done = std::move(call->done);
            call->done = nullptr;
            g_object_unref(self);  // the reference taken at creation
            // Runs after the dialog's reference is dropped, and is skipped when empty.
            if (done) done(std::move(paths));
        }),
        new Call{std::move(done)}, [](gpointer data, GClosure*) { delete static_cast<Call*>(data); },
        GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_save_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done) {
    const char* title = options.title.empty() ? "Save" : options.title.c_str();
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK asks before replacing an existing file, so an accepted path may already exist.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, options.filters);
    apply_default_path(chooser, options.default_path, true);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

    using Call = DialogCall<std::function<void(std::optional<std::string>)>>;
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
            auto* call = static_cast<Call*>(data);
            std::optional<std::string> path;
            if (response == GTK_RESPONSE_ACCEPT) {
                auto paths = chosen_paths(GTK_FILE_CHOOSER(self));
                // The first chosen name, if any, is the answer; a cancel leaves nullopt.
                if (!paths.empty()) path = std::move(paths.front());
            }
            auto done = std::move(call->done);
            call->done = nullptr;
            g_object_unref(self);
            if (done) done(std::move(path));
        }),
        new Call{std::move(done)}, [](gpointer data, GClosure*) { delete static_cast<Call*>(data); },
        GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message_dialog(GtkWindow* parent, const std::string& title, const std::string& message,
                         std::function<void()> done) {
    // A modal information box with one OK button. The message goes through "%s", so any '%' in it
    // is shown as written.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", message.c_str());
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    using Call = DialogCall<std::function<void()>>;
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* self, gint, gpointer data) {
            auto* call = static_cast<Call*>(data);
            auto done = std::move(call->done);
            call->done = nullptr;
            // The dialog is destroyed before the callback, which runs with no arguments whichever
            // way the dialog was closed.
            gtk_widget_destroy(GTK_WIDGET(self));
            if (done) done();
        }),
        new Call{std::move(done)}, [](gpointer data, GClosure*) { delete static_cast<Call*>(data); },
        GConnectFlags{});
    // Returns at once; done runs later from the response handler on the main loop.
    gtk_widget_show(dialog);
}

}  // namespace quorvex::window
