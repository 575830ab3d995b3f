#include "pixprep/png_rows.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pixprep/row_resampler.hpp"

namespace pixprep {

namespace {

// Everything a decoding keeps, outside the frames libpng's error jump leaves, so that none of
// them is skipped with an object to destroy.
struct PngJob {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;                  // how much of the file libpng has taken
  const TargetSize* target = nullptr;  // null: only the header is wanted
  Rgb background{};
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::optional<Size> size;
  std::optional<RowResampler> resampler;
  std::vector<png_byte> scanline;
  std::vector<Rgb> row;
  std::string failure;  // libpng's message
  std::string refusal;  // a refusal of pixprep's own
};

// libpng's reports. An error must not return: it jumps back to run_guarded's setjmp.
[[noreturn]] void jump_out(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  job->failure = message;
  png_longjmp(png, 1);
}
void say_nothing(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep into, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->file.size() - job->at < count) png_error(png, "the file ends before the picture does");
  std::memcpy(into, job->file.data() + job->at, count);
  job->at += count;
}

// Only trivially destroyed locals here: a libpng error jumps out of this frame.
void decode(PngJob& job) {
  png_set_read_fn(job.png, &job, read_from_memory);
  png_read_info(job.png, job.info);
  job.size = Size{png_get_image_width(job.png, job.info), png_get_image_height(job.png, job.info)};
  if (!job.target) return;
  if (png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE) {
    job.refusal =
        "it is an interlaced PNG, which pixprep cannot scale down as it reads it (save it without interlacing)";
    return;
  }
  // Every kind of PNG as 8-bit red, green, blue and opacity, 16 bits cut to their high byte
  // as stb_image does.
  png_set_expand(job.png);
  png_set_strip_16(job.png);
  png_set_gray_to_rgb(job.png);
  png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(job.png, job.info);
  if (png_get_rowbytes(job.png, job.info) != std::size_t{job.size->width} * 4)
    png_error(job.png, "unexpected row layout");

  const Size to = (*job.target)(*job.size);
  job.resampler.emplace(job.size->width, job.size->height, to.width, to.height);
  job.scanline.resize(std::size_t{job.size->width} * 4);
  job.row.resize(job.size->width);
  for (std::uint32_t y = 0; y < job.size->height; ++y) {
    png_read_row(job.png, job.scanline.data(), nullptr);
    for (std::size_t x = 0; x < job.row.size(); ++x) {
      const png_byte* p = &job.scanline[4 * x];
      job.row[x] = laid_over(p[0], p[1], p[2], p[3], job.background);
    }
    job.resampler->add_row(job.row);
  }
}

bool run_guarded(PngJob& job) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  decode(job);
  return true;
}

// Runs the job and always lets libpng free what it holds.
bool run(PngJob& job) {
  constexpr std::size_t signature_bytes = 8;
  if (job.file.size() < signature_bytes || png_sig_cmp(job.file.data(), 0, signature_bytes) != 0) return false;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, jump_out, say_nothing);
  if (!job.png) return false;
  job.info = png_create_info_struct(job.png);
  const bool done = job.info && run_guarded(job);
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  return done;
}

}  // namespace

std::optional<Size> png_size(std::span<const std::uint8_t> file) {
  PngJob job;
  job.file = file;
  if (!run(job)) return std::nullopt;
  return job.size;
}

Expected<RgbImage> shrink_png(std::span<const std::uint8_t> file, const TargetSize& target, Rgb background) {
  PngJob job;
  job.file = file;
  job.target = &target;
  job.background = background;
  if (!run(job))
    return Error{"cannot decode it (" + (job.failure.empty() ? std::string("not a PNG") : job.failure) + ")"};
  if (!job.refusal.empty()) return Error{job.refusal};
  return std::move(*job.resampler).take();
}

}  // namespace pixprep
