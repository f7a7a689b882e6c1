/*
 * Runs plan_resize over a table of source sizes, ResizeModes and the lock and no_up flags, and
 * compares the whole ResizePlan it returns. That plan holds the size to scale to, the size of the
 * output and whether the output is cropped from the scaled image. Each PlanCase becomes its own
 * named test through gtest's value-parameterised suites. The two PrintTo overloads make failures
 * show a plan as its sizes and a case as its name.
 */
#include "converter/formats/resize/plan.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quorvex::converter {

// Declared in the converter namespace so gtest finds it by argument-dependent lookup for
// ResizePlan; the printed order matches the field order of the brace-initialised plans in the
// table.
void PrintTo(const ResizePlan& p, std::ostream* os) {
    *os << p.resize_width << "x" << p.resize_height << " / " << p.output_width << "x" << p.output_height
        << (p.crop ? " / crop" : " / no crop");
}

namespace {

using records::ResizeMode;

struct PlanCase {
    std::string name;
    std::uint32_t width, height;
    ResizeMode mode;
    // From the table: lock keeps the source ratio in exact mode, so 300x300 from 1000x500 gives
    // 300x150. no_up stops growth, so exact 2000x300 gives 1000x300 without the lock and 600x300
    // with it, where the smaller factor 0.6 scales both sides.
    bool lock, no_up;
    // Fields in order: resize width and height, output width and height, crop. In cover mode,
    // 400x400 from 1000x500 takes the larger of 0.4 and 0.8, so the image is scaled to 800x400 and
    // cropped to 400x400.
    ResizePlan expected;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// A plan with no crop whose output is the scaled size; every row outside cover mode expects this
// shape.
ResizePlan same(std::uint32_t w, std::uint32_t h) { return {w, h, w, h, false}; }

// Empty fixture; TEST_P needs a class to read each PlanCase through GetParam.
class PlanResizeTable : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanResizeTable, GivesThePlannedSizes) {
    const PlanCase& c = GetParam();
    // Percentages round halves away from zero: 50% of 5x3 is 2.5x1.5, expected as 3x2, and 33% of
    // 1000x500 is 330x165.
    const ResizePlan got = plan_resize(c.width, c.height, c.mode, c.lock, c.no_up);
    // Fit boxes use the smaller factor: 4000x3000 into 1920x1080 takes min(0.48, 0.36) = 0.36 and
    // gives 1440x1080. Results saturate: 200% of 4294967295 stays 4294967295.
    EXPECT_EQ(got, c.expected);
}

// Source 1000 x 500 unless stated; flags off unless stated.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlanResizeTable,
    testing::Values(
        PlanCase{"none", 1000, 500, ResizeMode::none(), false, false, same(1000, 500)},
        PlanCase{"none_no_up_lock", 1000, 500, ResizeMode::none(), true, true, same(1000, 500)},
        PlanCase{"percent_50", 1000, 500, ResizeMode::percentage(50), false, false, same(500, 250)},
        PlanCase{"percent_33", 1000, 500, ResizeMode::percentage(33), false, false, same(330, 165)},
        PlanCase{"percent_0_is_at_least_1", 1000, 500, ResizeMode::percentage(0), false, false, same(1, 1)},
        PlanCase{"percent_halves_away_from_zero", 5, 3, ResizeMode::percentage(50), false, false, same(3, 2)},
        PlanCase{"exact_lock", 1000, 500, ResizeMode::exact(300, 300), true, false, same(300, 150)},
        PlanCase{"exact_no_lock", 1000, 500, ResizeMode::exact(300, 300), false, false, same(300, 300)},
        PlanCase{"exact_zero_no_lock", 1000, 500, ResizeMode::exact(0, 0), false, false, same(1, 1)},
        PlanCase{"fit_800_lock", 1000, 500, ResizeMode::fit_within(800, 800), true, false, same(800, 400)},
        PlanCase{"fit_800_no_lock", 1000, 500, ResizeMode::fit_within(800, 800), false, false, same(800, 400)},
        PlanCase{"fit_enlarges", 1000, 500, ResizeMode::fit_within(2000, 2000), false, false, same(2000, 1000)},
        PlanCase{"fit_no_up_lock", 1000, 500, ResizeMode::fit_within(2000, 2000), true, true, same(1000, 500)},
        PlanCase{"fit_zero_side", 1000, 500, ResizeMode::fit_within(0, 100), false, false, same(1, 1)},
        PlanCase{"fit_landscape_box", 4000, 3000, ResizeMode::fit_within(1920, 1080), true, true, same(1440, 1080)},
        PlanCase{"fit_portrait", 3000, 4000, ResizeMode::fit_within(1920, 1920), true, true, same(1440, 1920)},
        PlanCase{"width", 1000, 500, ResizeMode::width(250), false, false, same(250, 125)},
        PlanCase{"height", 1000, 500, ResizeMode::height(99), false, false, same(198, 99)},
        PlanCase{"width_zero", 1000, 500, ResizeMode::width(0), false, false, same(1, 1)},
        PlanCase{"cover", 1000, 500, ResizeMode::cover(400, 400), false, false, {800, 400, 400, 400, true}},
        PlanCase{"cover_no_up", 1000, 500, ResizeMode::cover(400, 400), true, true, {800, 400, 400, 400, true}},
        PlanCase{"cover_scale_1", 1000, 500, ResizeMode::cover(800, 500), false, false, {1000, 500, 800, 500, true}},
        PlanCase{"cover_enlarges", 1000, 500, ResizeMode::cover(800, 800), false, false, {1600, 800, 800, 800, true}},
        PlanCase{"cover_zero", 1000, 500, ResizeMode::cover(0, 0), false, false, {0, 0, 0, 0, true}},
        PlanCase{"no_up_exact_no_lock", 1000, 500, ResizeMode::exact(2000, 300), false, true, same(1000, 300)},
        PlanCase{"no_up_exact_lock", 1000, 500, ResizeMode::exact(2000, 300), true, true, same(600, 300)},
        PlanCase{"no_up_percent_lock", 1000, 500, ResizeMode::percentage(150), true, true, same(1000, 500)},
        PlanCase{"no_up_percent_no_lock", 1000, 500, ResizeMode::percentage(150), false, true, same(1000, 500)},
        PlanCase{"no_up_width", 1000, 500, ResizeMode::width(2000), true, true, same(1000, 500)},
        // Without the lock an enlarging side is capped on its own.
        PlanCase{"no_up_no_lock_one_side", 1000, 500, ResizeMode::exact(500, 900), false, true, same(500, 500)},
        PlanCase{"no_up_cover_crops", 1000, 500, ResizeMode::cover(800, 800), true, true, {1000, 500, 800, 500, true}},
        PlanCase{"no_up_cover_no_crop", 1000, 500, ResizeMode::cover(2000, 2000), true, true, same(1000, 500)},
        PlanCase{"no_up_cover_zero", 1000, 500, ResizeMode::cover(0, 0), true, true, same(1, 1)},
        // Ratios of a zero-sized source are not numbers: R gives 0, R1 gives 1.
        PlanCase{"zero_source_percent", 0, 0, ResizeMode::percentage(50), false, false, same(1, 1)},
        PlanCase{"zero_source_fit", 0, 500, ResizeMode::fit_within(100, 100), false, false, same(1, 100)},
        PlanCase{"zero_source_cover", 0, 0, ResizeMode::cover(10, 20), false, false, {10, 20, 10, 20, true}},
        // Huge factors saturate at the u32 maximum instead of wrapping.
        PlanCase{"percent_saturates", 4294967295u, 1, ResizeMode::percentage(200), false, false,
                 same(4294967295u, 2)}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex::converter
