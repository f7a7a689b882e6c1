#include "app/desktop/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtk/gtk.h>

#include "common/log.hpp"
#include "app/command_table.hpp"
#include "app/desktop/app_context.hpp"
#include "app/desktop/asset_request.hpp"
#include "app/desktop/bridge_router.hpp"
#include "app/desktop/log_setup.hpp"
#include "app/desktop/page_request.hpp"
#include "app/desktop/page_scripts.hpp"
#include "app/desktop/security_policy.hpp"
#include "app/desktop/shell_app_handle.hpp"
#include "app/desktop/startup_thread.hpp"
#include "app/desktop/thumbnail_cache.hpp"
#include "app/desktop/web_process_recovery.hpp"
#include "app/desktop/window_services.hpp"
#include "platform/user_dirs/user_dirs.hpp"
#include "platform/window/web_window.hpp"

namespace quorvex::desktop {

namespace fs = std::filesystem;

namespace {

constexpr int kFatalStatus = 101;
constexpr std::size_t kThumbnailCacheBytes = 32u << 20;
constexpr std::ptrdiff_t kThumbnailsAtOnce = 4;

// Fatal start-up failures: one line on standard error, nothing unwound.
[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(kFatalStatus);
}

fs::path app_folder_or_temp(Result<fs::path> folder, const char* below) {
    if (folder) return *folder;
    // No per-user folder (no HOME): keep the data beside the temporary files.
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / std::string(platform::kAppIdentifier) / below;
}

// Everything the running application holds; lives until the process ends.
struct Shell {
    std::shared_ptr<ShellAppHandle> app_handle = std::make_shared<ShellAppHandle>();
    WindowServices services;
    StartupHooks hooks;
    std::unique_ptr<ShellServices> replaced_services;  // from hooks.services
    std::unique_ptr<app::CommandTable> commands;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<FolderScope> asset_scope;
    // The batch list's thumbnails: a few KiB each, so this holds thousands.
    ThumbnailCache thumbnails{kThumbnailCacheBytes, kThumbnailsAtOnce};
    std::unique_ptr<BridgeRouter> router;
    std::shared_ptr<window::WebWindow> window;
    WebProcessRecovery recovery;
};

// The setup step, once the main window exists.
Status setup_app() {
    log::info("quorvex_lib", "Quorvex starting up...");
    return {};
}

Status create_main_window(Shell& shell) {
    const AppContext& context = *shell.context;
    window::WindowOptions options;
    options.title = context.window.title;
    options.width = context.window.width;
    options.height = context.window.height;
    options.min_width = context.window.min_width;
    options.min_height = context.window.min_height;
    options.centred = context.window.centred;
    const fs::path web_data = app_folder_or_temp(platform::app_data_dir(), "") / "webview";
    options.data_dir = web_data / "data";
    options.cache_dir = web_data / "cache";
    options.page_scheme = kPageScheme;
    options.asset_scheme = kAssetScheme;
    options.bridge_global = kBridgeGlobal;
    options.user_scripts = {shell_page_script()};
    if (!shell.hooks.page_script.empty()) options.user_scripts.push_back(shell.hooks.page_script);
    options.icon_png = context.icon_png;

    options.page_handler = [&context](const std::string& path) {
        window::SchemeReply reply;
        auto answer = serve_page_request(context.assets, context.security_policy, path, fresh_nonce());
        if (!answer) {
            reply.status = 404;
            reply.error = "Not found: " + path;
            return reply;
        }
        reply.content_type = answer->content_type;
        reply.body = std::move(answer->body);
        if (answer->policy) reply.headers.emplace_back("Content-Security-Policy", *answer->policy);
        return reply;
    };
    options.asset_handler = [scope = shell.asset_scope.get(), thumbnails = &shell.thumbnails](const std::string& path) {
        return serve_asset_request(*scope, path, thumbnails);
    };
    options.message_handler = [&shell](const std::string& message, window::PageReply reply) {
        CallReply call{[reply](std::string json) { reply.resolve_json(std::move(json)); },
                       [reply](std::string text) { reply.reject(std::move(text)); }};
        if (shell.hooks.page_call && shell.hooks.page_call(message, call)) return;
        shell.router->handle(message, std::move(call));
    };
    options.on_load_finished = [&shell] {
        if (shell.hooks.page_loaded && shell.window) shell.hooks.page_loaded(shell.window);
    };
    options.on_closed = [] { gtk_main_quit(); };
    options.on_web_process_ended = [&shell](const std::string& reason) {
        const auto action = shell.recovery.on_end(WebProcessRecovery::Clock::now());
        const std::string text = WebProcessRecovery::log_text(action, reason);
        const bool reload = action == WebProcessRecovery::Action::Reload;
        if (reload) log::warn("quorvex_lib", "{}", text);
        else log::error("quorvex_lib", "{}", text);
        if (shell.hooks.web_process_ended) shell.hooks.web_process_ended(reload);
        if (!shell.window) return;
        if (reload) shell.window->reload();
        else shell.window->show_message(WebProcessRecovery::message_text(reason));
    };

    auto window = window::WebWindow::create(std::move(options));
    if (!window) return std::unexpected(window.error());
    shell.window = *window;
    shell.services.attach(shell.window);
    shell.app_handle->attach(shell.window);
    return {};
}

}  // namespace

std::optional<std::string> initial_file_from_args(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(args[1]), ec)) return std::nullopt;
    // The page loads the file by address, which has no working folder: a path
    // typed in a terminal is made absolute here. Only "." steps are dropped;
    // a ".." may follow a link, and links are kept as given.
    const fs::path absolute = fs::absolute(fs::path(args[1]), ec);
    if (ec) return std::nullopt;
    fs::path cleaned;
    for (const auto& part : absolute)
        if (part != ".") cleaned /= part;
    return cleaned.string();
}

