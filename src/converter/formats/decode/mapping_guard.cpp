#include "converter/formats/decode/mapping_guard.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace quorvex::converter::decode_io {
namespace {

// One guarded range. The handler may run while another thread fills or empties
// a slot, so each slot is a small sequence lock: `sequence` is odd while it is
// written, and a reader that sees it odd or changed skips the slot. That slot
// is never the one a fault belongs to: a range stays guarded for as long as
// anything reads its pages.
struct Slot {
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
    std::atomic<bool> taken{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// Inputs mapped at once: thumbnails, batch items and the watch together stay
// far below this; beyond it files are read instead.
constexpr std::size_t kSlots = 256;
std::array<Slot, kSlots> slots;

struct sigaction previous_action {};
std::uintptr_t page_size = 4096;
bool installed = false;

Slot* slot_holding(std::uintptr_t address) {
    for (Slot& slot : slots) {
        const std::uint32_t before = slot.sequence.load();
        if ((before & 1u) != 0) continue;
        const std::uintptr_t begin = slot.begin.load();
        const std::uintptr_t end = slot.end.load();
        if (slot.sequence.load() != before) continue;
        if (address >= begin && address < end) return &slot;
    }
    return nullptr;
}

// Zeros in place of the page, straight through the kernel: the handler must
// not go through wrappers that a sanitizer or allocator intercepts.
bool map_zeros_over(std::uintptr_t address) {
    const std::uintptr_t page = address & ~(page_size - 1);
    const long mapped = ::syscall(SYS_mmap, page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return mapped == static_cast<long>(page);
}

// What would have happened without us: the previous handler, or the default
// action (the faulting access runs again and ends the program).
void pass_on(int signal, siginfo_t* info, void* context) {
    if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
        previous_action.sa_sigaction(signal, info, context);
        return;
    }
    const auto handler = previous_action.sa_handler;
    if (handler == SIG_IGN && info->si_code <= 0) return;  // sent, not a fault: ignored as before
    if (handler == SIG_DFL || handler == SIG_IGN) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    handler(signal);
}

void on_sigbus(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (Slot* slot = info->si_code > 0 ? slot_holding(address) : nullptr; slot != nullptr && map_zeros_over(address)) {
        slot->damaged.store(true);
        errno = saved_errno;
        return;
    }
    errno = saved_errno;
    pass_on(signal, info, context);
}

bool install_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size > 0) page_size = static_cast<std::uintptr_t>(size);
        struct sigaction action {};
        action.sa_sigaction = on_sigbus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        installed = ::sigaction(SIGBUS, &action, &previous_action) == 0;
    });
    return installed;
}

}  // namespace

std::optional<GuardedRange> GuardedRange::guard(const void* begin, std::size_t length) {
    if (!install_handler()) return std::nullopt;
    for (std::size_t i = 0; i < kSlots; ++i) {
        Slot& slot = slots[i];
        bool free = false;
        if (!slot.taken.compare_exchange_strong(free, true)) continue;
        slot.sequence.fetch_add(1);
        slot.damaged.store(false);
        slot.begin.store(reinterpret_cast<std::uintptr_t>(begin));
        slot.end.store(reinterpret_cast<std::uintptr_t>(begin) + length);
        slot.sequence.fetch_add(1);
        return GuardedRange(static_cast<int>(i));
    }
    return std::nullopt;
}

GuardedRange::~GuardedRange() {
    if (slot_ < 0) return;
    Slot& slot = slots[static_cast<std::size_t>(slot_)];
    slot.sequence.fetch_add(1);
    slot.begin.store(0);
    slot.end.store(0);
    slot.sequence.fetch_add(1);
    slot.taken.store(false);
}

bool GuardedRange::damaged() const {
    return slot_ >= 0 && slots[static_cast<std::size_t>(slot_)].damaged.load();
}

}  // namespace quorvex::converter::decode_io
