/*
 * Feeds giflib from a file held in memory and turns its colour indexes into rows of the canvas.
 * open_gif builds the reader and runs read_header, which stops right after the first frame's
 * descriptor, with colours and canvas settled. start must come next, since it sizes the row buffer
 * and, for an interlaced frame, decodes all the rows. read_row then goes down the canvas one row
 * per call, counting in next_row_, while GifInput keeps giflib's place in the file.
 */
#include "pixprep/reading/libraries/gif_reader.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pixprep/reading/damage.hpp"

namespace pixprep {

namespace {

struct GifInput {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

// The position never passes the file's size, so the subtraction cannot wrap. A request beyond the
// end gets what is left: 10 bytes asked for with 4 remaining returns 4.
int read_from_memory(GifFileType* gif, GifByteType* into, int count) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const std::size_t given =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), input->file.size() - input->at);
  std::memcpy(into, input->file.data() + input->at, given);
  input->at += given;
  return static_cast<int>(given);
}

// giflib's error codes in our words: a read that came up short is the file ending early.
Error gif_failure(int code) {
  if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON) return Error{ends_early("GIF")};
  if (code == D_GIF_ERR_NOT_ENOUGH_MEM) return Error{"there is not enough memory to read it"};
  return Error{damaged("GIF")};
}

class GifReader final : public PictureReader {
 public:
  explicit GifReader(std::span<const std::uint8_t> file) { input_.file = file; }
  ~GifReader() override {
    if (gif_) DGifCloseFile(gif_, nullptr);
  }
  // giflib keeps a pointer to input_, so the object must stay at one address.
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;

  // Reads up to the first frame's pixels.
  Expected<void> read_header() {
    int code = 0;
    gif_ = DGifOpen(&input_, read_from_memory, &code);
    if (!gif_) return gif_failure(code);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
      GifRecordType record = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &record) == GIF_ERROR) return gif_failure(gif_->Error);
      if (record == TERMINATE_RECORD_TYPE) return Error{"the GIF file holds no picture"};
      if (record == IMAGE_DESC_RECORD_TYPE) break;
      if (record != EXTENSION_RECORD_TYPE) return Error{damaged("GIF")};
      int function = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif_, &function, &block) == GIF_ERROR) return gif_failure(gif_->Error);
      // An extension is a chain of sub-blocks that ends with a null block. It is read to its end
      // even when unused, because the next record starts after it.
      while (block) {
        GraphicsControlBlock control{};
        // block[0] is the sub-block's length and its data starts at block + 1. If several graphics
        // control blocks come before the frame, the last one decoded wins.
        if (function == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
        if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return gif_failure(gif_->Error);
      }
    }
    if (DGifGetImageDesc(gif_) == GIF_ERROR) return gif_failure(gif_->Error);
    const GifImageDesc& frame = gif_->Image;
    if (frame.Width <= 0 || frame.Height <= 0) return Error{"the GIF's first frame is empty"};
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
    if (!map) return Error{"the GIF has no colour table"};
    colours_.assign(static_cast<std::size_t>(map->ColorCount), Rgba{});
    for (int i = 0; i < map->ColorCount; ++i)
      colours_[static_cast<std::size_t>(i)] = Rgba{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
    // The test also passes over NO_TRANSPARENT_COLOR, which is -1, and an index beyond the table.
    if (transparent >= 0 && static_cast<std::size_t>(transparent) < colours_.size())
      colours_[static_cast<std::size_t>(transparent)].a = 0;
    // A canvas of no size is taken as the frame's own.
    canvas_ = gif_->SWidth > 0 && gif_->SHeight > 0
                  ? Size{static_cast<std::uint32_t>(gif_->SWidth), static_cast<std::uint32_t>(gif_->SHeight)}
                  : Size{static_cast<std::uint32_t>(frame.Left + frame.Width),
                         static_cast<std::uint32_t>(frame.Top + frame.Height)};
    return {};
  }

  Size stored_size() const override { return canvas_; }

  Expected<Size> start(Size) override {
    const GifImageDesc& frame = gif_->Image;
    line_.resize(static_cast<std::size_t>(frame.Width));
    if (!frame.Interlace) return canvas_;
    // Only an interlaced frame is held whole, at one byte a pixel, so the limit is tested before
    // its buffer is sized.
    if (std::uint64_t(frame.Width) * std::uint64_t(frame.Height) > max_pixels)
      return Error{"it is an interlaced GIF of more than the " + std::to_string(max_pixels) +
                   " pixels pixprep decodes whole"};
    // The four passes of an interlaced frame: rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
    frame_.resize(std::size_t(frame.Width) * std::size_t(frame.Height));
    constexpr int first[] = {0, 4, 2, 1};
    constexpr int step[] = {8, 8, 4, 2};
    // In a frame of 10 rows the passes fill rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
    // and 9.
    for (int pass = 0; pass < 4; ++pass)
      for (int y = first[pass]; y < frame.Height; y += step[pass])
        if (DGifGetLine(gif_, frame_.data() + std::size_t(y) * std::size_t(frame.Width), frame.Width) == GIF_ERROR)
          return gif_failure(gif_->Error);
    return canvas_;
  }

  Expected<void> read_row(std::span<Rgba> row) override {
    const GifImageDesc& frame = gif_->Image;
    const std::int64_t y = next_row_++;
    std::fill(row.begin(), row.end(), Rgba{0, 0, 0, 0});
    // Rows outside the frame take nothing from giflib: with Top 5 and Height 10, canvas row 5 gets
    // the first frame row and row 15 stays transparent.
    if (y < frame.Top || y >= std::int64_t{frame.Top} + frame.Height) return {};
    const GifPixelType* indexes = nullptr;
    if (frame.Interlace) {
      indexes = frame_.data() + std::size_t(y - frame.Top) * std::size_t(frame.Width);
    } else {
      if (DGifGetLine(gif_, line_.data(), frame.Width) == GIF_ERROR) return gif_failure(gif_->Error);
      indexes = line_.data();
    }
    for (std::int64_t x = 0; x < frame.Width; ++x) {
      const std::int64_t at = frame.Left + x;
      // A frame reaching past the canvas is cut: with Left 90 on a canvas 100 wide, at most 10
      // columns are drawn.
      if (at >= static_cast<std::int64_t>(row.size())) break;
      if (indexes[x] >= colours_.size()) return Error{damaged("GIF")};
      row[static_cast<std::size_t>(at)] = colours_[indexes[x]];
    }
    return {};
  }

 private:
  GifInput input_;
  GifFileType* gif_ = nullptr;
  Size canvas_{0, 0};
  std::vector<Rgba> colours_;
  std::vector<GifPixelType> line_;   // one row of the frame
  std::vector<GifPixelType> frame_;  // the whole frame, when interlaced
  std::uint32_t next_row_ = 0;
};

}  // namespace

Expected<PictureReaderPointer> open_gif(std::span<const std::uint8_t> file) {
  auto reader = std::make_unique<GifReader>(file);
  if (const auto header = reader->read_header(); !header.ok()) return header.failed();
  return PictureReaderPointer(std::move(reader));
}

}  // namespace pixprep
