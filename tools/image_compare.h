// How far apart two pictures of the same view are, as peak signal-to-noise ratio: 10 log10
// of 255^2 over the mean squared difference of every colour sample, in decibels. Above about
// 40 dB a difference is hard to see; identical pictures are infinitely far above.
#pragma once

#include "platform/image/bitmap.h"

namespace nesoria {

// PSNR of `a` against `b` over all but their bottom `ignoreBottomRows` rows (a status bar that
// names what differs), +infinity when they are equal there. Both must have the same size and
// keep at least one row (std::invalid_argument otherwise, saying which).
double Psnr(const Bitmap24& a, const Bitmap24& b, int ignoreBottomRows = 0);

// The same over only the pixels that `a` and `aAgain`, two pictures of the same view taken
// alike, agree on: what moves by itself between two pictures (the animated sea) is left out,
// so that what differs is what differs between `a` and `b`. All three must have the same
// size; +infinity when no pixel is left or they agree wherever `a` holds still.
double PsnrWhereSteady(const Bitmap24& a, const Bitmap24& aAgain, const Bitmap24& b,
                       int ignoreBottomRows = 0);
// The share (0..1) of the pixels above the bottom `ignoreBottomRows` that `a` and `aAgain`
// agree on.
double SteadyShare(const Bitmap24& a, const Bitmap24& aAgain, int ignoreBottomRows = 0);

}  // namespace nesoria
