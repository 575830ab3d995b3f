/*
 * Encodes one grid of RGBA pixels into picture files held in memory, through the codec library of
 * each format, or by hand for PGM. The libraries' output callbacks append to or overwrite a byte
 * vector, so no file is touched. Orientation travels as a small EXIF block in JPEG, PNG and WebP,
 * and as a plain tag in TIFF. What survives depends on the format: JPEG and PGM drop alpha, and
 * GIF keeps only full transparency.
 */
#include "support/picture_files.hpp"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/byte_writer.hpp"

namespace test_pictures {

namespace {

// Aborts instead of returning an error, so a picture that could not be written is not handed to a
// test as if it were good input.
[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "test picture writer failed: %s\n", what);
  std::abort();
}

}  // namespace

// Calls the function once for each pixel, row by row from the top and left to right. The writers
// that walk rgba directly rely on this order, where pixel (x, y) is at y * width + x.
Pixels Pixels::of(std::uint32_t width, std::uint32_t height,
                  const std::function<Rgba(std::uint32_t, std::uint32_t)>& pixel) {
  Pixels p{width, height, {}};
  p.rgba.reserve(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) p.rgba.push_back(pixel(x, y));
  return p;
}

// Red grows with x, blue with y, and green jumps from 20 to 230 across a diagonal, giving both
// smooth areas and a sharp edge. With transparency, alpha falls from left to right but stays at 56
// or more: at width 8 the last column has 255 - 200 * 7 / 8 = 80.
Pixels gradients(std::uint32_t width, std::uint32_t height, bool transparency) {
  return Pixels::of(width, height, [=](std::uint32_t x, std::uint32_t y) {
    const bool edge = x + y > width / 2;
    return Rgba{static_cast<std::uint8_t>(255 * x / width), static_cast<std::uint8_t>(edge ? 230 : 20),
                static_cast<std::uint8_t>(255 * y / height),
                static_cast<std::uint8_t>(transparency ? 255 - 200 * x / width : 255)};
  });
}

