#include "pixprep/jpeg_rows.hpp"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

#include <string>
#include <vector>

#include "pixprep/row_resampler.hpp"

namespace pixprep {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the one setjmp in run_guarded. Warnings (data cut short, say) are not fatal and go unsaid,
// as stb_image's are.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jump_out(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->jump, 1);
}

void say_nothing(j_common_ptr) {}

// Everything a decoding keeps, outside the frames a jump leaves, so that none of them is
// skipped with an object to destroy.
struct JpegJob {
  std::span<const std::uint8_t> file;
  const TargetSize* target = nullptr;  // null: only the header is wanted
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  bool created = false;
  std::optional<Size> size;
  std::optional<RowResampler> resampler;
  std::vector<JSAMPLE> scanline;
  std::vector<Rgb> row;
  std::string refusal;  // a refusal of pixprep's own, not libjpeg's
};

bool is_jpeg(std::span<const std::uint8_t> file) {
  return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

// The largest of libjpeg's scales 1/8, 1/4, 1/2 (or 1/1) that leaves at least twice the new
// size on both sides, so that the area resampling still does the averaging.
unsigned scale_denominator(Size full, Size to) {
  unsigned denominator = 8;
  while (denominator > 1 && ((full.width + denominator - 1) / denominator < 2 * std::uint64_t{to.width} ||
                             (full.height + denominator - 1) / denominator < 2 * std::uint64_t{to.height}))
    denominator /= 2;
  return denominator;
}

// Only trivially destroyed locals here: a libjpeg error jumps out of this frame.
void decode(JpegJob& job) {
  jpeg_create_decompress(&job.info);
  job.created = true;
  jpeg_mem_src(&job.info, job.file.data(), static_cast<unsigned long>(job.file.size()));
  jpeg_read_header(&job.info, TRUE);
  job.size = Size{job.info.image_width, job.info.image_height};
  if (!job.target) return;
  if (job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK) {
    job.refusal = "it is a CMYK JPEG, which pixprep cannot scale down as it reads it";
    return;
  }
  const Size to = (*job.target)(*job.size);
  job.info.out_color_space = JCS_RGB;
  job.info.scale_num = 1;
  job.info.scale_denom = scale_denominator(*job.size, to);
  jpeg_start_decompress(&job.info);
  job.resampler.emplace(job.info.output_width, job.info.output_height, to.width, to.height);
  job.scanline.resize(std::size_t{job.info.output_width} * 3);
  job.row.resize(job.info.output_width);
  while (job.info.output_scanline < job.info.output_height) {
    JSAMPROW rows[1] = {job.scanline.data()};
    if (jpeg_read_scanlines(&job.info, rows, 1) != 1) break;
    for (std::size_t x = 0; x < job.row.size(); ++x)
      job.row[x] = Rgb{job.scanline[3 * x], job.scanline[3 * x + 1], job.scanline[3 * x + 2]};
    job.resampler->add_row(job.row);
  }
  jpeg_finish_decompress(&job.info);
}

// True when decode ran to its end; false after a libjpeg error, its message in the job.
bool run_guarded(JpegJob& job) {
  job.info.err = jpeg_std_error(&job.failure.manager);
  job.failure.manager.error_exit = jump_out;
  job.failure.manager.output_message = say_nothing;
  if (setjmp(job.failure.jump)) return false;
  decode(job);
  return true;
}

// Runs the job and always lets libjpeg free what it holds.
bool run(JpegJob& job) {
  const bool done = run_guarded(job);
  if (job.created) jpeg_destroy_decompress(&job.info);
  return done;
}

}  // namespace

std::optional<Size> jpeg_size(std::span<const std::uint8_t> file) {
  if (!is_jpeg(file)) return std::nullopt;
  JpegJob job;
  job.file = file;
  if (!run(job)) return std::nullopt;
  return job.size;
}

Expected<RgbImage> shrink_jpeg(std::span<const std::uint8_t> file, const TargetSize& target) {
  JpegJob job;
  job.file = file;
  job.target = &target;
  if (!run(job)) return Error{std::string("cannot decode it (") + job.failure.message + ")"};
  if (!job.refusal.empty()) return Error{job.refusal};
  return std::move(*job.resampler).take();
}

}  // namespace pixprep
