#include "app/desktop/app_context.hpp"

namespace quorvex::desktop {

namespace {

constexpr const char* kSecurityPolicy =
    "default-src 'self'; img-src 'self' quorvex-asset: data: blob:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; connect-src 'self'";

// Set per deployment (with the update endpoint, QUORVEX_UPDATE_ENDPOINT): the key
// that signs its releases. The key below is a placeholder until the release
// key is issued.
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDAwMDAwMDAwMDAwMDAwMApSV1FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQo=";

}  // namespace

AppContext generated_context() {
    AppContext context{
        .package = {},
        .window = {},
        .security_policy = kSecurityPolicy,
        .asset_scope = {ScopeFolder::Home, ScopeFolder::Document, ScopeFolder::Download, ScopeFolder::Picture,
                        ScopeFolder::Desktop, ScopeFolder::AppData, ScopeFolder::Temp},
        .fs_scope = {ScopeFolder::AppData, ScopeFolder::Download, ScopeFolder::Document, ScopeFolder::Picture,
                     ScopeFolder::Desktop, ScopeFolder::Home, ScopeFolder::Temp},
        .require_literal_leading_dot = false,
        .updater = {std::string(app::configured_update_endpoint()), kUpdatePublicKey},
        .assets = EmbeddedAssetTable(generated_asset_entries(), generated_script_hashes()),
        .icon_png = {},
    };
    context.icon_png = context.assets.get("/icon.png").value_or("");
    return context;
}

}  // namespace quorvex::desktop
