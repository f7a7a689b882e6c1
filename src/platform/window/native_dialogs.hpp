#pragma once
// The native open, save and message dialogs. Each is shown without blocking
// the main loop; its answer arrives through the callback on the main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace quorvex::window {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot; "*" for all files
};

struct FileDialogOptions {
    bool directory = false;
    bool multiple = false;
    std::string title;
    std::vector<FileFilter> filters;
    std::string default_path;
};

// Chosen files or folders; an empty list when the user cancelled.
void show_open_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::vector<std::string>)> done);
// The chosen file, or nothing when the user cancelled.
void show_save_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done);
// A modal message with one button; `done` runs once it is closed.
void show_message_dialog(GtkWindow* parent, const std::string& title, const std::string& message,
                         std::function<void()> done);

}  // namespace quorvex::window
