#pragma once

namespace MInterpolation {
/// The non-negative half of the resampler's windowed-sinc low-pass kernel, 128 entries per
/// sample distance (cut-off 0.8314707 of Nyquist, zero crossings 1.2026882 samples apart);
/// entry 2463 is 0.
extern const double SincCoefficients[2464];
} // namespace MInterpolation
