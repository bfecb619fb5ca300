// How far from the start the camera may go: to the world's edge, cWorldEdge frame (bar) units
// on each ground axis (archipelago/archipelago_configuration.h). Positions are double from the
// flight to the renderer, and what reaches OpenGL is relative to a render origin near the
// camera (Camera::Origin), so precision does not run out before the edge:
// tests/app/far_limit_test.cpp measures the jitter by distance.
#pragma once

#include "archipelago/archipelago_configuration.h"
