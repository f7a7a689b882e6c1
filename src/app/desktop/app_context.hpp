#pragma once
// The desktop program's fixed configuration and embedded page, built once at
// start-up. Nothing here is read from a file or changes while it runs.

#include <string>
#include <vector>

#include "app/app_release.hpp"
#include "app/desktop/embedded_assets.hpp"
#include "app/desktop/folder_scope.hpp"

namespace quorvex::desktop {

struct PackageInfo {
    std::string product_name = "Quorvex";
    std::string version{app::APP_VERSION};
    std::string identifier = "com.halvorn.quorvex";
    std::string package_name = "quorvex";
    std::string description = "Professional AVIF image converter";
    std::string authors = "Halvorn Studio";
};

struct WindowConfig {
    std::string label = "main";
    std::string title = "Quorvex";
    int width = 1400;
    int height = 900;
    int min_width = 1000;
    int min_height = 700;
    bool centred = true;
};

// Deployment settings of the update check: the manifest address template and
// the public key that verifies published updates.
struct UpdaterConfig {
    std::string endpoint;
    std::string pubkey;
};

inline constexpr const char* kPageScheme = "quorvex";
inline constexpr const char* kAssetScheme = "quorvex-asset";
// The global through which the page posts its calls (ui/src/bridge).
inline constexpr const char* kBridgeGlobal = "__QUORVEX_NATIVE__";

struct AppContext {
    PackageInfo package;
    WindowConfig window;
    // Completed per HTML answer (script hashes, style nonce).
    std::string security_policy;
    std::vector<ScopeFolder> asset_scope;
    std::vector<ScopeFolder> fs_scope;
    bool require_literal_leading_dot = false;
    UpdaterConfig updater;
    EmbeddedAssetTable assets;
    // PNG of the window icon ("/icon.png" of the page), empty when absent.
    std::string icon_png;
};

// Builds the context; runs once, on the start-up thread.
AppContext generated_context();

}  // namespace quorvex::desktop
