// The seven images the program reads from its working directory at start-up, named once for
// the program, its tools and the build that paints them.
#pragma once

#include <array>

namespace nesoria {

inline constexpr const char* cForestImage = "mousse_1.jpg";
inline constexpr const char* cSeaImage = "Sea.jpg";
inline constexpr const char* cSnowImage = "004_neige.jpg";
inline constexpr const char* cCliffImage = "017Roche.jpg";
inline constexpr const char* cBrownSoilImage = "058terresable-sombre.jpg";
inline constexpr const char* cGrassImage = "nature073-Terre+Herbe.jpg";
inline constexpr const char* cBeachImage = "057terresable-Clair.jpg";

// All seven, in the order start-up reads them.
inline constexpr std::array<const char*, 7> cLandCoverImageFiles = {
    cForestImage, cSeaImage, cSnowImage, cCliffImage, cBrownSoilImage, cGrassImage, cBeachImage};

}  // namespace nesoria
