// Tests of flight files: written and read back, refused when bad, and sampled smoothly.
#include "archipelago/flight_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// A quaternion holds the sine and cosine of half the angle, hence 360 and not 180. The order is x,
// y, z, w: 90 degrees gives about (0, 0.707, 0, 0.707).
Quaternion AboutY(double degrees) {
  const double h = degrees * std::numbers::pi / 360;
  return {0, std::sin(h), 0, std::cos(h)};
}

// The first key is at 0.5, not 0, so that a mix-up between key times and time since the start
// shows. Values such as 16/9 and 0.1 have no exact binary form, which makes the exact round trip a
// real test of the digits written.
FlightPath ThreeKeys() {
  FlightPath path;
  path.place = "N1-EXAMPLE";
  path.horizontalFieldOfView = 75;
  path.aspectRatio = 16.0 / 9.0;
  path.keys = {
      {0.5, {0, 10, 0}, AboutY(0)},
      {1.5, {7, 12, 7.25}, AboutY(90)},
      {3.5, {21, 11, 0.1}, AboutY(100)},
  };
  return path;
}

TEST(FlightPathFile, ReadsBackExactlyWhatItWrote) {
  const FlightPath path = ThreeKeys();
  // Compares whole paths for equality, without a tolerance: each number must survive the text form
  // unchanged.
  EXPECT_EQ(ParseFlightPath(FlightPathJson(path), "flight.json"), path);

  const fs::path file = fs::temp_directory_path() / "nesoria-flight-path-test.json";
  WriteFlightPath(file, path);
  EXPECT_EQ(ReadFlightPath(file), path);
  fs::remove(file);
}

