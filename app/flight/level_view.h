// Keeping the horizon level. Flight as first designed turns about the camera's own up axis and
// pitches without limit, so a pitched camera that turns tilts the horizon and a long drag turns
// the world upside down. These verbs work in the frame of the camera's parent, whose +Y is the
// world's up (the program's dummy cube scales but does not rotate): levelling the view, turning
// about the world's up axis, and pitching within a limit.
#pragma once

#include "platform/math/vector_types.h"

namespace nesoria {

class Camera;

// The pitch limit of a level flight, degrees above or below the horizon.
inline constexpr float cLevelPitchLimitDegrees = 89.0f;

// Degrees the camera looks above (+) or below (-) the horizon.
float PitchDegrees(const Camera& camera);
// Compass heading of the camera in degrees, 0 to below 360: 0 looks along the frame's +Z (the
// way the camera looks at start-up), 90 along -X (a quarter turn to the right). Looking
// straight up or down, the heading is where the top of the screen points.
float HeadingDegrees(const Camera& camera);

// Points the camera at compass `headingDegrees` (as HeadingDegrees reads it) and
// `pitchDegrees` above the horizon (-90 to 90), upright: no roll.
void SetHeadingAndPitch(Camera& camera, float headingDegrees, float pitchDegrees);

// Pitch and roll to zero, heading kept: the camera looks at the horizon, upright.
void LevelView(Camera& camera);
// Roll to zero, keeping heading and pitch (the pitch clamped to the limit): what switching the
// level flight on does to the view.
void RemoveRoll(Camera& camera);
// Turns about the world's up axis; positive turns right, as Camera::Turn does. The pitch and
// the level of the horizon stay as they are.
void TurnAboutWorldUp(Camera& camera, float degrees);
// Pitches by `degrees` (positive looks up) but no farther than `limitDegrees` from the
// horizon. The camera's roll must be zero (a level camera).
void PitchWithinLimit(Camera& camera, float degrees, float limitDegrees);

}  // namespace nesoria
