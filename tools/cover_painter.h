// A simple land-cover painter for looking at tiles: sea floor shading from turquoise to deep
// blue with depth, sand on the beach, rock on steep slopes, snow on the heights and grass
// elsewhere, each grained by one random draw per texel (as the built-in painter draws).
#pragma once

#include "random_landscape/landscape_types.h"

namespace nesoria {

// The painter. Heights above `beachHeight` property units over the sender's sea level are
// land; snow starts at 70 % of the sender's highest generated height.
OnDrawTextureEvent CoverPainter(float beachHeight = 1.0f);

}  // namespace nesoria
