/*
 * Decodes a WebP held in memory through libwebp and hands out its rows as straight RGBA. The
 * header step finds the canvas size, the bitstream to decode and the orientation; start() then
 * decodes that bitstream in one go into libwebp's output buffer, and read_row() copies from it.
 * For an animation the first frame is laid at its offset on a transparent canvas, so the decoded
 * size and the row size can differ. start() must succeed before rows are read, and rows come in
 * order.
 */
#include "pixprep/reading/libraries/webp_reader.hpp"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <string>

#include "pixprep/reading/damage.hpp"
#include "pixprep/reading/exif_orientation.hpp"

namespace pixprep {

namespace {

Error webp_failure(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return Error{ends_early("WebP")};
    case VP8_STATUS_OUT_OF_MEMORY: return Error{"there is not enough memory to read it"};
    case VP8_STATUS_UNSUPPORTED_FEATURE: return Error{unsupported("a WebP of a kind libwebp does not decode")};
    default: return Error{damaged("WebP")};
  }
}

class WebpReader final : public PictureReader {
 public:
  // The configuration is initialised here because the destructor frees its output buffer even when
  // nothing was ever decoded.
  explicit WebpReader(std::span<const std::uint8_t> file) : file_(file) { (void)WebPInitDecoderConfig(&config_); }
  ~WebpReader() override {
    WebPFreeDecBuffer(&config_.output);
    if (demux_) WebPDemuxDelete(demux_);
  }
  WebpReader(const WebpReader&) = delete;
  WebpReader& operator=(const WebpReader&) = delete;

  Expected<void> read_header() {
    WebPBitstreamFeatures features{};
    if (const VP8StatusCode status = WebPGetFeatures(file_.data(), file_.size(), &features); status != VP8_STATUS_OK)
      return webp_failure(status);
    canvas_ = Size{static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height)};
    // A still picture is decoded from the whole file; an animation replaces this with its first
    // frame's bytes below.
    frame_ = file_;
    const WebPData data{file_.data(), file_.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    // The partial demuxer also accepts a file that is cut short and says how far it got. For a
    // still picture it serves only to find the EXIF chunk, so its failure does not refuse the
    // file.
    demux_ = WebPDemuxPartial(&data, &state);
    if (features.has_animation) {
      // The first frame needs the whole container to be found and placed.
      if (!demux_ || state != WEBP_DEMUX_DONE)
        return Error{state == WEBP_DEMUX_PARSE_ERROR ? damaged("WebP") : ends_early("WebP")};
      canvas_ = Size{WebPDemuxGetI(demux_, WEBP_FF_CANVAS_WIDTH), WebPDemuxGetI(demux_, WEBP_FF_CANVAS_HEIGHT)};
      WebPIterator first{};
      if (!WebPDemuxGetFrame(demux_, 1, &first)) return Error{"the WebP file holds no picture"};
      // The fragment points into the file's own bytes, so frame_ stays valid after the iterator is
      // released.
      frame_ = std::span<const std::uint8_t>(first.fragment.bytes, first.fragment.size);
      frame_left_ = static_cast<std::uint32_t>(first.x_offset);
      frame_top_ = static_cast<std::uint32_t>(first.y_offset);
      WebPDemuxReleaseIterator(&first);
      animated_ = true;
    }
    // The format flags can be asked for only once the container's header has been parsed.
    if (demux_ && state >= WEBP_DEMUX_PARSED_HEADER && (WebPDemuxGetI(demux_, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)) {
      WebPChunkIterator exif{};
      if (WebPDemuxGetChunk(demux_, "EXIF", 1, &exif)) {
        if (const auto found = exif_orientation({exif.chunk.bytes, exif.chunk.size})) orientation_ = *found;
        WebPDemuxReleaseChunkIterator(&exif);
      }
    }
    return {};
  }

  Size stored_size() const override { return canvas_; }
  Orientation orientation() const override { return orientation_; }

  Expected<Size> start(Size at_least) override {
    config_.output.colorspace = MODE_RGBA;
    Size size = canvas_;
    // One side below the stored size is enough to turn scaling on: a 4000 x 3000 still asked for
    // at 800 x 600 is decoded straight to 800 x 600. An animation is left unscaled, so that its
    // frame offsets still fit the canvas.
    if (!animated_ && (at_least.width < canvas_.width || at_least.height < canvas_.height)) {
      // libwebp averages as it scales: it shrinks to what the area resampling finishes.
      size = Size{std::max<std::uint32_t>(1, at_least.width), std::max<std::uint32_t>(1, at_least.height)};
      config_.options.use_scaling = 1;
      config_.options.scaled_width = static_cast<int>(size.width);
      config_.options.scaled_height = static_cast<int>(size.height);
    } else if (animated_ && std::uint64_t{canvas_.width} * canvas_.height > max_pixels) {
      return Error{"it is an animated WebP of more than the " + std::to_string(max_pixels) +
                   " pixels pixprep decodes whole"};
    }
    if (const VP8StatusCode status = WebPDecode(frame_.data(), frame_.size(), &config_); status != VP8_STATUS_OK)
      return webp_failure(status);
    // For an animation this is the first frame's size, which may be smaller than the canvas size
    // returned below.
    decoded_ =
        Size{static_cast<std::uint32_t>(config_.output.width), static_cast<std::uint32_t>(config_.output.height)};
    return size;
  }

  Expected<void> read_row(std::span<Rgba> row) override {
    const std::uint32_t y = next_row_++;
    // Whatever the frame does not cover stays fully transparent.
    std::fill(row.begin(), row.end(), Rgba{0, 0, 0, 0});
    // A still picture is its one frame; an animated one's first frame sits at its offset.
    const std::uint32_t left = animated_ ? frame_left_ : 0;
    const std::uint32_t top = animated_ ? frame_top_ : 0;
    // Testing y < top first keeps the unsigned subtraction from wrapping. With top 20 and 50
    // decoded rows, canvas rows 20 to 69 take frame rows 0 to 49 and the others stay transparent.
    if (y < top || y - top >= decoded_.height) return {};
    const WebPRGBABuffer& rgba = config_.output.u.RGBA;
    // Rows are stepped by libwebp's stride, which need not equal four times the width.
    const std::uint8_t* from = rgba.rgba + static_cast<std::size_t>(rgba.stride) * (y - top);
    for (std::uint32_t x = 0; x < decoded_.width && left + x < row.size(); ++x, from += 4)
      row[left + x] = Rgba{from[0], from[1], from[2], from[3]};
    return {};
  }

 private:
  std::span<const std::uint8_t> file_;
  std::span<const std::uint8_t> frame_;  // the bitstream of the picture, or of the first frame
  WebPDecoderConfig config_{};
  WebPDemuxer* demux_ = nullptr;
  Size canvas_{0, 0};
  Size decoded_{0, 0};
  std::uint32_t frame_left_ = 0, frame_top_ = 0;
  bool animated_ = false;
  Orientation orientation_ = Orientation::upright;
  std::uint32_t next_row_ = 0;
};

}  // namespace

Expected<PictureReaderPointer> open_webp(std::span<const std::uint8_t> file) {
  auto reader = std::make_unique<WebpReader>(file);
  if (const auto header = reader->read_header(); !header.ok()) return header.failed();
  return PictureReaderPointer(std::move(reader));
}

}  // namespace pixprep
