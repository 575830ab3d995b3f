// The save dialog: on the text screen, ask for a name, write the clip file under it with
// ".rvx" appended, show what was written, wait for a key, and go back to graphics.
#include <cstdint>
#include <string>

#include "base/exit_status.hpp"
#include "graphics/clip_file.hpp"
#include "graphics/graphics.hpp"
#include "pc/code_page_437.hpp"
#include "pc/console.hpp"
#include "pc/halt.hpp"
#include "pixnab/pixnab.hpp"

namespace {

// The name buffer held 255 characters: the word, ".rvx" and the terminating zero.
constexpr std::size_t longest_word = 250;

// Reads the name word; a word that would not fit is refused and the prompt asked again.
std::string read_name() {
  std::string word;
  for (;;) {
    pc::dos_printf("\nFilename : ");
    // End of input at the prompt: nothing has been written, so the program simply ends.
    if (!pc::dos_read_word(word)) throw pc::Halt{base::exit_ok};
    if (word.size() <= longest_word) return word;
    pc::dos_printf("Name too long (at most %zu characters)\n", longest_word);
  }
}

}  // namespace

void readfn(std::uint32_t size, std::span<const std::uint8_t> bitmap) {
  const std::int16_t graphmode = getgraphmode();
  restorecrtmode();

  std::string filename = read_name();
  filename += ".rvx";  // whatever the word already ends with

  // The writer writes beside the target and renames only when every byte is out, so a
  // failed save leaves no partial file and any existing clip untouched. The word is in the
  // PC's code page, as typed and shown; the host names its files in UTF-8.
  const base::Expected<void> written = clip::write_clip_file(pc::utf8_from_code_page_437(filename), size, bitmap);
  if (written.ok()) {
    pc::dos_printf("\n\nFile Information\n\n");
    pc::dos_printf("File Name : %s\n", filename.c_str());
    pc::dos_printf("File size : %lu\n", static_cast<unsigned long>(size + clip::length_field_bytes));
    pc::dos_printf("Resolution : ");
    if (graphmode == graphics_mode_vga_medium) {
      pc::dos_printf("640x350\n\n");
    } else if (graphmode == graphics_mode_vga_high) {
      pc::dos_printf("640x480\n\n");
    }
  } else {
    pc::dos_printf("\n\nCannot write %s: %s\n\n", filename.c_str(), written.error().c_str());
  }

  pc::dos_printf("press any key to continue");
  pc::dos_getch();
  setgraphmode(graphmode);
}
