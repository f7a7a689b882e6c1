/*
 * Turns a source size and a resize mode into a ResizePlan: the size to scale to, the size to
 * output, and whether the scaled image is cropped to the output. plan_rule applies the mode alone.
 * plan_resize then, when upscaling is prevented, caps the scaled size at the source size and
 * either rescales proportionally or shrinks the output to fit. Sizes are rounded to whole pixels
 * and mostly forced to at least 1.
 */
#include "converter/formats/resize/plan.hpp"

#include <algorithm>
#include <cmath>

namespace quorvex::converter {
namespace {

using Kind = records::ResizeMode::Kind;

// Nearest integer, halves away from zero, clamped to the u32 range; NaN gives 0.
std::uint32_t round_u32(double x) {
    // The single test `!(x > 0.0)` sends negatives, zero and NaN to 0.
    if (!(x > 0.0)) return 0;  // also NaN
    const double r = std::round(x);
    // Clamping to the u32 maximum before the cast keeps the conversion defined for huge ratios.
    if (r >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(r);
}

std::uint32_t round_at_least_1(double x) { return std::max<std::uint32_t>(1, round_u32(x)); }
std::uint32_t at_least_1(std::uint32_t n) { return std::max<std::uint32_t>(1, n); }

// fmin/fmax already ignore a NaN operand and take the other one.
double min_ratio(double a, double b) { return std::fmin(a, b); }
double max_ratio(double a, double b) { return std::fmax(a, b); }

ResizePlan same_size(std::uint32_t w, std::uint32_t h) { return {w, h, w, h, false}; }

ResizePlan proportional(double W, double H, double s) {
    return same_size(round_at_least_1(W * s), round_at_least_1(H * s));
}

ResizePlan plan_rule(std::uint32_t source_width, std::uint32_t source_height, const records::ResizeMode& mode,
                     bool lock_aspect_ratio) {
    const double W = source_width;
    const double H = source_height;
    switch (mode.kind) {
        case Kind::None: return same_size(source_width, source_height);
        case Kind::Percentage: {
            // For example, a = 50 on a 640x480 source gives factor 0.5 and a 320x240 plan.
            const double factor = static_cast<double>(mode.a) / 100.0;
            return proportional(W, H, factor);
        }
        case Kind::Exact:
            // The smaller ratio makes the result fit inside a x b. For example, 800x600 into
            // 400x400 takes min(0.5, 0.667) = 0.5 and gives 400x300.
            if (lock_aspect_ratio) return proportional(W, H, min_ratio(mode.a / W, mode.b / H));
            return same_size(at_least_1(mode.a), at_least_1(mode.b));
        case Kind::FitWithin: return proportional(W, H, min_ratio(mode.a / W, mode.b / H));
        case Kind::Width: return same_size(at_least_1(mode.a), round_at_least_1(H * (mode.a / W)));
        case Kind::Height: return same_size(round_at_least_1(W * (mode.a / H)), at_least_1(mode.a));
        case Kind::Cover: {
            // The larger ratio makes the scaled image cover a x b, and std::max keeps rounding
            // from landing below it. For example, 800x600 to 400x400 has s = 0.667, scales to
            // 533x400 and crops to 400x400.
            const double s = max_ratio(mode.a / W, mode.b / H);
            return {std::max(mode.a, round_u32(W * s)), std::max(mode.b, round_u32(H * s)), mode.a, mode.b, true};
        }
    }
    // This line is reached only for a kind value outside the enumerators.
    return same_size(source_width, source_height);
}

}  // namespace

ResizePlan plan_resize(std::uint32_t source_width, std::uint32_t source_height, const records::ResizeMode& mode,
                       bool lock_aspect_ratio, bool prevent_upscale) {
    const ResizePlan rule = plan_rule(source_width, source_height, mode, lock_aspect_ratio);
    if (!prevent_upscale) return rule;

    const std::uint32_t tw = std::min(source_width, rule.resize_width);
    const std::uint32_t th = std::min(source_height, rule.resize_height);
    const bool cover = mode.kind == Kind::Cover;
    // When a locked, non-cover rule would grow either side, the source is rescaled by the capped
    // ratio. For example, a 200x100 source with Width 400 has a rule of 400x200, capped to
    // 200x100, which gives s = 1.
    if (lock_aspect_ratio && !cover && (rule.resize_width > source_width || rule.resize_height > source_height)) {
        const double W = source_width;
        const double H = source_height;
        return proportional(W, H, min_ratio(tw / W, th / H));
    }
    ResizePlan plan;
    // Cover still crops if the capped size exceeds the output. For example, a 300x300 source with
    // Cover 400x200 has a rule that scales to 400x400, capped to 300x300. That is taller than 200,
    // so the plan resizes to 300x300, crops and outputs 300x200.
    plan.crop = cover && (tw > rule.output_width || th > rule.output_height);
    plan.resize_width = at_least_1(tw);
    plan.resize_height = at_least_1(th);
    plan.output_width = at_least_1(std::min(tw, rule.output_width));
    plan.output_height = at_least_1(std::min(th, rule.output_height));
    return plan;
}

}  // namespace quorvex::converter