Bytes exif_with_orientation(std::uint16_t orientation, bool big_endian, bool exif_prefix) {
  // The TIFF header, then one directory of one entry: tag 0x0112, SHORT, count 1, the value.
  base::ByteWriter le;
  // The 8 is the directory's offset, just past the header. A SHORT fills only the first half of
  // the four-byte value field, hence the zero after the orientation; the last four zero bytes say
  // that no directory follows.
  le.u8('I').u8('I').u16(42).u32(8).u16(1).u16(0x0112).u16(3).u32(1).u16(orientation).u16(0).u32(0);
  Bytes tiff = le.take();
  if (big_endian) {
    // The same fields most significant byte first.
    tiff = {'M',
            'M',
            0,
            42,
            0,
            0,
            0,
            8,
            0,
            1,
            0x01,
            0x12,
            0,
            3,
            0,
            0,
            0,
            1,
            static_cast<std::uint8_t>(orientation >> 8),
            static_cast<std::uint8_t>(orientation),
            0,
            0,
            0,
            0,
            0,
            0};
  }
  // A JPEG APP1 segment needs the "Exif" mark and two zero bytes ahead of the TIFF header, while
  // the PNG and WebP chunks begin at the TIFF header itself.
  if (!exif_prefix) return tiff;
  Bytes out = {'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), tiff.begin(), tiff.end());
  return out;
}

// Grey output takes the red channel alone, not a mix of the three. The library allocates the
// output buffer and sets its final address and size only on finishing, so the bytes are copied
// after that and the buffer is freed here.
Bytes jpeg(const Pixels& pixels, const JpegOptions& options) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = pixels.width;
  info.image_height = pixels.height;
  info.input_components = options.grey ? 1 : 3;
  info.in_color_space = options.grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set before; quality and progression
  // come after, or the defaults would overwrite them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  if (options.orientation) {
    const Bytes exif = exif_with_orientation(*options.orientation);
    // Markers may be written only between starting the compression and the first scanline.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  std::vector<JSAMPLE> row(std::size_t{pixels.width} * static_cast<std::size_t>(info.input_components));
  for (std::uint32_t y = 0; y < pixels.height; ++y) {
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
      const Rgba p = pixels.at(x, y);
      if (options.grey) {
        row[x] = p.r;
      } else {
        row[3 * x] = p.r, row[3 * x + 1] = p.g, row[3 * x + 2] = p.b;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

namespace {

void png_append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// Nothing to flush in memory, but the function must be given: for a null one libpng falls back to
// its stdio flush, which would take the vector for a FILE.
void png_flush(png_structp) {}

}  // namespace

Bytes png(const Pixels& pixels, const PngOptions& options) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A later libpng error jumps back here with a nonzero value and so ends in give_up.
  if (!png || !info || setjmp(png_jmpbuf(png))) give_up("png");
  png_set_write_fn(png, &out, png_append, png_flush);
  png_set_IHDR(png, info, pixels.width, pixels.height, options.sixteen_bits ? 16 : 8, PNG_COLOR_TYPE_RGB_ALPHA,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  Bytes exif;
  if (options.orientation) {
    exif = exif_with_orientation(*options.orientation, false, false);
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  }
  png_write_info(png, info);
  const std::size_t samples = std::size_t{pixels.width} * 4;
  std::vector<png_byte> image(samples * (options.sixteen_bits ? 2 : 1) * pixels.height);
  // png_write_image takes all rows at once, because an interlaced file passes over the picture
  // several times.
  std::vector<png_bytep> rows(pixels.height);
  for (std::uint32_t y = 0; y < pixels.height; ++y) {
    png_bytep row = image.data() + y * samples * (options.sixteen_bits ? 2 : 1);
    rows[y] = row;
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
      const Rgba p = pixels.at(x, y);
      const std::uint8_t channel[4] = {p.r, p.g, p.b, p.a};
      for (int c = 0; c < 4; ++c) {
        if (options.sixteen_bits) {
          // The byte is repeated to widen the sample: 0x80 becomes 0x8080, which is 128 * 257, so
          // 0 and 255 reach the ends of the 16-bit range exactly and byte order makes no
          // difference.
          row[8 * x + 2 * c] = channel[c];
          row[8 * x + 2 * c + 1] = channel[c];
        } else {
          row[4 * x + c] = channel[c];
        }
      }
    }
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// giflib takes any count other than the one it asked for as a failed write.
int gif_append(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

}  // namespace

Bytes gif(const Pixels& pixels, bool interlaced) {
  // Index 0 is transparent; the pixels' colours follow in order of appearance.
  std::map<std::uint32_t, int> index_of;
  std::vector<GifColorType> colours = {GifColorType{0, 0, 0}};
  std::vector<GifByteType> indexes;
  for (const Rgba& p : pixels.rgba) {
    // Only alpha 0 becomes transparent; a pixel with any other alpha is stored as opaque.
    if (p.a == 0) {
      indexes.push_back(0);
      continue;
    }
    const std::uint32_t key = std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
    // emplace leaves a known colour's entry alone, so a repeat gets its first index back. The
    // table already holds the transparent entry, so the first colour gets 1.
    auto [at, added] = index_of.emplace(key, static_cast<int>(colours.size()));
    if (added) colours.push_back(GifColorType{p.r, p.g, p.b});
    indexes.push_back(static_cast<GifByteType>(at->second));
  }
  // Leaves room for 255 colours beside the transparent one. Past that the byte indexes above have
  // wrapped, so this must stop before they are used.
  if (colours.size() > 256) give_up("gif: more than 256 colours");
  // GifMakeMapObject reads as many entries as it is told and wants a power of two, so unused
  // places are filled with black.
  colours.resize(256);
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &error);
  if (!gif) give_up("gif open");
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  // The graphic control extension belongs to GIF89a, and the version is written out with the
  // screen descriptor, so it is chosen first.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, static_cast<int>(pixels.width), static_cast<int>(pixels.height), 8, 0, map) == GIF_ERROR)
    give_up("gif screen");
  GraphicsControlBlock control{};
  control.TransparentColor = 0;
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  GifByteType extension[4];
  const size_t extension_bytes = EGifGCBToExtension(&control, extension);
  // A control block applies to the image that follows it, so it goes before the image descriptor.
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_bytes), extension);
  if (EGifPutImageDesc(gif, 0, 0, static_cast<int>(pixels.width), static_cast<int>(pixels.height), interlaced,
                       nullptr) == GIF_ERROR)
    give_up("gif image");
  const auto width = static_cast<int>(pixels.width);
  const auto height = static_cast<int>(pixels.height);
  // giflib writes lines in the order given, so the interlaced order is made here. For height 10
  // the passes send rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
  constexpr int first[] = {0, 4, 2, 1};
  constexpr int step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (int y = interlaced ? first[pass] : 0; y < height; y += interlaced ? step[pass] : 1)
      if (EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width) ==
          GIF_ERROR)
        give_up("gif line");
  // Closing writes the trailer, so the bytes are complete only after this. The library made its
  // own copy of the map, which leaves this one to be freed here.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Lossless encoding keeps visible colours exact, but the encoder may change the colour hidden
// under alpha 0.
Bytes webp(const Pixels& pixels, std::optional<std::uint16_t> orientation) {
  std::vector<std::uint8_t> rgba;
  for (const Rgba& p : pixels.rgba) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  std::uint8_t* encoded = nullptr;
  const std::size_t size =
      WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                             static_cast<int>(pixels.width) * 4, &encoded);
  if (size == 0) give_up("webp");
  Bytes out(encoded, encoded + size);
  WebPFree(encoded);
  if (!orientation) return out;
  // The EXIF chunk goes in through the container library, which adds the VP8X header.
  WebPMux* mux = WebPMuxNew();
  const WebPData image{out.data(), out.size()};
  const Bytes exif = exif_with_orientation(*orientation, false, false);
  const WebPData exif_data{exif.data(), exif.size()};
  WebPData assembled{};
  if (!mux || WebPMuxSetImage(mux, &image, 1) != WEBP_MUX_OK ||
      WebPMuxSetChunk(mux, "EXIF", &exif_data, 1) != WEBP_MUX_OK || WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK)
    give_up("webp exif");
  // The assembled bytes belong to the container library, so they are copied before being cleared.
  Bytes with_exif(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return with_exif;
}

namespace {

// A growing file in memory with its current position. libtiff goes back to fill in offsets it
// wrote earlier, so plain appending would not do.
struct TiffOutput {
  Bytes bytes;
  std::uint64_t at = 0;
};
tmsize_t tiff_read(thandle_t, void*, tmsize_t) { return 0; }
// Overwrites what is there and grows the vector only past its end. After a seek beyond the end the
// gap reads as zeros: 4 bytes written at 8 in an empty file make it 12 long.
tmsize_t tiff_write(thandle_t handle, void* data, tmsize_t size) {
  auto* out = static_cast<TiffOutput*>(handle);
  if (out->bytes.size() < out->at + static_cast<std::uint64_t>(size))
    out->bytes.resize(out->at + static_cast<std::uint64_t>(size));
  std::memcpy(out->bytes.data() + out->at, data, static_cast<std::size_t>(size));
  out->at += static_cast<std::uint64_t>(size);
  return size;
}
// The offset is unsigned, so a negative one arrives wrapped around, and the 64-bit addition wraps
// it back to the right place.
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* out = static_cast<TiffOutput*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? out->at : whence == SEEK_END ? out->bytes.size() : 0;
  out->at = base + offset;
  return out->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffOutput*>(handle)->bytes.size(); }
// Returning 0 tells libtiff that the file cannot be mapped.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

}  // namespace

