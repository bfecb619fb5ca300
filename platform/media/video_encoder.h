// Writing frames into an H.264 video in an MP4 file, through FFmpeg's libraries: libswscale
// turns each frame into yuv420p, libx264 encodes it at a constant quality (CRF), and the MP4
// muxer moves its index to the front when the file is finished (faststart), so a player can
// start before it has the whole file. The file is written under a temporary name beside its
// final one and renamed only once finished: whoever stops the encoding early gets either a
// playable file of the frames so far (Finish) or no file at all (Abandon), never a broken one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/image/bitmap.h"

namespace nesoria {

// A video that could not be made; the message names the file and the cause.
class VideoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr int cDefaultVideoCrf = 20;  // visually near lossless, a few MB a minute
inline constexpr int cMinVideoCrf = 0, cMaxVideoCrf = 51;

struct VideoSettings {
  int width = 1280, height = 720;  // odd values are rounded down to even ones (yuv420p)
  int fps = 30;                    // 1 to 240
  int crf = cDefaultVideoCrf;      // cMinVideoCrf (lossless) to cMaxVideoCrf (worst)
};

// `v` rounded down to an even number, at least 2: yuv420p halves both dimensions for colour.
inline int EvenVideoDimension(int v) { return v < 2 ? 2 : v & ~1; }

class VideoEncoder {
public:
  // Opens the encoder and a temporary file beside `path`. Throws std::invalid_argument for a
  // size below 1 or above 8192, a frame rate outside 1 to 240 or a CRF outside 0 to 51, and
  // VideoError when FFmpeg has no H.264 encoder or the file cannot be created.
  VideoEncoder(const std::filesystem::path& path, const VideoSettings& settings);
  // Abandons the video unless it was finished.
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // The frame size: the settings' size rounded down to even numbers.
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Fps() const { return fps_; }
  // Frames given so far.
  int64_t Frames() const { return frames_; }

  // Encodes the next frame (top row first, Width() x Height(), std::invalid_argument for
  // another size). Throws VideoError when the encoder or the file fails; the video is then
  // abandoned.
  void AddFrame(const Bitmap24& frame);
  // Flushes the encoder, writes the index at the front and renames the file to its final
  // name. A video without frames cannot be finished: it is abandoned and VideoError says so.
  // Throws VideoError on failure (the video is abandoned, nothing is left behind).
  void Finish();
  // Stops and removes the temporary file; the final name is not touched. Safe to call twice.
  void Abandon();
  // Finish has succeeded.
  bool Finished() const { return finished_; }

  const std::filesystem::path& Path() const { return path_; }

private:
  struct Codec;
  void Encode(bool flush);
  [[noreturn]] void Fail(const std::string& what, int error);

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  int width_ = 0, height_ = 0, fps_ = 0;
  int64_t frames_ = 0;
  bool finished_ = false;
  std::unique_ptr<Codec> codec_;
};

}  // namespace nesoria
