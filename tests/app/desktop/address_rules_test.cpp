/*
 * Tests three address checks of the desktop shell. opener_allows and check_opener_address accept
 * only web, mail and phone addresses that match a case-sensitive pattern. check_permission grants
 * the window labelled "main" a fixed list of services, matched by exact name.
 * local_paths_from_uri_list turns a dropped URI list into decoded local paths.
 */
#include <gtest/gtest.h>

#include "app/desktop/opener_rule.hpp"
#include "app/desktop/permissions.hpp"
#include "platform/window/uri_list.hpp"

namespace quorvex::desktop {
namespace {

TEST(OpenerRule, AllowsWebMailAndPhoneAddressesOnly) {
    // Past the scheme a web address needs a word character and at least one more; a leading space
    // or a second line with another address is refused.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com", true},
        {"http://example.com/path?q=1", true},
        {"mailto:someone@example.com", true},
        {"tel:0123456789", true},
        {"https://a", false},               // a word character and at least one more
        {"https://ab", true},
        {"https://", false},
        {"https:///etc/passwd", false},     // no word character after the scheme
        {"https://-x.com", false},
        {"file:///etc/passwd", false},
        {"/home/user/picture.png", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.com", false},     // the pattern is case-sensitive
        {" https://example.com", false},
        {"ftp://example.com", false},
        {"https://example.com\nfile:///x", false},
        {"", false},
    };
    for (const auto& [address, allowed] : cases) EXPECT_EQ(opener_allows(address), allowed) << address;
    EXPECT_TRUE(check_opener_address("https://example.com"));
    // rfind with position 0 checks that the message starts with this text, whatever may follow it.
    EXPECT_EQ(check_opener_address("file:///x").error().outermost().rfind("Not allowed to open url file:///x", 0), 0u);
}

TEST(Permissions, MainWindowMayUseItsGrantedServices) {
    for (auto op : {"dialog.open", "dialog.save", "dialog.message", "fs.readDir", "opener.openUrl"}) {
        EXPECT_TRUE(check_permission("main", op)) << op;
    }
    // A service not on the list, a listed name in other case, and any window other than "main" are
    // all refused with the same form of message.
    EXPECT_EQ(check_permission("main", "fs.writeFile").error().outermost(), "Command fs.writeFile not allowed by ACL");
    EXPECT_EQ(check_permission("main", "Dialog.Open").error().outermost(), "Command Dialog.Open not allowed by ACL");
    EXPECT_EQ(check_permission("other", "dialog.open").error().outermost(), "Command dialog.open not allowed by ACL");
}

TEST(UriList, LocalPathsOfADrop) {
    // Comment lines, non-file URIs and blank lines are skipped; %-escapes are decoded; CRLF and LF
    // both end a line, and a last line without one is kept.
    EXPECT_EQ(window::local_paths_from_uri_list("# comment\r\nfile:///home/me/a%20b.png\r\n"
                                                "https://example.com/x.png\r\nfile:///tmp/%C3%BC.jpg\n\n"
                                                "file:///last"),
              (std::vector<std::string>{"/home/me/a b.png", "/tmp/\xC3\xBC.jpg", "/last"}));
    EXPECT_TRUE(window::local_paths_from_uri_list("").empty());
    // A line that is not a URI yields nothing, and no error.
    EXPECT_TRUE(window::local_paths_from_uri_list("not a uri\n").empty());
}

}  // namespace
}  // namespace quorvex::desktop
