#include "support/fuzz_inputs.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/byte_reader.hpp"
#include "graphics/clip_file.hpp"
#include "graphics/graphics.hpp"
#include "graphics/library_reset.hpp"
#include "host/core/run.hpp"
#include "host/headless/headless_host.hpp"
#include "pc/halt.hpp"
#include "pc/keyboard.hpp"
#include "pc/machine.hpp"
#include "pixnab/pixnab.hpp"
#include "pixprep/commands/clip_info.hpp"
#include "pixprep/commands/commands.hpp"
#include "pixprep/conversion.hpp"
#include "pixprep/reading/open_picture.hpp"
#include "pixprep/scaling/fit.hpp"
#include "pixprep/writing/clip_pixels.hpp"
#include "rvxview/rvxview.hpp"

namespace fuzz_inputs {

namespace {

// Polls a program may make after its script is used up: enough for any run that still has
// something to do, few enough that a program stuck in a polling loop ends quickly.
constexpr std::uint64_t idle_poll_limit = 20'000;

// A little-endian field at a known offset; every caller has made sure the bytes reach it.
template <std::unsigned_integral T>
std::uint32_t field_at(std::span<const std::uint8_t> b, std::size_t at) {
  return base::ByteReader(b.subspan(at)).read<T>().value();
}
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return field_at<std::uint16_t>(b, at); }
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) { return field_at<std::uint32_t>(b, at); }

// The input as a file of its own, removed again when the run is over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::span<const std::uint8_t> bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-input-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return;
    name_ = pattern;
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    complete_ = written == bytes.size();
    ::close(fd);
  }
  ~TemporaryFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool ready() const { return complete_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool complete_ = false;
};

struct ProgramRun {
  int status;
  int windows_opened;
  pc::HeadlessHost::Ending ending;
};

// A program's own main with "PROGRAM FILE" as its command line, on a fresh machine over `host`.
ProgramRun run_program(pc::HeadlessHost& host, int (*program_main)(int, char**), const char* program,
                       const std::string& file) {
  std::string arg0 = program, arg1 = file;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  host.set_idle_poll_limit(idle_poll_limit);
  graphics_library_reset();
  const int status = pc::run_on_host(host, [&] { return program_main(2, argv); });
  graphics_library_reset();
  return ProgramRun{status, host.windows_opened(), host.ending()};
}

// The headless host, keeping the screen as it was at the first poll in graphics mode: the
// viewer's clip as it waits for its key, the converter's first drawing pass as region
// selection starts.
class FirstPollHost : public pc::HeadlessHost {
 public:
  void on_poll(pc::Machine& m) override {
    if (first_poll_.empty() && m.video.mode() != pc::VideoMode::text_80x25) {
      const auto pixels = m.video.pixels();
      first_poll_.assign(pixels.begin(), pixels.end());
    }
    HeadlessHost::on_poll(m);
  }
  const std::vector<std::uint8_t>& first_poll() const { return first_poll_; }

 private:
  std::vector<std::uint8_t> first_poll_;
};

base::Error describe(const char* what, const ProgramRun& run) {
  return base::Error{std::string(what) + " (exit status " + std::to_string(run.status) + ", " +
                     std::to_string(run.windows_opened) + " window(s) opened)"};
}

// One pixel of a block as the layout gives it: bit 7 - (x mod 8) of byte x div 8 of the plane
// row, planes 3, 2, 1, 0 in that order.
std::uint8_t block_pixel(std::span<const std::uint8_t> block, std::size_t plane_row_bytes, std::uint32_t x,
                         std::uint32_t y) {
  std::uint8_t index = 0;
  for (int plane = 3; plane >= 0; --plane) {
    const std::size_t at = 4 + y * 4 * plane_row_bytes + (3 - plane) * plane_row_bytes + x / 8;
    const int bit = (block[at] >> (7 - x % 8)) & 1;
    index = static_cast<std::uint8_t>(index | (bit << plane));
  }
  return index;
}

// Whether the bytes are a sound clip file, worked out apart from the reader.
bool sound_clip(std::span<const std::uint8_t> file) {
  if (file.size() < 4) return false;
  const std::uint32_t length = le32(file, 0);
  if (length == 0 || length > 0xFFFF || file.size() - 4 < length || length < 4) return false;
  const std::uint64_t width = le16(file, 4) + 1, height = le16(file, 6) + 1;
  return 4 + 4 * ((width + 7) / 8) * height <= length;
}

}  // namespace

