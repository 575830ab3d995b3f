// Writes the seed corpora of the fuzz targets: small sound inputs, the worked example clip,
// and cut or bent copies of them at every header boundary. Usage: fuzz_seeds DIRECTORY; it
// fills DIRECTORY/clip (and the same in DIRECTORY/clip_commands), DIRECTORY/bitmap,
// DIRECTORY/putimage and DIRECTORY/picture (a small picture of each format pixprep reads,
// written by the field's libraries, and a few damaged ones: a 16-bit PGM, a JPEG cut in
// half, one with damaged Huffman tables).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/byte_writer.hpp"
#include "base/exit_status.hpp"
#include "files/whole_files.hpp"
#include "graphics/image_block.hpp"
#include "pixprep/writing/bmp_writer.hpp"
#include "pixprep/writing/clip_pixels.hpp"
#include "support/picture_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture whose pixel (x, y) has colour (x + 3 y) mod 16.
pixprep::IndexedImage pattern(std::uint32_t width, std::uint32_t height) {
  // Pixels are appended row by row from the top, so `indexes` ends with width x height entries. A
  // size of 0 x 0 leaves it empty, which the empty bitmap seed relies on.
  pixprep::IndexedImage picture;
  picture.width = width;
  picture.height = height;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) picture.indexes.push_back(static_cast<std::uint8_t>((x + 3 * y) % 16));
  return picture;
}

// An image block of the given size holding the pattern: a clip's L bytes without the two
// trailing ones.
Bytes block(std::uint32_t width, std::uint32_t height) {
  // The value is taken without a test, so pass only sizes that pack_clip accepts. Its two trailing
  // bytes are cut off because clip() adds its own and put() needs none.
  Bytes b = std::move(pixprep::pack_clip(pattern(width, height)).value());
  b.resize(b.size() - image_block::trailing_bytes);
  return b;
}

// A clip file: the length, the block, and two trailing bytes.
Bytes clip(const Bytes& image) {
  // The length counts the block and the trailing bytes but not its own four bytes. A 1 x 1 block
  // is 4 header bytes and 4 plane bytes, so the length is 10 and the file 14 bytes.
  base::ByteWriter b;
  b.u32(static_cast<std::uint32_t>(image.size() + image_block::trailing_bytes)).bytes(image).u8(0xAB).u8(0xCD);
  return std::move(b).take();
}

// A BMP file as pixprep writes it, of the pattern; a negative height is stored top-down.
Bytes bitmap(std::uint32_t width, std::int32_t height) {
  // The sign only chooses the row order; the pattern is made from the magnitude. The height must
  // be one that can be negated, so the seed with height 80000000 is made by patching the field
  // instead.
  pixprep::BmpLayout layout;
  layout.top_down = height < 0;
  return pixprep::encode_bmp(pattern(width, static_cast<std::uint32_t>(height < 0 ? -height : height)), layout);
}

// Takes its own copy, so one sound input can be cut many times. A size above the input's would pad
// it with zeros.
Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Overwrites four bytes in a copy and never grows it, so at + 4 must not exceed its size.
Bytes with32(Bytes b, std::size_t at, std::uint32_t v) {
  base::store_little_endian<std::uint32_t>(std::span<std::uint8_t, 4>(b.data() + at, 4), v);
  return b;
}

// putimage input: left, top, op, setup, then the block.
Bytes put(std::int16_t left, std::int16_t top, std::int8_t op, std::uint8_t setup, const Bytes& image_block) {
  // Six bytes precede the block. Negative values keep their bit pattern: a left of -1 is stored as
  // FF FF.
  base::ByteWriter b;
  b.u16(static_cast<std::uint16_t>(left)).u16(static_cast<std::uint16_t>(top)).u8(static_cast<std::uint8_t>(op));
  b.u8(setup).bytes(image_block);
  return std::move(b).take();
}

