#include "converter/formats/encode/avif_admission.hpp"

namespace quorvex::converter::encoders {
namespace {

// A 20-megapixel photo beside smaller ones, or a few smaller ones: their
// encoders' threads fill the cores through each other's single-threaded
// stretches (frame set-up, the final write). A smaller budget left cores idle
// and the batch slower; a larger one only added memory (bench/avif/README.md).
constexpr std::uint64_t kAvifPixelsInFlight = 36'000'000;

}  // namespace

PixelAdmission::Ticket PixelAdmission::admit(std::uint64_t pixels) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return in_flight_ == 0 || in_flight_ + pixels <= budget_; });
    in_flight_ += pixels;
    return Ticket(*this, pixels);
}

std::uint64_t PixelAdmission::in_flight() const {
    std::lock_guard lock(mutex_);
    return in_flight_;
}

void PixelAdmission::release(std::uint64_t pixels) {
    {
        std::lock_guard lock(mutex_);
        in_flight_ -= pixels;
    }
    room_.notify_all();
}

PixelAdmission& avif_admission() {
    static PixelAdmission admission(kAvifPixelsInFlight);
    return admission;
}

}  // namespace quorvex::converter::encoders
