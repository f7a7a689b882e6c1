#pragma once
// The answer to one page call. The page's promise stays pending until the
// reply is resolved or rejected, exactly once; both may be called from any
// thread and are carried out on the main thread.

#include <memory>
#include <string>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace quorvex::window {

class PageReply {
public:
    // Takes a reference to `request`: the page's call, answered as its response.
    explicit PageReply(WebKitURISchemeRequest* request);

    // Resolves the page's promise with the value of a JSON text (null when
    // the text is no JSON).
    void resolve_json(std::string json) const;
    // Rejects the page's promise with an error carrying `message`.
    void reject(std::string message) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quorvex::window
