// A recorded flight: its keys read from and written to JSON, and sampled smoothly in between.
#include "archipelago/flight_path.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "archipelago/archipelago_configuration.h"
#include "platform/base/assertion.h"
#include "platform/files/atomic_file.h"

namespace nesoria {

namespace {

using Json = nlohmann::json;

// Throws and does not return, so the code after a call can rely on the check having passed, with
// no else branch.
[[noreturn]] void Refuse(const std::string& name, const std::string& what) {
  throw FlightPathError(name + ": " + what);
}

// Integers are taken as well as fractions, since both count as numbers in JSON. `where` names the
// value in the message, as in: key 3 "t" is not a number.
double Number(const Json& j, const std::string& name, const std::string& where) {
  if (!j.is_number()) Refuse(name, where + " is not a number");
  const double v = j.get<double>();
  if (!std::isfinite(v)) Refuse(name, where + " is not a finite number");
  return v;
}

// The reference points into `object`, so it is good only while the parsed document lives. `where`
// must end in a space, because the message appends "has no" straight to it.
const Json& Field(const Json& object, const char* field, const std::string& name,
                  const std::string& where) {
  const auto it = object.find(field);
  if (it == object.end()) Refuse(name, where + "has no \"" + field + "\"");
  return *it;
}

// An array of exactly `n` finite numbers.
std::vector<double> Numbers(const Json& j, size_t n, const std::string& name,
                            const std::string& where) {
  // The exact length is what lets the caller index p[0] to p[2] and q[0] to q[3] without further
  // checks.
  if (!j.is_array() || j.size() != n)
    Refuse(name, where + " is not a list of " + std::to_string(n) + " numbers");
  std::vector<double> values;
  for (size_t i = 0; i < n; ++i)
    values.push_back(Number(j[i], name, where));
  return values;
}

}  // namespace

// The checks run from the outside in: JSON, format, version, then the remaining fields, so that a
// foreign file is reported as such and not as a flight with a field missing. Fields it does not
// know are ignored.
FlightPath ParseFlightPath(const std::string& text, const std::string& name) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // nlohmann's message begins with its own error id; the byte position is what helps.
    Refuse(name, "not JSON (syntax error at byte " + std::to_string(e.byte) + ")");
  }
  if (!root.is_object()) Refuse(name, "not a flight: the file holds no JSON object");
  const auto format = root.find("format");
  if (format == root.end() || !format->is_string() || *format != cFlightFormat)
    Refuse(name, std::string("not a flight: \"format\" is not \"") + cFlightFormat + "\"");
  const Json& version = Field(root, "version", name, "the file ");
  // The version must be written as an integer: 1.0 is held as a floating-point value and is
  // refused. dump can put a value of another type into the message too.
  if (!version.is_number_integer() || version.get<int64_t>() != cFlightVersion)
    Refuse(name, "flight file version " + version.dump() + ", this program reads version " +
                     std::to_string(cFlightVersion));

  FlightPath path;
  // The three optional fields keep FlightPath's defaults when absent: an empty place, 60 degrees
  // and 4/3.
  if (const auto place = root.find("place"); place != root.end()) {
    if (!place->is_string()) Refuse(name, "\"place\" is not a text");
    path.place = place->get<std::string>();
  }
  if (const auto fov = root.find("horizontalFieldOfView"); fov != root.end()) {
    path.horizontalFieldOfView = Number(*fov, name, "\"horizontalFieldOfView\"");
    if (!(path.horizontalFieldOfView > 0 && path.horizontalFieldOfView < 180))
      Refuse(name, "\"horizontalFieldOfView\" is not between 0 and 180 degrees");
  }
  if (const auto aspect = root.find("aspectRatio"); aspect != root.end()) {
    path.aspectRatio = Number(*aspect, name, "\"aspectRatio\"");
    if (!(path.aspectRatio > 0)) Refuse(name, "\"aspectRatio\" is not positive");
  }

  const Json& keys = Field(root, "keys", name, "the file ");
  if (!keys.is_array()) Refuse(name, "\"keys\" is not a list");
  for (size_t i = 0; i < keys.size(); ++i) {
    // Messages count keys from 1, so index 0 is "key 1".
    const std::string where = "key " + std::to_string(i + 1);
    const Json& k = keys[i];
    if (!k.is_object()) Refuse(name, where + " is not an object");
    FlightKey key;
    key.time = Number(Field(k, "t", name, where + " "), name, where + " \"t\"");
    const auto p = Numbers(Field(k, "position", name, where + " "), 3, name, where + " position");
    key.position = {p[0], p[1], p[2]};
    // World units, seven to a frame unit: nothing of the world lies beyond its edge.
    const double edge = cWorldEdge * cFrameScale, highest = cHighestCamera * cFrameScale;
    // The edge is 2113929216 * 7 = 14797504512 world units, past 32 bits, hence the int64_t in the
    // message. The height limit of 7000000 bounds y downwards as well as upwards.
    if (!(std::abs(p[0]) <= edge && std::abs(p[2]) <= edge && std::abs(p[1]) <= highest))
      Refuse(name, where + " position lies outside the world (x and z within " +
                       std::to_string(int64_t(edge)) + ", y within " +
                       std::to_string(int64_t(highest)) + " world units)");
    const auto q =
        Numbers(Field(k, "orientation", name, where + " "), 4, name, where + " orientation");
    const Quaternion raw{q[0], q[1], q[2], q[3]};
    const double length = std::sqrt(Dot(raw, raw));
    // Far from unit length is a damaged file rather than rounding.
    if (!(length > 0.5 && length < 2)) Refuse(name, where + " orientation is not a rotation");
    // The length is above 0.5 here, so scaling to unit length cannot divide by zero: (0, 0, 0,
    // 0.8) is stored as (0, 0, 0, 1).
    key.orientation = Normalized(raw);
    // SampleFlightPath relies on this order: it searches the times by bisection and divides by the
    // gap between neighbours, which equal times would make zero. The first key may have any finite
    // time, even a negative one.
    if (!path.keys.empty() && !(key.time > path.keys.back().time))
      Refuse(name,
             where + " comes at " + std::to_string(key.time) + " s, not after the key before it");
    path.keys.push_back(key);
  }
  if (path.keys.size() < 2)
    Refuse(name,
           "a flight needs at least two keys; this one has " + std::to_string(path.keys.size()));
  return path;
}

