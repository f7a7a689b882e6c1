#pragma once
// Finishes a request of one of the window's URI schemes. Main thread only;
// the request is finished exactly once and stays the caller's to release.

#include <string>

#include "platform/window/scheme_reply.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace quorvex::window {

// Answers with `reply`: its body or file when its status is 200, otherwise a
// failed load carrying its error.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeReply reply);

// Answers with an HTTP response of any status whose body is `body`: the page
// reads it whatever the status (a page call's error travels this way).
void finish_with_body(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                      std::string body);

}  // namespace quorvex::window
