#pragma once
// Admission of AVIF encodes by the pixels they work on. One 20-megapixel
// encode at 10-bit 4:4:4 holds about 35 bytes per pixel in the AV1 encoder's
// frames, and every encode already spreads over all cores, so running every
// batch item's encode at once only piles up memory. Encodes wait here until
// the pixels in flight leave room for theirs; one is always let in when none
// is running, however large.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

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

    // Blocks until `pixels` fit beside those in flight (or nothing is in flight).
    [[nodiscard]] Ticket admit(std::uint64_t pixels);

    std::uint64_t in_flight() const;

private:
    void release(std::uint64_t pixels);

    const std::uint64_t budget_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::uint64_t in_flight_ = 0;
};

// The process-wide admission of AVIF encodes.
PixelAdmission& avif_admission();

}  // namespace quorvex::converter::encoders