base::Expected<void> run_clip(std::span<const std::uint8_t> file_bytes) {
  const bool sound = sound_clip(file_bytes);
  const base::Expected<std::vector<std::uint8_t>> parsed = clip::parse_clip(file_bytes);
  if (parsed.ok() != sound)
    return base::Error{sound ? "parse_clip refused a sound clip: " + parsed.error()
                             : "parse_clip accepted a clip it should refuse"};
  if (sound) {
    const std::size_t length = le32(file_bytes, 0);
    if (parsed->size() != length || !std::equal(parsed->begin(), parsed->end(), file_bytes.begin() + 4))
      return base::Error{"parse_clip gave other bytes than the L bytes behind the length"};
  }

  TemporaryFile file(file_bytes);
  if (!file.ready()) return {};  // no room for the file: nothing to learn from this run
  FirstPollHost host;
  host.key(pc::key_enter);
  const ProgramRun run = run_program(host, rvxview_main, "rvxview", file.name());
  if (sound && (run.status != 0 || run.windows_opened != 1 || run.ending != pc::HeadlessHost::Ending::none))
    return describe("the viewer did not show a sound clip and end at the key", run);
  if (sound) {
    // The clip at the top-left corner of the 640 x 480 screen, whole if it fits across, cut
    // at the last row; nothing at all if it is wider than the screen.
    const auto block = file_bytes.subspan(4);
    const std::uint32_t width = le16(block, 0) + 1, height = le16(block, 2) + 1;
    std::vector<std::uint8_t> expected(pc::max_width * pc::max_height, 0);
    if (width <= pc::max_width)
      for (std::uint32_t y = 0; y < std::min<std::uint32_t>(height, pc::max_height); ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          expected[y * pc::max_width + x] = block_pixel(block, (width + 7) / 8, x, y);
    if (host.first_poll() != expected) return base::Error{"the viewer's screen is not the clip at the top-left corner"};
  }
  if (!sound && (run.status == 0 || run.windows_opened != 0))
    return describe("the viewer did not refuse a bad clip before graphics", run);
  return {};
}

namespace {

// A PNG's width and height from its header chunk, which the writer puts first.
bool png_size(std::span<const std::uint8_t> png, std::uint32_t& width, std::uint32_t& height) {
  constexpr std::uint8_t head[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (png.size() < sizeof head + 8 || !std::equal(std::begin(head), std::end(head), png.begin())) return false;
  base::ByteReader fields(png.subspan(sizeof head));
  width = fields.read_big_endian<std::uint32_t>().value();
  height = fields.read_big_endian<std::uint32_t>().value();
  return true;
}

}  // namespace

base::Expected<void> run_clip_commands(std::span<const std::uint8_t> file_bytes) {
  const base::Expected<std::vector<std::uint8_t>> parsed = clip::parse_clip(file_bytes);
  if (parsed.ok() != sound_clip(file_bytes)) return base::Error{"parse_clip misjudged the clip"};
  if (!parsed.ok()) return {};
  const std::span<const std::uint8_t> clip = parsed.value();
  const std::uint32_t width = le16(clip, 0) + 1, height = le16(clip, 2) + 1;
  const std::size_t plane_row_bytes = (width + 7) / 8;

  const pixprep::IndexedImage pixels = pixprep::unpack_clip(clip);
  if (pixels.width != width || pixels.height != height || pixels.indexes.size() != std::size_t{width} * height)
    return base::Error{"unpack_clip gave another size than the header's"};
  std::array<bool, 16> used{};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t index = block_pixel(clip, plane_row_bytes, x, y);
      if (pixels.at(x, y) != index) return base::Error{"unpack_clip gave other pixels than the block layout"};
      used[index] = true;
    }

  std::string facts = "width: " + std::to_string(width) + "\nheight: " + std::to_string(height) +
                      "\nlength: " + std::to_string(clip.size()) +
                      "\nfits 640x350: " + (width <= 640 && height <= 350 ? "yes" : "no") +
                      "\nfits 640x480: " + (width <= 640 && height <= 480 ? "yes" : "no") + "\ncolours:";
  for (std::size_t i = 0; i < used.size(); ++i)
    if (used[i]) facts += " " + std::to_string(i);
  if (pixprep::describe_clip(clip) != facts + "\n") return base::Error{"info gave other facts than the clip's"};

  // Each PNG `png` writes: exact pixels indexed or RGB, the screen's look, and previews of
  // both shapes as the page asks for them.
  constexpr std::uint32_t preview = 120;
  const std::uint32_t stretched_height = static_cast<std::uint32_t>((std::uint64_t{height} * 48 + 17) / 35);
  struct Shape {
    pixprep::PngOptions options;
    std::uint32_t width, height;  // 0: at most `preview` on each side
  };
  const Shape shapes[] = {
      {{pixprep::PngShape::exact_pixels, 0, pixprep::PngColours::indexed}, width, height},
      {{pixprep::PngShape::exact_pixels, 0, pixprep::PngColours::rgb}, width, height},
      {{pixprep::PngShape::screen_aspect, 0, pixprep::PngColours::indexed}, width, stretched_height},
      {{pixprep::PngShape::exact_pixels, preview, pixprep::PngColours::indexed}, 0, 0},
      {{pixprep::PngShape::screen_aspect, preview, pixprep::PngColours::indexed}, 0, 0},
  };
  for (const Shape& shape : shapes) {
    const base::Expected<std::vector<std::uint8_t>> png = pixprep::clip_png(clip, shape.options);
    if (!png.ok()) return base::Error{"no PNG of a sound clip: " + png.error()};
    std::uint32_t png_width = 0, png_height = 0;
    if (!png_size(png.value(), png_width, png_height)) return base::Error{"the PNG has no header chunk first"};
    const bool right_size = shape.width != 0
                                ? png_width == shape.width && png_height == shape.height
                                : png_width >= 1 && png_height >= 1 && png_width <= preview && png_height <= preview;
    if (!right_size)
      return base::Error{"a PNG of " + std::to_string(png_width) + " x " + std::to_string(png_height) + " from a " +
                         std::to_string(width) + " x " + std::to_string(height) + " clip"};
  }
  return {};
}

namespace {

// The first pass of a sound bitmap on the 640 x 350 screen, worked out apart from the
// converter: rows at the 4-byte stride, min(width, 640) columns, the bottom 350 rows of the
// picture the right way up, bytes the file lacks as colour 0, clipped to the first pass's
// viewport of 635 x 345.
std::vector<std::uint8_t> expected_first_pass(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> screen(pc::max_width * pc::max_height, 0);
  const std::uint64_t width = le32(file, 18), offset = le32(file, 10);
  const auto signed_height = static_cast<std::int32_t>(le32(file, 22));
  const std::uint64_t height = signed_height < 0 ? -std::int64_t{signed_height} : signed_height;
  const bool top_down = signed_height < 0;
  const std::uint64_t stride = (width * 4 + 31) / 32 * 4;
  const std::uint64_t columns = std::min<std::uint64_t>(width, 640), rows = std::min<std::uint64_t>(height, 350);
  for (std::uint64_t y = 0; y < std::min<std::uint64_t>(rows, 345); ++y) {
    // The file row shown at screen row y.
    const std::uint64_t file_row = top_down ? height - rows + y : rows - 1 - y;
    for (std::uint64_t x = 0; x < std::min<std::uint64_t>(columns, 635); ++x) {
      const std::uint64_t at = offset + file_row * stride + x / 2;
      const std::uint8_t byte = at < file.size() ? file[at] : 0;
      screen[y * pc::max_width + x] = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
    }
  }
  return screen;
}

}  // namespace

base::Expected<void> run_bitmap(std::span<const std::uint8_t> file_bytes) {
  TemporaryFile file(file_bytes);
  if (!file.ready()) return {};
  FirstPollHost host;
  host.key(pc::key_escape);
  const ProgramRun run = run_program(host, pixnab_main, "pixnab", file.name());

  // What must be refused before graphics and what must be drawn, worked out apart from the
  // converter. Between the two (an information header under 40 bytes, pixel data said to
  // start inside the headers) the converter may do either.
  const auto bytes = file_bytes;
  const bool must_refuse = bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || le16(bytes, 28) != 4 ||
                           le32(bytes, 30) != 0 || le32(bytes, 10) > bytes.size();
  const bool must_draw =
      !must_refuse && le32(bytes, 14) >= 40 && le32(bytes, 10) >= 14 + std::uint64_t{le32(bytes, 14)};
  const bool refused = run.status == 1 && run.windows_opened == 0;
  const bool drawn = run.status == 0 && run.windows_opened == 1 && run.ending == pc::HeadlessHost::Ending::none;
  if (must_refuse && !refused) return describe("the converter did not refuse a bad bitmap before graphics", run);
  if (must_draw && !drawn) return describe("the converter did not draw a sound bitmap and end at Esc", run);
  if (!refused && !drawn) return describe("the converter neither refused the bitmap nor drew it", run);
  if (drawn) {
    const std::vector<std::uint8_t>& seen = host.first_poll();
    const std::vector<std::uint8_t> expected = expected_first_pass(bytes);
    if (seen.size() != expected.size()) return base::Error{"region selection never polled in graphics mode"};
    if (seen != expected) {
      const long at = std::mismatch(expected.begin(), expected.end(), seen.begin()).first - expected.begin();
      return base::Error{"the first pass differs from the bitmap, first at (" + std::to_string(at % pc::max_width) +
                         ", " + std::to_string(at / pc::max_width) + "): " + std::to_string(seen[at]) + " instead of " +
                         std::to_string(expected[at])};
    }
  }
  return {};
}

namespace {

std::uint8_t combined(std::uint8_t screen, std::uint8_t block, int op) {
  switch (op) {
    case put_copy: return block;
    case put_xor: return screen ^ block;
    case put_or: return screen | block;
    case put_and: return screen & block;
    default: return block ^ 0x0F;  // put_not
  }
}

// The screen a block is drawn over, every colour in a pattern no block row lines up with;
// made once, as copying it is much cheaper than working it out for every input.
const std::vector<std::uint8_t>& screen_pattern() {
  static const std::vector<std::uint8_t> pattern = [] {
    std::vector<std::uint8_t> p(pc::max_width * pc::max_height);
    for (int y = 0; y < pc::max_height; ++y)
      for (int x = 0; x < pc::max_width; ++x)
        p[y * pc::max_width + x] = static_cast<std::uint8_t>((x * 7 + y * 3 + (x ^ y)) & 0x0F);
    return p;
  }();
  return pattern;
}

}  // namespace

base::Expected<void> run_putimage(std::span<const std::uint8_t> bytes) {
  std::uint8_t prefix[putimage_prefix_bytes] = {};
  std::copy_n(bytes.begin(), std::min(bytes.size(), putimage_prefix_bytes), prefix);
  const auto block =
      bytes.size() > putimage_prefix_bytes ? bytes.subspan(putimage_prefix_bytes) : std::span<const std::uint8_t>{};
  const auto left = static_cast<std::int16_t>(le16(prefix, 0));
  const auto top = static_cast<std::int16_t>(le16(prefix, 2));
  const std::int16_t op = static_cast<std::int8_t>(prefix[4]);
  const std::uint8_t setup = prefix[5];

  pc::HeadlessHost host;
  pc::Machine machine(host);
  pc::MachineScope scope(machine);
  graphics_library_reset();
  std::string fault;  // what went wrong, if anything
  try {
    std::int16_t driver = graphics_driver_vga;
    std::int16_t mode = (setup & 1) ? graphics_mode_vga_medium : graphics_mode_vga_high;
    initgraph(&driver, &mode, "");
    if (graphresult() != graphics_ok) {
      graphics_library_reset();
      return base::Error{"graphics did not start"};
    }
    const int max_x = getmaxx(), max_y = getmaxy();
    int origin_x = 0, origin_y = 0;
    if (setup & 2) {
      origin_x = 10 * (setup >> 2);
      origin_y = 5 * (setup >> 2);
      setviewport(static_cast<std::int16_t>(origin_x), static_cast<std::int16_t>(origin_y),
                  static_cast<std::int16_t>(max_x), static_cast<std::int16_t>(max_y), 1);
    }
    const auto screen = machine.video.pixels();
    std::copy(screen_pattern().begin(), screen_pattern().end(), screen.begin());
    machine.video.touch();
    std::vector<std::uint8_t> expected(screen.begin(), screen.end());

    // The drawing rules: a whole, valid block with its corner at or right of and below the
    // origin, left out whole when it does not fit across, cut at the last screen row.
    bool drawn_whole = false;
    if (op >= put_copy && op <= put_not && block.size() >= 4) {
      const std::uint32_t width = le16(block, 0) + 1, height = le16(block, 2) + 1;
      const std::size_t plane_row_bytes = (width + 7) / 8;
      const bool complete = 4 + 4 * plane_row_bytes * height <= block.size();
      const long screen_left = origin_x + long{left}, screen_top = origin_y + long{top};
      if (complete && left >= 0 && top >= 0 && screen_left + long{width} - 1 <= max_x) {
        const long rows = std::min<long>(height, max_y - screen_top + 1);
        for (long y = 0; y < rows; ++y)
          for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t& pixel = expected[(screen_top + y) * pc::max_width + screen_left + x];
            pixel = combined(pixel, block_pixel(block, plane_row_bytes, x, static_cast<std::uint32_t>(y)), op);
          }
        drawn_whole = rows == long{height};
      }
    }

    putimage(left, top, block, op);
    if (!std::equal(expected.begin(), expected.end(), screen.begin())) {
      const auto first = std::mismatch(expected.begin(), expected.end(), screen.begin());
      const long at = first.first - expected.begin();
      fault = "putimage left the screen other than the block layout says, first at (" +
              std::to_string(at % pc::max_width) + ", " + std::to_string(at / pc::max_width) +
              "): " + std::to_string(*first.second) + " instead of " + std::to_string(*first.first);
    } else if (drawn_whole && op == put_copy) {
      // Captured again, the block gives back its own bytes, unused bits as 0.
      const std::uint32_t width = le16(block, 0) + 1, height = le16(block, 2) + 1;
      const std::size_t plane_row_bytes = (width + 7) / 8;
      const std::size_t size = 4 + 4 * plane_row_bytes * height;
      std::vector<std::uint8_t> captured(size);
      getimage(left, top, static_cast<std::int16_t>(left + width - 1), static_cast<std::int16_t>(top + height - 1),
               captured);
      std::vector<std::uint8_t> original(block.begin(), block.begin() + static_cast<long>(size));
      if (const std::uint32_t used = width % 8; used != 0) {
        const auto mask = static_cast<std::uint8_t>(0xFF << (8 - used));
        for (std::size_t at = 4 + plane_row_bytes - 1; at < size; at += plane_row_bytes) original[at] &= mask;
      }
      if (captured != original) fault = "getimage of a block drawn whole did not give back its bytes";
    }
  } catch (const pc::Halt& halt) {
    fault = "the library stopped the program with status " + std::to_string(halt.status);
  }
  graphics_library_reset();
  if (!fault.empty()) return base::Error{fault};
  return {};
}

