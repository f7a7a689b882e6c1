#pragma once
// Admission of AVIF conversions by the pixels they encode. One 20-megapixel
// encode at 10-bit 4:4:4 holds about 35 bytes per pixel in the AV1 encoder's
// frames, and every encode already spreads over all cores, so running every
// batch item's encode at once only piles up memory. Conversions are let in,
// in the order they ask (a smaller one may pass one that does not fit yet, a
// few times), while the pixels in flight leave room for theirs; one is always
// let in when none is running, however large.
//
// The budget is taken where conversions are started, before the input is
// decoded: a batch launches pool tasks only for admitted files, so no pool
// thread ever waits here and a waiting file holds no pixels yet.
// The page's thumbnails wait here too, for the pixels their decode holds, so
// that a screenful of tiny files declaring huge pictures does not stack.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvex::converter::encoders {

class PixelAdmission {
public:
    explicit PixelAdmission(std::uint64_t budget_pixels) : budget_(budget_pixels) {}
    PixelAdmission(const PixelAdmission&) = delete;
    PixelAdmission& operator=(const PixelAdmission&) = delete;

    // Holds its pixels in flight until destroyed.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), pixels_(other.pixels_) {}
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket() {
            if (owner_ != nullptr) owner_->release(pixels_);
        }

    private:
        friend class PixelAdmission;
        Ticket(PixelAdmission& owner, std::uint64_t pixels) : owner_(&owner), pixels_(pixels) {}
        PixelAdmission* owner_;
        std::uint64_t pixels_;
    };

    // Called with the ticket once admitted: on the asking thread when there
    // is room at once, otherwise on the thread whose release makes room. It
    // must not block (a batch only queues the file for a pool task).
    using Start = std::function<void(Ticket)>;

    // Queues a request after the earlier ones; never blocks.
    void request(std::uint64_t pixels, Start start);

    // Blocks the calling thread until admitted: for a thread that starts one
    // conversion of its own (a command's or the watch's), never a pool thread.
    [[nodiscard]] Ticket admit(std::uint64_t pixels);

    // What was admitted at once at most since construction or the last reset.
    struct Peaks {
        std::uint64_t pixels = 0;
        std::uint64_t tickets = 0;
    };
    Peaks peaks() const;
    void reset_peaks();

    std::uint64_t in_flight() const;
    std::uint64_t budget() const { return budget_; }

private:
    struct Waiting {
        std::uint64_t pixels;
        Start start;
        unsigned passed;  // later requests let in before this one
    };
    using Granted = std::vector<std::pair<std::uint64_t, Start>>;

    void release(std::uint64_t pixels);
    // Takes the waiting requests that fit, in order; under the lock.
    Granted grant_locked();
    void start_granted(Granted granted);

    const std::uint64_t budget_;
    mutable std::mutex mutex_;
    std::deque<Waiting> waiting_;
    std::uint64_t in_flight_ = 0;
    std::uint64_t tickets_ = 0;
    Peaks peaks_;
};

// The process-wide admission of AVIF conversions.
PixelAdmission& avif_admission();

}  // namespace quorvex::converter::encoders