TEST(FlightPathFile, RefusesWhatIsNotAGoodFlightSayingWhat) {
  const std::string first = R"({"t": 0, "position": [0, 0, 0], "orientation": [0, 0, 0, 1]})";
  const std::string second = R"({"t": 1, "position": [1, 0, 0], "orientation": [0, 0, 0, 1]})";
  const std::string keys = R"("keys": [)" + first + ", " + second + "]";
  // Left open after the comma, so that a case can add its own fields and the closing brace.
  const std::string head = R"({"format": "nesoria-flight", "version": 1, )";
  // A good file but for its two keys.
  const auto flight = [&](const std::string& a, const std::string& b) {
    return head + R"("keys": [)" + a + ", " + b + "]}";
  };
  struct Case {
    std::string text, message;
  };
  // Each case pairs a spoiled text with a part of the message it must produce; messages number the
  // keys from 1. Two keys at the same time are refused, as times must rise. The edge is at
  // 2113929216 * 7 = 14797504512 world units, so -14797504513 is just outside. Height has a
  // tighter limit: 7.1e6 is refused, while 7e9 is accepted for z further down.
  const Case cases[] = {
      {"", "not JSON"},
      {"{\"format\": ", "not JSON"},
      {"[1, 2]", "no JSON object"},
      {R"({"format": "something else", "version": 1, )" + keys + "}", "\"format\""},
      {R"({"format": "nesoria-flight", "version": 2, )" + keys + "}", "version 2"},
      {head + R"("keys": []})", "at least two keys; this one has 0"},
      {head + R"("keys": [)" + first + "]}", "at least two keys; this one has 1"},
      {head + "\"nokeys\": 1}", "no \"keys\""},
      {flight(R"({"t": 1, "position": [0, 0, 0], "orientation": [0, 0, 0, 1]})", second),
       "key 2 comes at 1"},
      {flight(R"({"t": 0, "position": [0, 0], "orientation": [0, 0, 0, 1]})", second),
       "key 1 position is not a list of 3 numbers"},
      {flight(R"({"t": "0", "position": [0, 0, 0], "orientation": [0, 0, 0, 1]})", second),
       "key 1 \"t\" is not a number"},
      {flight(first, R"({"t": 1, "position": [1, 0, 0], "orientation": [0, 0, 0, 0]})"),
       "key 2 orientation is not a rotation"},
      {flight(first, R"({"t": 1, "orientation": [0, 0, 0, 1]})"), "key 2 has no \"position\""},
      // Outside the world (its edge 2113929216 frame units out, seven world units to one).
      {flight(first, R"({"t": 1, "position": [1e30, 0, 0], "orientation": [0, 0, 0, 1]})"),
       "key 2 position lies outside the world"},
      {flight(R"({"t": 0, "position": [0, 0, -14797504513], "orientation": [0, 0, 0, 1]})", second),
       "key 1 position lies outside the world"},
      {flight(first, R"({"t": 1, "position": [1, 7.1e6, 0], "orientation": [0, 0, 0, 1]})"),
       "key 2 position lies outside the world"},
      {head + R"("horizontalFieldOfView": 180, )" + keys + "}", "horizontalFieldOfView"},
      {head + R"("place": 5, )" + keys + "}", "\"place\" is not a text"},
  };
  for (const Case& c : cases) {
    try {
      ParseFlightPath(c.text, "trip.json");
      // Reached only if nothing was thrown. Unlike FAIL(), it lets the remaining cases run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const FlightPathError& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message opens with the name given to the parser.
      EXPECT_EQ(message.rfind("trip.json: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
  // The good text the cases spoil is itself good, and so is a flight at the world's edge.
  EXPECT_EQ(ParseFlightPath(head + keys + "}", "trip.json").keys.size(), 2u);
  // The first key lies exactly on the edge and the second 7 world units, one frame unit, inside
  // it. Together with the refused -14797504513 this pins the limit from both sides.
  const FlightPath edge = ParseFlightPath(
      flight(R"({"t": 0, "position": [-14797504512, 6, 7e9], "orientation": [0, 0, 0, 1]})",
             R"({"t": 1, "position": [-14797504505, 6, 7e9], "orientation": [0, 0, 0, 1]})"),
      "trip.json");
  EXPECT_EQ(edge.keys[0].position.x, -14797504512.0);
}

TEST(FlightPathFile, AMissingFileIsNamed) {
  const fs::path file = fs::temp_directory_path() / "nesoria-no-such-flight.json";
  // Clears away any leftover of that name, so that the read below is sure to find no file.
  fs::remove(file);
  try {
    ReadFlightPath(file);
    FAIL();
  } catch (const FlightPathError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() + ": cannot be read");
  }
}

TEST(FlightPathSampling, GivesEachKeyExactlyAtItsTime) {
  const FlightPath path = ThreeKeys();
  for (const FlightKey& k : path.keys) {
    // Sampling time counts from the first key, so the keys at 0.5, 1.5 and 3.5 are asked for at 0,
    // 1 and 3. The results must be equal, not merely near.
    const CameraPose pose = SampleFlightPath(path, k.time - path.keys.front().time);
    EXPECT_EQ(pose.position, k.position);
    EXPECT_EQ(pose.orientation, k.orientation);
  }
  // Before the first and after the last: the ends.
  EXPECT_EQ(SampleFlightPath(path, -3).position, path.keys.front().position);
  EXPECT_EQ(SampleFlightPath(path, 99).position, path.keys.back().position);
}

TEST(FlightPathSampling, PacesEachSegmentByTheKeysTimes) {
  // Two segments of equal length, the second taking twice as long.
  FlightPath path;
  path.keys = {{0, {0, 0, 0}, AboutY(0)}, {1, {10, 0, 0}, AboutY(40)}, {3, {20, 0, 0}, AboutY(80)}};
  struct Case {
    double seconds, x, degrees;
  };
  // The second segment runs from 1 to 3 seconds. At 2 it is half done, giving x = 15 and 60
  // degrees; at 2.5 it is three quarters done, giving 17.5 and 70.
  for (const Case c : {Case{0.5, 5, 20}, Case{2, 15, 60}, Case{2.5, 17.5, 70}}) {
    const CameraPose pose = SampleFlightPath(path, c.seconds);
    // Points in a line, evenly spaced: the curve is the line, at even speed.
    EXPECT_NEAR(pose.position.x, c.x, 1e-9) << c.seconds;
    EXPECT_NEAR(pose.position.y, 0, 1e-12);
    // The dot product of two unit quaternions is the cosine of half the angle between them. The
    // absolute value is needed because q and -q are the same rotation, and the cap at 1 keeps a
    // rounding excess from making acos return NaN.
    const double angle = 2 * std::acos(std::min(1.0, std::abs(Dot(pose.orientation, AboutY(0)))));
    EXPECT_NEAR(angle * 180 / std::numbers::pi, c.degrees, 1e-9) << c.seconds;
  }
}

TEST(FlightPathSampling, CurvesSmoothlyThroughACorner) {
  // A right-angle corner: between keys the curve bows outwards, and it is continuous at the
  // key (the same point approached from either side).
  FlightPath path;
  path.keys = {{0, {0, 0, 0}, {}}, {1, {10, 0, 0}, {}}, {2, {10, 0, 10}, {}}};
  const CameraPose before = SampleFlightPath(path, 1 - 1e-7);
  const CameraPose after = SampleFlightPath(path, 1 + 1e-7);
  // The two samples are 2e-7 seconds apart, so at some ten units a second the camera moves only
  // millionths of a unit. The tolerance lets that pass but catches a jump at the key.
  EXPECT_NEAR(Length(before.position - after.position), 0, 1e-4);
  const Vector3d mid = SampleFlightPath(path, 0.5).position;
  // A straight line would be at x = 5, z = 0 here. The path turns towards positive z at the next
  // key, so bowing outwards means a negative z.
  EXPECT_GT(mid.x, 4);
  EXPECT_LT(mid.z, 0) << "the corner is rounded by swinging wide before it";
}

}  // namespace
}  // namespace nesoria
