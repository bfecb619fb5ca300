// The frames' record: each frame's time, the detail it was drawn with and what arrived in it.
// It keeps the last seconds for the frame-time graph (G) and, when a file is named
// (--frame-times), every frame as one CSV line, written when the run ends:
//
//   frame,ms,detail,tiles_adopted,textures_uploaded,precision,render_scale
//   0,12.408,1.000,0,0,1.000,1.000
//
// `detail` is the share of the full-resolution radius, `precision` the bintrees' precision
// factor, `render_scale` the share of the window's resolution the view was drawn at,
// `tiles_adopted` the land tiles that arrived in the frame. Recording a frame
// allocates nothing once the record's room is reserved; times are passed in, so a test
// needs no clock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/timing/frame_governor.h"
#include "app/timing/frame_report.h"

namespace nesoria {

class FrameTimes {
public:
  // The graph's span, and the most frames it keeps (fewer seconds' worth above ~400 frames a
  // second).
  static constexpr double cGraphSeconds = 5;
  static constexpr size_t cGraphCapacity = 2048;
  static constexpr const char* cCsvHeader =
      "frame,ms,detail,tiles_adopted,textures_uploaded,precision,render_scale\n";

  struct Sample {
    double endSeconds = 0;  // when the frame was done, on the caller's clock
    double ms = 0;
  };

  // Without `csvFile` nothing is written. With it, the file is written now with its header
  // alone, so that a name that cannot be written is refused at the start: FileWriteError,
  // naming the file and the cause.
  explicit FrameTimes(std::optional<std::filesystem::path> csvFile = std::nullopt);

  // A frame done at `endSeconds`, drawn with `detail`.
  void Add(double endSeconds, const FrameReport& frame, const Detail& detail);
  int64_t Frames() const { return frames_; }

  // The latest frames, oldest first: Kept(0) .. Kept(KeptCount() - 1), at most
  // cGraphCapacity of them (the graph shows those of its last cGraphSeconds).
  size_t KeptCount() const { return count_; }
  const Sample& Kept(size_t i) const {
    return ring_[(next_ + cGraphCapacity - count_ + i) % cGraphCapacity];
  }

  // Writes every frame to the file named at construction (nothing without one), whole or
  // not at all: FileWriteError when it fails.
  void Save() const;

private:
  std::optional<std::filesystem::path> csvFile_;
  std::string csv_;
  int64_t frames_ = 0;
  std::array<Sample, cGraphCapacity> ring_{};
  size_t next_ = 0, count_ = 0;
};

}  // namespace nesoria
