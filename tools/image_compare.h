// How far apart two pictures of the same view are, as peak signal-to-noise ratio: 10 log10
// of 255^2 over the mean squared difference of every colour sample, in decibels. Above about
// 40 dB a difference is hard to see; identical pictures are infinitely far above.
#pragma once

#include "platform/bitmap.h"

namespace nesoria {

// PSNR of `a` against `b` over all but their bottom `ignoreBottomRows` rows (a status bar that
// names what differs), +infinity when they are equal there. Both must have the same size and
// keep at least one row (std::invalid_argument otherwise, saying which).
double Psnr(const Bitmap24& a, const Bitmap24& b, int ignoreBottomRows = 0);

}  // namespace nesoria
