// The progress display of long exports: tiles done, tiles per second and time left.
#include "tile_export/progress_bar.h"

#include <cmath>

namespace nesoria {

namespace {

// Seconds between two plain lines.
constexpr double cLinePeriod = 5;

// Rounds to whole seconds before choosing units, so 59.6 gives "1m00s"; from an hour up the
// seconds are dropped: 3725 gives "1h02m".
std::string Duration(double seconds) {
  const int64_t s = int64_t(std::llround(seconds));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lldh%02lldm", (long long)(s / 3600),
                  (long long)(s % 3600 / 60));
  else if (s >= 60)
    std::snprintf(text, sizeof text, "%lldm%02llds", (long long)(s / 60), (long long)(s % 60));
  else
    std::snprintf(text, sizeof text, "%llds", (long long)s);
  return text;
}

}  // namespace

std::string FormatProgress(int64_t done, int64_t total, double seconds, int barWidth,
                           const char* unit) {
  std::string text;
  if (barWidth > 0) {
    // Rounds down, so a bar with work to do is full only once done reaches total; done must not
    // exceed total, or the number of dots turns negative.
    const int filled = total > 0 ? int(done * barWidth / total) : barWidth;
    text = "[" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '.') +
           "]  ";
  }
  char counts[96];
  std::snprintf(counts, sizeof counts, "%lld/%lld %s", (long long)done, (long long)total, unit);
  text += counts;
  if (done > 0 && seconds > 0) {
    const double rate = double(done) / seconds;
    char r[48];
    std::snprintf(r, sizeof r, "  %.2f %s/s", rate, unit);
    text += r;
    // The time left assumes the average rate so far: 12 of 256 in 6 s is 2 a second, so the other
    // 244 take "2m02s".
    text += done < total ? "  " + Duration(double(total - done) / rate) + " left"
                         : "  done in " + Duration(seconds);
  }
  return text;
}

void ProgressBar::Update(int64_t done, int64_t total, double seconds) {
  if (done == lastDone_) return;
  const bool last = done >= total;
  if (terminal_) {
    // The trailing escape erases what a longer previous text left on the line.
    std::fprintf(out_, "\r%s\033[K", FormatProgress(done, total, seconds, 30, unit_).c_str());
    drawn_ = true;
  } else if (last || seconds - lastLine_ >= cLinePeriod) {
    std::fprintf(out_, "%s\n", FormatProgress(done, total, seconds, 0, unit_).c_str());
    lastLine_ = seconds;
  }
  // Recorded even when no line was due, so a held-back count is not printed later.
  lastDone_ = done;
  std::fflush(out_);
}

void ProgressBar::Finish() {
  // The bar leaves the cursor on its own line; clearing drawn_ keeps a second call from adding
  // another newline.
  if (terminal_ && drawn_) std::fprintf(out_, "\n");
  drawn_ = false;
  std::fflush(out_);
}

}  // namespace nesoria
