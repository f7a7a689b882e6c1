/*
 * Tests FolderScope, which decides whether a path lies inside a set of allowed folders, and the
 * two callers built on it: serve_asset_request for asset URLs and list_folder_json for folder
 * listings. The fixture lays out the scope folder, a sibling whose name starts with the same
 * prefix, an outside folder, and links crossing between them in both directions. Each case checks
 * that the decision follows where a path really leads, not how its text reads. resolve and open
 * are expected to agree on every case, and open's result names the same file resolve returns.
 */
#include "app/desktop/folder_scope.hpp"

#include <gtest/gtest.h>

#include "app/desktop/asset_request.hpp"
#include "app/desktop/folder_listing.hpp"
#include "support/result_matchers.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::desktop {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// allowed/ is the scope; allowed2/ shares its name as a prefix; outside/ is out.
struct ScopeFixture : ::testing::Test {
    ScratchDir temp;
    fs::path allowed = temp.path() / "allowed";
    // The scope holds only allowed; allowed2 and outside exist only to be refused.
    FolderScope scope{std::vector<fs::path>{allowed}};

    void SetUp() override {
        temp.write("allowed/pic.png", "\x89PNG\r\n\x1a\n");
        temp.write("allowed/.hidden/inner.jpg");
        temp.write("allowed2/pic.png");
        temp.write("outside/secret.png");
        // A file link and a folder link lead from inside to outside, and one link leads from
        // outside back to a file inside.
        fs::create_symlink(temp.path() / "outside/secret.png", allowed / "link-out.png");
        fs::create_symlink(temp.path() / "outside", allowed / "dir-out");
        fs::create_symlink(allowed / "pic.png", temp.path() / "outside/link-in.png");
    }
};

TEST_F(ScopeFixture, ResolvesAndOpensOnlyWhatLiesInside) {
    struct Case {
        fs::path path;
        bool allowed;
    };
    // A path is allowed only if it exists and, after links and .. are followed, lands inside the
    // folder; the folder itself counts as inside.
    const Case cases[] = {
        {allowed / "pic.png", true},
        {allowed / ".hidden/inner.jpg", true},                  // dot names are matched too
        {allowed, true},
        {allowed / "sub/../pic.png", false},                    // sub/ does not exist
        {allowed / "../outside/secret.png", false},             // ".." out of the folder
        {allowed / ".hidden/../../outside/secret.png", false},
        {allowed / "link-out.png", false},                      // a link pointing out
        {allowed / "dir-out/secret.png", false},                // a folder link pointing out
        {temp.path() / "allowed2/pic.png", false},              // same prefix, other folder
        {temp.path() / "outside/link-in.png", true},            // a link from outside to a file inside
        {allowed / "missing.png", false},
        {"allowed/pic.png", false},                             // relative
    };
    for (const auto& c : cases) {
        auto resolved = scope.resolve(c.path);
        EXPECT_EQ(resolved.has_value(), c.allowed) << c.path;
        if (resolved) {
            // A resolved path is absolute, so callers never depend on the working folder.
            EXPECT_TRUE(resolved->is_absolute());
        }
        // Opened, the same is decided on where the descriptor leads.
        auto opened = scope.open(c.path);
        EXPECT_EQ(opened.has_value(), c.allowed) << c.path;
        if (opened && resolved) {
            // When both succeed they must name the same file, so checking one path and opening
            // another cannot happen.
            EXPECT_EQ(opened->path, *resolved);
        }
    }
    // Both refusals report the path as given, not its link target, in the outermost error message.
    const auto refused = scope.open(allowed / "link-out.png");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().outermost(),
              "Path is outside the allowed folders: " + (allowed / "link-out.png").string());
    EXPECT_EQ(scope.resolve(allowed / "link-out.png").error().outermost(),
              "Path is outside the allowed folders: " + (allowed / "link-out.png").string());
}

TEST_F(ScopeFixture, AFolderGivenThroughALinkIsMatchedByItsTarget) {
    // Both the scope folder and the checked path are matched by their real location, so a path
    // spelled with the real folder name matches a scope given through a link.
    fs::create_symlink(allowed, temp.path() / "alias");
    FolderScope through_link({temp.path() / "alias"});
    EXPECT_TRUE(through_link.resolve(allowed / "pic.png"));
    EXPECT_FALSE(through_link.resolve(temp.path() / "outside/secret.png"));
}

TEST_F(ScopeFixture, AssetRequestsServeFilesInsideOnly) {
    // Turns an absolute path into a request path by percent-encoding every byte except letters,
    // digits, '.', '-' and '_'; slashes are encoded too, so "/tmp" becomes "/%2Ftmp".
    auto encoded = [](const fs::path& p) {
        std::string out = "/";
        for (unsigned char c : p.string()) {
            if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
            else {
                char buf[4];
                // buf has room for '%', two hex digits and the terminator.
                std::snprintf(buf, sizeof buf, "%%%02X", c);
                out += buf;
            }
        }
        return out;
    };
    auto ok = serve_asset_request(scope, encoded(allowed / "pic.png"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.content_type, "image/png");
    ASSERT_TRUE(ok.file);
    // The answer carries an open descriptor to the canonical file, so the file is not looked up by
    // path a second time.
    EXPECT_EQ(descriptor_path(*ok.file), fs::canonical(allowed / "pic.png"));

    EXPECT_EQ(serve_asset_request(scope, encoded(allowed / "link-out.png")).status, 403);
    EXPECT_EQ(serve_asset_request(scope, encoded(allowed / "../outside/secret.png")).status, 403);
    // A missing file gets the same 403 as one outside the scope, because resolve refuses both.
    EXPECT_EQ(serve_asset_request(scope, encoded(allowed / "missing.png")).status, 403);
    EXPECT_EQ(serve_asset_request(scope, encoded(allowed / ".hidden")).status, 404);  // a folder is no file
    // A refused request carries no descriptor.
    EXPECT_FALSE(serve_asset_request(scope, encoded(allowed / "link-out.png")).file);
}

TEST_F(ScopeFixture, FolderListingIsFlatAndScoped) {
    // The listing holds direct entries only, in name order, each typed after its links are
    // followed: dir-out shows as a folder and link-out.png as a file.
    auto listing = list_folder_json(scope, allowed.string());
    ASSERT_OK(listing);
    EXPECT_EQ(*listing,
              R"([{"isDirectory":true,"isFile":false,"name":".hidden"},)"
              R"({"isDirectory":true,"isFile":false,"name":"dir-out"},)"
              R"({"isDirectory":false,"isFile":true,"name":"link-out.png"},)"
              R"({"isDirectory":false,"isFile":true,"name":"pic.png"}])");
    EXPECT_FALSE(list_folder_json(scope, (temp.path() / "outside").string()));
    // A folder link that leads out is refused as a listing target even though it appears in the
    // listing above.
    EXPECT_FALSE(list_folder_json(scope, (allowed / "dir-out").string()));
    EXPECT_FALSE(list_folder_json(scope, (allowed / "pic.png").string()));  // not a folder
}

}  // namespace
}  // namespace quorvex::desktop