// Binary mode leaves line ends as they are, so the byte position in a syntax error counts the
// file's own bytes.
FlightPath ReadFlightPath(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Refuse(file.string(), "cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Refuse(file.string(), "cannot be read");
  return ParseFlightPath(text, file.string());
}

// Numbers must be finite: the JSON library writes NaN and infinity as null, which ParseFlightPath
// refuses.
std::string FlightPathJson(const FlightPath& path) {
  // One key a line: a long flight stays readable and diffs well.
  std::string text = "{\n";
  // The comma after each field is valid only because "keys" follows them.
  const auto field = [&](const char* key, const Json& value) {
    text += "  \"" + std::string(key) + "\": " + value.dump() + ",\n";
  };
  field("format", cFlightFormat);
  field("version", cFlightVersion);
  // Left out when empty; parsing then leaves the place empty again, so the round trip holds.
  if (!path.place.empty()) field("place", path.place);
  field("horizontalFieldOfView", path.horizontalFieldOfView);
  field("aspectRatio", path.aspectRatio);
  text += "  \"keys\": [";
  for (size_t i = 0; i < path.keys.size(); ++i) {
    const FlightKey& k = path.keys[i];
    // Pairs that begin with a text become an object, plain lists of numbers become arrays.
    const Json key = {
        {"t", k.time},
        {"position", {k.position.x, k.position.y, k.position.z}},
        {"orientation", {k.orientation.x, k.orientation.y, k.orientation.z, k.orientation.w}}};
    // The separator goes before a key, not after it, so the last one has no trailing comma.
    text += (i == 0 ? "\n    " : ",\n    ") + key.dump();
  }
  text += "\n  ]\n}\n";
  return text;
}

void WriteFlightPath(const std::filesystem::path& file, const FlightPath& path) {
  // The whole text is built before the file is touched, and it must outlive the write because the
  // span only points into it.
  const std::string text = FlightPathJson(path);
  WriteFileAtomically(
      file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// With keys at 10, 12 and 16 s, 3 seconds means t = 13: the segment is 12 to 16 and u is 1/4.
CameraPose SampleFlightPath(const FlightPath& path, double seconds) {
  const std::vector<FlightKey>& keys = path.keys;
  NESORIA_ASSERT(!keys.empty());
  const double t = keys.front().time + seconds;
  // Written as a negation so that a NaN time also gives the first pose. With a single key, this
  // line or the next returns for every time.
  if (!(t > keys.front().time)) return {keys.front().position, keys.front().orientation};
  if (!(t < keys.back().time)) return {keys.back().position, keys.back().orientation};
  // The segment [i, i + 1] that holds t.
  const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                      [](double v, const FlightKey& k) { return v < k.time; });
  // t lies strictly between the first and last times, so both i and i + 1 are valid indices. A t
  // equal to a key's time starts that key's segment, with u = 0.
  const size_t i = size_t(after - keys.begin()) - 1;
  const FlightKey& a = keys[i];
  const FlightKey& b = keys[i + 1];
  const double u = (t - a.time) / (b.time - a.time);
  // Beyond the ends the curve needs a neighbour: the mirror image of the next point keeps
  // the end segment straight at its end.
  const Vector3d before = i > 0 ? keys[i - 1].position : a.position * 2.0 - b.position;
  // On an axis where a is 0 and b is 10, the mirrored neighbour is 20. With two keys both
  // neighbours are mirrored, and the path is a straight line.
  const Vector3d next = i + 2 < keys.size() ? keys[i + 2].position : b.position * 2.0 - a.position;
  return {CentripetalCatmullRom(before, a.position, b.position, next, u),
          Slerp(a.orientation, b.orientation, u)};
}

}  // namespace nesoria
