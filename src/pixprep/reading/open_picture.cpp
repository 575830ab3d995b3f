/*
 * Tries each format's opening bytes in turn and passes the file to the first reader that claims
 * it.
 */
#include "pixprep/reading/open_picture.hpp"

#include <string>

#include "pixprep/reading/bmp_reader.hpp"
#include "pixprep/reading/damage.hpp"
#include "pixprep/reading/library_pictures.hpp"
#include "pixprep/reading/pnm_reader.hpp"

namespace pixprep {

Expected<PictureReaderPointer> open_picture(std::span<const std::uint8_t> file) {
  if (file.empty()) return Error{"the file is empty"};
  if (looks_like_bmp(file)) return open_bmp(file);
  if (looks_like_pnm(file)) return open_pnm(file);
  // An empty optional means no library format matched; a claimed but unreadable file returns its
  // own error.
  if (auto opened = open_library_picture(file)) return std::move(*opened);
  return Error{std::string(not_a_picture)};
}

}  // namespace pixprep