bool write(const std::filesystem::path& directory, const std::string& name, const Bytes& bytes) {
  const std::string path = (directory / name).string();
  const base::Expected<void> written = files::replace_file(path, {bytes});
  if (!written.ok()) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), written.error().c_str());
  return written.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return base::exit_usage;
  }
  const std::filesystem::path root = argv[1];
  // Results are gathered with &=, which still runs its right side after a failure, so one
  // unwritable seed does not keep the others from being tried.
  bool ok = true;

  const auto clips = root / "clip";
  std::filesystem::create_directories(clips);
  // The length 0x16 is 22: 4 header bytes, 2 rows of 8 and 2 trailing. The header stores each size
  // less one, 9 and 1. In the first row FF C0 sets ten bits in the first and last of four planes,
  // which is colour 9; the second row is all 0.
  const Bytes worked_example = {0x16, 0x00, 0x00, 0x00, 0x09, 0x00, 0x01, 0x00, 0xFF, 0xC0, 0x00, 0x00, 0x00,
                                0x00, 0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes one_pixel = clip(block(1, 1));
  ok &= write(clips, "worked-example-10x2", worked_example);
  ok &= write(clips, "one-pixel", one_pixel);
  // Thirteen pixels take two bytes in each plane, leaving three unused bits at the end.
  ok &= write(clips, "odd-width-13x5", clip(block(13, 5)));
  for (std::size_t size : {0, 1, 3, 4, 6, 7, 8, 13, 25})
    ok &= write(clips, "worked-example-cut-" + std::to_string(size), cut(worked_example, size));
  // The largest block the limit lets through, and blocks far wider than any screen.
  ok &= write(clips, "largest-8x16382", clip(block(8, 16382)));
  // Stored as 65534, the width gives 8,192 bytes a plane and 32,768 for the single row.
  ok &= write(clips, "width-65535", clip(block(65535, 1)));
  ok &= write(clips, "length-zero", with32(one_pixel, 0, 0));
  // The true length is 10, so 11 asks for one byte more than the file holds.
  ok &= write(clips, "length-above-file", with32(one_pixel, 0, 11));
  // The low 16 bits of this length are zero, so a reader that kept only those would see an empty
  // clip.
  ok &= write(clips, "length-65536", with32(one_pixel, 0, 0x10000));
  ok &= write(clips, "length-all-ones", with32(one_pixel, 0, 0xFFFFFFFF));
  // pixprep's clip commands read the same files.
  std::error_code copied;
  // Must follow the last clip written above. No overwrite option is given, so files already there
  // under these names make the copy report an error.
  std::filesystem::copy(clips, root / "clip_commands", std::filesystem::copy_options::recursive, copied);
  if (copied) std::fprintf(stderr, "cannot copy the clips: %s\n", copied.message().c_str());
  ok &= !copied;

  const auto bitmaps = root / "bitmap";
  std::filesystem::create_directories(bitmaps);
  const Bytes small = bitmap(8, 2);
  ok &= write(bitmaps, "8x2", small);
  ok &= write(bitmaps, "7x3-padded-rows", bitmap(7, 3));
  ok &= write(bitmaps, "5x4-top-down", bitmap(5, -4));
  ok &= write(bitmaps, "0x0", bitmap(0, 0));
  // In the BMP layout 14 bytes end the file header, 54 the info header and 118 a sixteen-colour
  // palette; 120 stops inside the first stored row.
  for (std::size_t size : {0, 2, 14, 53, 54, 118, 120})
    ok &= write(bitmaps, "8x2-cut-" + std::to_string(size), cut(small, size));
  Bytes eight_bits = small;
  // Offset 28 is the low byte of the bit count; the palette and rows stay as they were for 4 bits.
  eight_bits[28] = 8;
  ok &= write(bitmaps, "bit-count-8", eight_bits);
  ok &= write(bitmaps, "compression-2", with32(small, 30, 2));
  ok &= write(bitmaps, "offset-past-end", with32(small, 10, 1000));
  ok &= write(bitmaps, "width-7fffffff", with32(small, 18, 0x7FFFFFFF));
  // As a signed height this is the most negative 32-bit value, which has no positive counterpart.
  ok &= write(bitmaps, "height-80000000", with32(small, 22, 0x80000000));

  const auto puts = root / "putimage";
  std::filesystem::create_directories(puts);
  ok &= write(puts, "one-pixel-at-origin", put(0, 0, 0, 0, block(1, 1)));
  // Skipping four bytes drops the clip's length, so the block starts at its width. Its two
  // trailing bytes stay on.
  ok &=
      write(puts, "worked-example-350-lines", put(3, 4, 0, 1, Bytes(worked_example.begin() + 4, worked_example.end())));
  ok &= write(puts, "corner-pixel", put(639, 479, 0, 0, block(1, 1)));
  // Columns 631 to 640 are covered, and the last column of a 640-wide screen is 639.
  ok &= write(puts, "one-past-the-right-edge", put(631, 0, 0, 0, block(10, 2)));
  ok &= write(puts, "negative-left", put(-1, 0, 0, 0, block(4, 4)));
  ok &= write(puts, "full-width", put(0, 470, 0, 0, block(640, 12)));
  // Rows 400 to 501 are covered, 22 of them below a 480-line screen.
  ok &= write(puts, "full-width-cut-at-the-bottom", put(0, 400, 0, 0, block(640, 102)));
  // Operation 0 is used by the seeds above. The BGI defines 0 to 4, so 5 tries a value beyond
  // them.
  for (std::int8_t op = 1; op <= 5; ++op)
    ok &= write(puts, "op-" + std::to_string(op), put(3, 5, op, 2 | (7 << 2), block(13, 3)));
  // Of 42 bytes 20 remain: the 6 parameter bytes, the block's header, one whole row of 8 and two
  // bytes of the next.
  ok &= write(puts, "cut-block", cut(put(0, 0, 0, 0, block(16, 4)), 20));

  const auto pictures = root / "picture";
  std::filesystem::create_directories(pictures);
  namespace made = test_pictures;
  const made::Pixels smooth = made::gradients(24, 16, true);
  // Cells of 6 x 4 pixels give 16 colours, few enough for a GIF palette, and column 3 is fully
  // transparent.
  const made::Pixels few = made::Pixels::of(24, 16, [](std::uint32_t x, std::uint32_t y) {
    return pixprep::Rgba{static_cast<std::uint8_t>(x / 6 * 60), static_cast<std::uint8_t>(y / 4 * 60), 0,
                         static_cast<std::uint8_t>(x == 3 ? 0 : 255)};
  });
  // In Exif numbering, orientations 5 and 6 swap width and height, while 3 is a half turn.
  const Bytes jpeg = made::jpeg(smooth, {.quality = 90, .progressive = false, .grey = false, .orientation = 6});
  ok &= write(pictures, "baseline.jpg", jpeg);
  ok &= write(pictures, "progressive.jpg",
              made::jpeg(smooth, {.quality = 90, .progressive = true, .grey = false, .orientation = {}}));
  ok &= write(pictures, "half.jpg", cut(jpeg, jpeg.size() / 2));
  Bytes huffman = jpeg;
  for (std::size_t i = 0; i + 21 < huffman.size(); ++i)
    if (huffman[i] == 0xFF && huffman[i + 1] == 0xC4) {
      // The sixteen code counts of a JPEG Huffman table follow its marker (2 bytes), length (2)
      // and table id (1). All at 255 they claim 4,080 codes, far above the 256 a table can hold.
      // The loop's bound of 21 keeps these writes inside the file.
      for (std::size_t k = 0; k < 16; ++k) huffman[i + 5 + k] = 0xFF;
      break;
    }
  ok &= write(pictures, "damaged-huffman.jpg", huffman);
  ok &= write(pictures, "rgba.png", made::png(smooth, {.interlaced = false, .sixteen_bits = false, .orientation = 3}));
  ok &= write(pictures, "interlaced-16-bit.png",
              made::png(smooth, {.interlaced = true, .sixteen_bits = true, .orientation = {}}));
  ok &= write(pictures, "transparent.gif", made::gif(few));
  ok &= write(pictures, "interlaced.gif", made::gif(few, true));
  ok &= write(pictures, "lossless.webp", made::webp(smooth, 8));
  // Five divides neither 16 nor 24, so the last strip is shorter than the rest.
  ok &= write(pictures, "strips.tiff", made::tiff(smooth, {.rows_per_strip = 5, .orientation = 5}));
  ok &= write(pictures, "8-bit.pgm", made::pgm(smooth, 255));
  ok &= write(pictures, "16-bit.pgm", made::pgm(smooth, 65535));
  const std::string plain = "P3\n# plain\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n";
  ok &= write(pictures, "plain.ppm", Bytes(plain.begin(), plain.end()));
  ok &= write(pictures, "palette.bmp", small);
  // A 3 x 200 RLE8 bitmap in 74 bytes, its data starting at 62: a run of 3 pixels, end of line, a
  // jump of 9 rows, a run of 2, end of bitmap. Most rows are never written, so a decoder must fill
  // them itself.
  const Bytes rle8 = {'B', 'M', 74, 0, 0, 0, 0, 0, 0,   0,   62,  0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 200, 0, 0,
                      0,   1,   0,  8, 0, 1, 0, 0, 0,   12,  0,   0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 2, 0,   0, 0,
                      0,   0,   0,  0, 0, 0, 0, 0, 255, 255, 255, 0, 3, 1, 0,  0, 0, 2, 0, 9, 2, 1, 0,   1};
  ok &= write(pictures, "tall-rle8.bmp", rle8);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
    return base::exit_failure;
  }
  return base::exit_ok;
}
