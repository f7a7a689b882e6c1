#pragma once
// Script the shell adds to every load of the page, before the page's own:
// web links with target "_blank" go to the system opener (not a navigation),
// and alert() shows the native message dialog.

namespace quorvex::desktop {

const char* shell_page_script();

}  // namespace quorvex::desktop
