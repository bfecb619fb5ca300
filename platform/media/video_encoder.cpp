// The video encoder: frames into an H.264 MP4 through FFmpeg's libraries.
#include "platform/media/video_encoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
#include <x264.h>  // the processor features libx264 finds; needs <cstdint> first
}

namespace nesoria {

namespace {

constexpr int cMaxDimension = 8192;
constexpr int cMaxFps = 240;

std::string AvError(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// libx264's options that make the same frames give the same video: every processor feature it
// finds but AVX-512. Its AVX-512 code reads memory it never wrote (with B-frames and the
// macroblock-tree rate control; seen at 96x64 and 320x240), so two films of one flight differed
// with whatever the heap held. Without it the encoder reads nothing unwritten and costs some
// 7% more on a processor that has AVX-512; elsewhere nothing changes. Its frame threads are
// deterministic as they are.
std::string DeterministicX264Params() {
  x264_param_t defaults;
  x264_param_default(&defaults);
  return "asm=" + std::to_string(defaults.cpu & ~X264_CPU_AVX512);
}

}  // namespace

// FFmpeg's objects, freed in reverse order of their making.
struct VideoEncoder::Codec {
  AVFormatContext* format = nullptr;
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  bool fileOpen = false;
  bool headerWritten = false;

  ~Codec() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    if (format) {
      if (fileOpen) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

VideoEncoder::VideoEncoder(const std::filesystem::path& path, const VideoSettings& settings)
    : path_(path) {
  if (settings.width < 1 || settings.width > cMaxDimension || settings.height < 1 ||
      settings.height > cMaxDimension)
    throw std::invalid_argument("video size " + std::to_string(settings.width) + "x" +
                                std::to_string(settings.height) + " is outside 1 to 8192");
  if (settings.fps < 1 || settings.fps > cMaxFps)
    throw std::invalid_argument("video frame rate " + std::to_string(settings.fps) +
                                " is outside 1 to 240");
  if (settings.crf < cMinVideoCrf || settings.crf > cMaxVideoCrf)
    throw std::invalid_argument("video quality (CRF) " + std::to_string(settings.crf) +
                                " is outside 0 to 51");
  width_ = EvenVideoDimension(settings.width);
  height_ = EvenVideoDimension(settings.height);
  fps_ = settings.fps;

  // The encoder's statistics and notes would fill the terminal: errors only.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });

  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!h264) throw VideoError("cannot write " + path_.string() + ": FFmpeg has no H.264 encoder");

  // A hidden name beside the final one, so the rename stays within one file system.
  const std::filesystem::path directory = path_.parent_path().empty() ? "." : path_.parent_path();
  std::string pattern = (directory / ("." + path_.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw VideoError("cannot write " + path_.string() + ": " + std::strerror(errno));
  close(fd);
  temporary_ = pattern;

  codec_ = std::make_unique<Codec>();
  Codec& c = *codec_;
  int error = avformat_alloc_output_context2(&c.format, nullptr, "mp4", temporary_.c_str());
  if (error < 0 || !c.format) Fail("cannot start the MP4 file", error);
  c.stream = avformat_new_stream(c.format, nullptr);
  c.context = avcodec_alloc_context3(h264);
  c.frame = av_frame_alloc();
  c.packet = av_packet_alloc();
  if (!c.stream || !c.context || !c.frame || !c.packet) Fail("out of memory", AVERROR(ENOMEM));

  c.context->width = width_;
  c.context->height = height_;
  c.context->pix_fmt = AV_PIX_FMT_YUV420P;
  c.context->time_base = AVRational{1, fps_};
  c.context->framerate = AVRational{fps_, 1};
  c.context->gop_size = fps_ * 2;  // a key frame every two seconds, for seeking
  if (c.format->oformat->flags & AVFMT_GLOBALHEADER)
    c.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(c.context->priv_data, "preset", "fast", 0);
  av_opt_set_int(c.context->priv_data, "crf", settings.crf, 0);
  if (std::strcmp(h264->name, "libx264") == 0)
    av_opt_set(c.context->priv_data, "x264-params", DeterministicX264Params().c_str(), 0);
  error = avcodec_open2(c.context, h264, nullptr);
  if (error < 0) Fail("cannot open the H.264 encoder", error);
  error = avcodec_parameters_from_context(c.stream->codecpar, c.context);
  if (error < 0) Fail("cannot describe the video stream", error);
  c.stream->time_base = c.context->time_base;
  c.stream->avg_frame_rate = c.context->framerate;

  c.frame->format = AV_PIX_FMT_YUV420P;
  c.frame->width = width_;
  c.frame->height = height_;
  error = av_frame_get_buffer(c.frame, 0);
  if (error < 0) Fail("out of memory", error);
  c.scaler = sws_getContext(width_, height_, AV_PIX_FMT_BGR24, width_, height_, AV_PIX_FMT_YUV420P,
                            SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!c.scaler) Fail("cannot convert frames to yuv420p", AVERROR(EINVAL));

  error = avio_open(&c.format->pb, temporary_.c_str(), AVIO_FLAG_WRITE);
  if (error < 0) Fail("cannot open the file", error);
  c.fileOpen = true;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  error = avformat_write_header(c.format, &options);
  av_dict_free(&options);
  if (error < 0) Fail("cannot write the MP4 header", error);
  c.headerWritten = true;
}

VideoEncoder::~VideoEncoder() { Abandon(); }

void VideoEncoder::Fail(const std::string& what, int error) {
  Abandon();
  throw VideoError("cannot write " + path_.string() + ": " + what + " (" + AvError(error) + ")");
}

void VideoEncoder::AddFrame(const Bitmap24& bitmap) {
  if (!codec_) throw VideoError("cannot write " + path_.string() + ": the video is closed");
  if (bitmap.Width() != width_ || bitmap.Height() != height_)
    throw std::invalid_argument("video frame of " + std::to_string(bitmap.Width()) + "x" +
                                std::to_string(bitmap.Height()) + " pixels, expected " +
                                std::to_string(width_) + "x" + std::to_string(height_));
  Codec& c = *codec_;
  int error = av_frame_make_writable(c.frame);
  if (error < 0) Fail("out of memory", error);
  const uint8_t* source[1] = {bitmap.ScanLine(0)};
  const int stride[1] = {int(bitmap.RowBytes())};
  sws_scale(c.scaler, source, stride, 0, height_, c.frame->data, c.frame->linesize);
  c.frame->pts = frames_;
  error = avcodec_send_frame(c.context, c.frame);
  if (error < 0) Fail("cannot encode frame " + std::to_string(frames_ + 1), error);
  ++frames_;
  Encode(false);
}

void VideoEncoder::Encode(bool flush) {
  Codec& c = *codec_;
  if (flush) {
    const int error = avcodec_send_frame(c.context, nullptr);
    if (error < 0) Fail("cannot flush the encoder", error);
  }
  for (;;) {
    int error = avcodec_receive_packet(c.context, c.packet);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
    if (error < 0) Fail("cannot encode", error);
    av_packet_rescale_ts(c.packet, c.context->time_base, c.stream->time_base);
    c.packet->stream_index = c.stream->index;
    error = av_interleaved_write_frame(c.format, c.packet);
    if (error < 0) Fail("cannot write a frame", error);
  }
}

void VideoEncoder::Finish() {
  if (finished_) return;
  if (!codec_) throw VideoError("cannot write " + path_.string() + ": the video is closed");
  if (frames_ == 0) {
    Abandon();
    throw VideoError("no video written to " + path_.string() + ": it would have no frames");
  }
  Encode(true);
  Codec& c = *codec_;
  // The trailer moves the index to the front, reading the file back.
  int error = av_write_trailer(c.format);
  if (error < 0) Fail("cannot write the MP4 index", error);
  error = avio_closep(&c.format->pb);
  c.fileOpen = false;
  if (error < 0) Fail("cannot close the file", error);
  // On disk before the rename, so a crash leaves the old file or the whole new one.
  const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    const int cause = errno;
    if (fd >= 0) close(fd);
    Fail("cannot sync the file", AVERROR(cause));
  }
  close(fd);
  // mkstemp made the file readable by its owner only; give it the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temporary_.c_str(), 0666 & ~mask);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) Fail("cannot rename", AVERROR(errno));
  temporary_.clear();
  codec_.reset();
  finished_ = true;
}

void VideoEncoder::Abandon() {
  codec_.reset();
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace nesoria
