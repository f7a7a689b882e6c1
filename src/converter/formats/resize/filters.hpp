#pragma once
// The convolution filters of the resizer, as functions of the distance in
// source pixels (before the support is widened for a downscale).

#include "records/conversion_options.hpp"

namespace quorvex::converter::resize_detail {

struct Filter {
    double support;  // the filter is zero at and beyond this distance
    double (*weight)(double x);
};

double triangle_weight(double x);
double catmull_rom_weight(double x);
double lanczos3_weight(double x);

// The filter of a convolution algorithm; nearest-neighbour has none.
Filter filter_for(records::ResizeAlgorithm algorithm);

}  // namespace quorvex::converter::resize_detail