void run(std::optional<std::string> initial_file, StartupHooks hooks) {
    static Shell shell;  // kept until the process ends
    shell.hooks = std::move(hooks);

    // Services: events and the opener reach the window through the app handle;
    // dialogs, folder listing and the opener rule through the router.
    // The command table creates the managed records (converter, watch, and the
    // integration state holding the initial file) and its runtime.
    shell.commands = app::make_command_table(shell.app_handle, std::move(initial_file));

    // The context is built on a thread of its own with an 8 MiB stack.
    bool built = false;
    auto started = run_on_startup_thread([&] {
        try {
            shell.context = std::make_unique<AppContext>(generated_context());
            built = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Failed to build the application context: %s\n", e.what());
        }
    });
    if (!started) fatal(started.error().outermost());
    if (!built) fatal("Failed to build the application context");

    // Build the application: the display, then the logger (folder and file).
    if (!gtk_init_check(nullptr, nullptr)) fatal("error while running application: cannot open display");
    LogSettings log_settings;
    log_settings.folder = app_folder_or_temp(platform::log_dir(), "logs");
    if (auto logging = install_logging(log_settings); !logging) {
        fatal("error while running application: " + logging.error().joined());
    }
    shell.asset_scope = std::make_unique<FolderScope>(FolderScope::for_user(shell.context->asset_scope));
    if (shell.hooks.services) shell.replaced_services = shell.hooks.services(shell.services);
    ShellServices& services = shell.replaced_services ? *shell.replaced_services : shell.services;
    shell.router = std::make_unique<BridgeRouter>(*shell.commands, services,
                                                  FolderScope::for_user(shell.context->fs_scope),
                                                  shell.context->window.label);

    // When the loop is ready: the window, then the setup step.
    g_idle_add(
        [](gpointer) -> gboolean {
            if (auto created = create_main_window(shell); !created) {
                fatal("Failed to setup app: " + created.error().joined());
            }
            if (auto setup = setup_app(); !setup) fatal("Failed to setup app: " + setup.error().joined());
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();

    // The window is gone: end now, also while a watch or a batch still runs.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace quorvex::desktop