Bytes tiff(const Pixels& pixels, const TiffOptions& options) {
  TiffOutput out;
  TIFF* tiff =
      TIFFClientOpen("test", "wm", &out, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size, tiff_map, tiff_unmap);
  if (!tiff) give_up("tiff open");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, pixels.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, pixels.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  // Marks the fourth sample as alpha not multiplied into the colours. libtiff refuses more extra
  // samples than samples per pixel, so that count is set earlier.
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // With 4 rows per strip, a picture 10 rows high is stored as strips of 4, 4 and 2 rows.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, options.rows_per_strip);
  if (options.orientation) TIFFSetField(tiff, TIFFTAG_ORIENTATION, *options.orientation);
  std::vector<std::uint8_t> row(std::size_t{pixels.width} * 4);
  for (std::uint32_t y = 0; y < pixels.height; ++y) {
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
      const Rgba p = pixels.at(x, y);
      row[4 * x] = p.r, row[4 * x + 1] = p.g, row[4 * x + 2] = p.b, row[4 * x + 3] = p.a;
    }
    if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) give_up("tiff row");
  }
  // Closing writes out the last strip and the directory through the callbacks, so out must still
  // be alive and its bytes are taken only afterwards.
  TIFFClose(tiff);
  return std::move(out.bytes);
}

Bytes pgm(const Pixels& pixels, std::uint16_t largest) {
  const std::string header = "P5\n# made for a test\n" + std::to_string(pixels.width) + " " +
                             std::to_string(pixels.height) + "\n" + std::to_string(largest) + "\n";
  Bytes out(header.begin(), header.end());
  for (const Rgba& p : pixels.rgba) {
    // Scales red to 0..largest, rounding to nearest: 128 with largest 15 gives (1920 + 127) / 255
    // = 8. Even 255 * 65535 fits in 32 bits.
    const auto level = static_cast<std::uint16_t>((std::uint32_t{p.r} * largest + 127) / 255);
    // PGM samples take two bytes, high byte first, once the largest value is over 255.
    if (largest > 255) out.push_back(static_cast<std::uint8_t>(level >> 8));
    out.push_back(static_cast<std::uint8_t>(level));
  }
  return out;
}

}  // namespace test_pictures