base::Expected<void> run_picture(std::span<const std::uint8_t> file_bytes) {
  // Large enough for every seed, small enough that each input is read in a moment.
  constexpr std::uint64_t as_is_pixels = std::uint64_t{1} << 20;
  // The work grows with the pixels and rows a header claims, up to the limit of pixels
  // pixprep scales down, and some claims need no data behind them (the rows after a
  // run-length bitmap's end mark, a GIF canvas around a small frame): slow, never stuck. The
  // end-to-end tests read the largest; here a claim past these is only opened.
  constexpr std::uint64_t fitted_pixels = std::uint64_t{1} << 24;
  constexpr std::uint32_t fitted_rows = std::uint32_t{1} << 20;
  for (const pixprep::Fitting fitting : {pixprep::Fitting::fit_screen, pixprep::Fitting::as_is}) {
    auto reader = pixprep::open_picture(file_bytes);
    if (!reader.ok()) return {};
    const pixprep::Size stored = reader.value()->stored_size();
    const pixprep::Size upright = pixprep::turned_size(stored, reader.value()->orientation());
    const std::uint64_t pixels = std::uint64_t{stored.width} * stored.height;
    // Over the limits the route refuses before reading a row, whatever the picture's size.
    const bool refused_at_once =
        pixels > pixprep::max_streamed_pixels || (fitting == pixprep::Fitting::as_is && pixels > pixprep::max_pixels);
    if (!refused_at_once && (pixels > fitted_pixels || stored.height > fitted_rows)) return {};
    if (fitting == pixprep::Fitting::as_is && !refused_at_once && pixels > as_is_pixels) return {};
    pixprep::ConversionOptions options;
    options.fitting = fitting;
    const auto picture = pixprep::read_picture(*reader.value(), options);
    if (!picture.ok()) {
      if (picture.error().empty()) return base::Error{"a refusal without a reason"};
      continue;
    }
    const pixprep::Size wanted = fitting == pixprep::Fitting::as_is ? upright : pixprep::fit_to_screen(upright);
    if (picture->width != wanted.width || picture->height != wanted.height ||
        picture->pixels.size() != std::size_t{wanted.width} * wanted.height)
      return base::Error{"read as " + std::to_string(picture->width) + " x " + std::to_string(picture->height) +
                         " where its header gives " + std::to_string(wanted.width) + " x " +
                         std::to_string(wanted.height)};
  }
  return {};
}

}  // namespace fuzz_inputs
