/*
 * Gives lcms2 a memory plugin that charges every allocation against a byte budget kept as the
 * context's user data. An allocation that would pass the limit fails and returns null. Each block
 * starts with a header holding its size and budget, so freeing it gives those bytes back.
 * bounded_profile_context creates a context that owns its Budget. ContextDeleter deletes the
 * context first and the Budget after it.
 */
#include "converter/formats/colour/profile_context.hpp"

#include <lcms2_plugin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quorvex::converter::colour {
namespace {

// used is atomic, so concurrent allocations charged to the same budget keep an exact count.
struct Budget {
    std::size_t limit = 0;
    std::atomic<std::size_t> used{0};
};

// Each block carries its size and the budget it was charged to, so that
// freeing it returns the bytes, whichever context lcms2 names then. 16
// bytes keep malloc's alignment.
struct alignas(16) BlockHeader {
    std::size_t size;
    Budget* budget;
};

Budget* budget_of(cmsContext context) {
    return context == nullptr ? nullptr : static_cast<Budget*>(cmsGetContextUserData(context));
}

// The test is written as size > limit - used so that used + size cannot overflow. With limit 1000,
// used 900 and size 200, the test compares 200 > 100 and refuses. If another thread changes used
// first, the exchange fails and the loop tries again with the fresh value.
bool charge(Budget* budget, std::size_t size) {
    if (budget == nullptr) return true;  // lcms2's bookkeeping of the context itself
    std::size_t used = budget->used.load(std::memory_order_relaxed);
    do {
        if (size > budget->limit - used) return false;
    } while (!budget->used.compare_exchange_weak(used, used + size, std::memory_order_relaxed));
    return true;
}

void* bounded_malloc(cmsContext context, cmsUInt32Number size) {
    Budget* budget = budget_of(context);
    if (!charge(budget, size)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) {
        // The charge is returned when malloc itself fails.
        if (budget != nullptr) budget->used.fetch_sub(size, std::memory_order_relaxed);
        return nullptr;
    }
    header->size = size;
    header->budget = budget;
    return header + 1;
}

void bounded_free(cmsContext, void* block) {
    if (block == nullptr) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    // The budget is taken from the header, so the refund goes to the budget that was charged.
    if (header->budget != nullptr) header->budget->used.fetch_sub(header->size, std::memory_order_relaxed);
    std::free(header);
}

void* bounded_realloc(cmsContext context, void* block, cmsUInt32Number size) {
    // Every realloc allocates a new block and copies the smaller of the two sizes. If that
    // allocation fails, the old block is left untouched.
    void* moved = bounded_malloc(context, size);
    if (moved == nullptr || block == nullptr) return moved;
    const auto* header = static_cast<BlockHeader*>(block) - 1;
    std::memcpy(moved, block, std::min<std::size_t>(header->size, size));
    bounded_free(context, block);
    return moved;
}

cmsPluginMemHandler bounded_memory_plugin() {
    cmsPluginMemHandler plugin{};
    plugin.base.Magic = cmsPluginMagicNumber;
    plugin.base.ExpectedVersion = LCMS_VERSION;
    plugin.base.Type = cmsPluginMemHandlerSig;
    plugin.MallocPtr = bounded_malloc;
    plugin.FreePtr = bounded_free;
    plugin.ReallocPtr = bounded_realloc;
    return plugin;  // zeroing, calloc and dup default to lcms2's own, over these
}

}  // namespace

void ContextDeleter::operator()(cmsContext context) const {
    // The budget is read while the context still exists and is deleted only after the context.
    Budget* budget = budget_of(context);
    cmsDeleteContext(context);
    delete budget;
}

ProfileContext bounded_profile_context(std::size_t budget) {
    // Static, so the plugin outlives every context made from it.
    static cmsPluginMemHandler plugin = bounded_memory_plugin();
    auto* owned = new Budget;
    owned->limit = budget;
    cmsContext context = cmsCreateContext(&plugin, owned);
    if (context == nullptr) {
        // Nothing else owns the Budget when creation fails.
        delete owned;
        return nullptr;
    }
    return ProfileContext(context);
}

}  // namespace quorvex::converter::colour
