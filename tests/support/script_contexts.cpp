#include "support/script_contexts.hpp"

#include <dlfcn.h>

#include <atomic>

#include <JavaScriptCore/JSContextRef.h>

namespace {

std::atomic<int> made{0};

template <class Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// WebKit makes every script context through one of these; counted here and
// passed on to the library.
extern "C" JSGlobalContextRef JSGlobalContextCreate(JSClassRef global_class) {
    ++made;
    static auto* const next = next_definition<JSGlobalContextRef (*)(JSClassRef)>("JSGlobalContextCreate");
    return next(global_class);
}

extern "C" JSGlobalContextRef JSGlobalContextCreateInGroup(JSContextGroupRef group, JSClassRef global_class) {
    ++made;
    static auto* const next =
        next_definition<JSGlobalContextRef (*)(JSContextGroupRef, JSClassRef)>("JSGlobalContextCreateInGroup");
    return next(group, global_class);
}

namespace quorvex::test {

int script_contexts_made() { return made; }

}  // namespace quorvex::test
