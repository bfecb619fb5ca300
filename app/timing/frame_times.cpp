// The frames' record: recent frames for the graph and, with --frame-times, a CSV of them all.
#include "app/timing/frame_times.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>

#include "platform/files/atomic_file.h"

namespace nesoria {

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

FrameTimes::FrameTimes(std::optional<std::filesystem::path> csvFile)
    : csvFile_(std::move(csvFile)) {
  if (!csvFile_) return;
  csv_ = cCsvHeader;
  WriteText(*csvFile_, csv_);
  csv_.reserve(size_t(1) << 20);  // some 25 000 frames before it first grows
}

void FrameTimes::Add(double endSeconds, const FrameReport& frame, const Detail& detail) {
  // `next_` is the slot to write, so a full ring loses its oldest sample here. Kept steps back
  // `count_` slots from it: full with `next_` at 5, Kept(0) reads slot 5.
  ring_[next_] = {endSeconds, frame.ms};
  next_ = (next_ + 1) % cGraphCapacity;
  if (count_ < cGraphCapacity) ++count_;
  if (csvFile_) {
    char line[160];
    const int n = std::snprintf(line, sizeof line,
                                "%" PRId64 ",%.3f,%.3f,%" PRId64 ",%" PRId64 ",%.3f,%.3f\n",
                                frames_, frame.ms, detail.radius, frame.landTilesMade,
                                frame.texturesUploaded, detail.precision, detail.renderScale);
    // snprintf returns the length the whole line needed, so a line too long for the buffer is
    // appended as its first 159 characters, without the terminator; an error (negative) adds no
    // line.
    if (n > 0) csv_.append(line, std::min(size_t(n), sizeof line - 1));
  }
  ++frames_;
}

void FrameTimes::Save() const {
  // `csv_` still begins with the header, so this replaces the header-only file from construction
  // with the complete record.
  if (csvFile_) WriteText(*csvFile_, csv_);
}

}  // namespace nesoria
