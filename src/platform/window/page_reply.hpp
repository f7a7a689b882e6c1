#pragma once
// The answer to one page call. The page's promise stays pending until the
// reply is resolved or rejected, exactly once; both may be called from any
// thread and are carried out on the main thread.

#include <memory>
#include <string>

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace quorvex::window {

class PageReply {
public:
    // Takes a reference to `reply`; `context` is the calling page's script context.
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context);

    // Resolves the page's promise with the value of a JSON text.
    void resolve_json(std::string json) const;
    // Rejects the page's promise with an error carrying `message`.
    void reject(std::string message) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quorvex::window
