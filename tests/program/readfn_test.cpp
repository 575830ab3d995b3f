// The save dialog on the headless host: the name typed at the prompt, the file written, the
// summary shown, and the names or writes that must not harm anything.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_writer.hpp"
#include "graphics/graphics.hpp"
#include "pc/keyboard.hpp"
#include "pixnab/pixnab.hpp"
#include "save_fixture.hpp"
#include "support/ordinary_user.hpp"

namespace {

// A block as a capture of w x h pixels leaves it: its length, the header, plane bytes, and
// two trailing bytes.
std::vector<std::uint8_t> block_of(int w, int h) {
  const std::size_t length = 4u * ((w + 7) / 8) * h + 6;
  std::vector<std::uint8_t> block(length);
  base::store_little_endian(std::span(block).first<2>(), static_cast<std::uint16_t>(w - 1));
  base::store_little_endian(std::span(block).subspan<2, 2>(), static_cast<std::uint16_t>(h - 1));
  for (std::size_t i = 4; i < length; ++i) block[i] = std::uint8_t(i * 37 + 11);
  return block;
}

std::vector<std::uint8_t> clip_file_of(const std::vector<std::uint8_t>& block) {
  return clip_bytes(static_cast<std::uint32_t>(block.size()), block);
}

class ReadfnTest : public SaveTest {
 protected:
  void save(const std::vector<std::uint8_t>& block) { readfn(static_cast<std::uint32_t>(block.size()), block); }
  std::string row(int r) const { return machine.video.text().row_text(r); }
};

TEST_F(ReadfnTest, WritesTheClipShowsTheSummaryAndReturnsToTheSameGraphicsMode) {
  start_graphics();
  const auto block = block_of(100, 50);
  ASSERT_EQ(block.size(), 2606u);
  host.type("pic\n").key(pc::key_word_for_char('x'));

  save(block);

  const auto file = file_bytes("pic.rvx");
  ASSERT_EQ(file.size(), 2610u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4),
            (std::vector<std::uint8_t>{0x2E, 0x0A, 0x00, 0x00}));
  EXPECT_EQ(file, clip_file_of(block));
  EXPECT_EQ(files(), std::set<std::string>{"pic.rvx"});

  const std::vector<std::string> expected = {"",
                                             "Filename : pic",
                                             "",
                                             "",
                                             "File Information",
                                             "",
                                             "File Name : pic.rvx",
                                             "File size : 2610",
                                             "Resolution : 640x350",
                                             "",
                                             "press any key to continue",
                                             ""};
  for (int r = 0; r < static_cast<int>(expected.size()); ++r) EXPECT_EQ(row(r), expected[r]) << "row " << r;
  EXPECT_EQ(machine.video.text().cursor_row(), 10);
  EXPECT_EQ(machine.video.text().cursor_column(), 25);

  EXPECT_EQ(machine.video.mode(), pc::VideoMode::graphics_640x350);
  EXPECT_EQ(getgraphmode(), 1);
  EXPECT_TRUE(host.script_done());                                 // the key after the summary was taken
  EXPECT_TRUE(same_screen(Picture(width * height, 0), screen()));  // graphics restarted: picture gone
}

TEST_F(ReadfnTest, SizeLineShowsTheWholeLengthAndResolutionFollowsTheMode) {
  start_graphics(graphics_mode_vga_high);
  const auto block = block_of(318, 298);
  ASSERT_EQ(block.size(), 47686u);
  host.type("big\n").key(pc::key_word_for_char(' '));
  save(block);
  EXPECT_EQ(file_bytes("big.rvx").size(), 47690u);
  EXPECT_EQ(row(7), "File size : 47690");
  EXPECT_EQ(row(8), "Resolution : 640x480");
  EXPECT_EQ(getgraphmode(), 2);
}

TEST_F(ReadfnTest, TypedNames) {
  struct Case {
    std::string typed;
    std::string file;
    std::string prompt_row;  // row 1
  };
  const Case cases[] = {
      {"pic\n", "pic.rvx", "Filename : pic"},
      {"pic.rvx\n", "pic.rvx.rvx", "Filename : pic.rvx"},
      {"   lead\n", "lead.rvx", "Filename :    lead"},
      {"BS\bx\n", "Bx.rvx", "Filename : Bx"},
  };
  start_graphics();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    host.type(c.typed).key(pc::key_word_for_char('x'));
    save(block_of(8, 1));
    EXPECT_EQ(row(1), c.prompt_row);
    EXPECT_EQ(row(6), "File Name : " + c.file);
    EXPECT_EQ(files(), std::set<std::string>{c.file});
    EXPECT_EQ(file_bytes(c.file), clip_file_of(block_of(8, 1)));
    std::filesystem::remove(c.file);
  }
}

// Letters of the PC's code page are kept in the word and shown with their glyphs, and the file
// is named in UTF-8; a character the code page lacks is left out, the rest still arrives.
TEST_F(ReadfnTest, NamesOutsideAsciiAreKeptInTheCodePageAndNamedInUtf8) {
  struct Case {
    std::string typed;
    std::string file;   // UTF-8
    std::string shown;  // code page 437, as the cells hold it
  };
  const Case cases[] = {
      {"caf\xC3\xA9\n", "caf\xC3\xA9.rvx", "caf\x82.rvx"},
      {"Stra\xC3\x9F"
       "e_\xC3\xBC\xC3\xB1\xC2\xA3\n",
       "Stra\xC3\x9F"
       "e_\xC3\xBC\xC3\xB1\xC2\xA3.rvx",
       "Stra\xE1"
       "e_\x81\xA4\x9C.rvx"},
      {"\xE2\x82\xACx\n", "x.rvx", "x.rvx"},
      {"a\xF0\x9F\x98\x80"
       "b\n",
       "ab.rvx", "ab.rvx"},
  };
  start_graphics();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host.type(c.typed).key(pc::key_word_for_char('x'));
    save(block_of(8, 1));
    EXPECT_EQ(row(1), "Filename : " + c.shown.substr(0, c.shown.size() - 4));
    EXPECT_EQ(row(6), "File Name : " + c.shown);
    EXPECT_EQ(files(), std::set<std::string>{c.file});
    EXPECT_EQ(file_bytes(c.file), clip_file_of(block_of(8, 1)));
    std::filesystem::remove(c.file);
  }
  host.type("nowhere/\xC3\xA9\n").key(pc::key_word_for_char('x'));
  save(block_of(8, 1));
  EXPECT_EQ(row(4), "Cannot write nowhere/\x82.rvx: No such file or directory");
}

// Arrows, Delete, Insert, function keys: no part of the name. A key without a character
// continues after the summary, and its scan code is not taken for the next save's key.
TEST_F(ReadfnTest, KeysWithoutACharacterAreNoPartOfTheNameAndContinueAfterTheSummary) {
  using pc::ExtendedKey;
  start_graphics();
  host.type("pi");
  for (const ExtendedKey key : {ExtendedKey::left, ExtendedKey::delete_key, ExtendedKey::home, ExtendedKey::insert})
    host.key(*pc::key_word_for(key, pc::KeyBlock::grey)).key(*pc::key_word_for(key, pc::KeyBlock::keypad));
  host.type("c\n").key(*pc::key_word_for(ExtendedKey::f1));
  save(block_of(8, 1));
  EXPECT_EQ(row(1), "Filename : pic");
  EXPECT_EQ(files(), std::set<std::string>{"pic.rvx"});
  EXPECT_TRUE(host.script_done());  // F1 ended the wait
  EXPECT_EQ(getgraphmode(), 1);

  host.type("next\n").key(*pc::key_word_for(ExtendedKey::down));
  save(block_of(8, 1));
  EXPECT_EQ(row(1), "Filename : next");
  EXPECT_EQ(files(), (std::set<std::string>{"pic.rvx", "next.rvx"}));
  EXPECT_EQ(machine.keyboard.size(), 0u);  // Down, not F1's scan code, ended the second wait
}

TEST_F(ReadfnTest, BlankLinesKeepThePrompt) {
  start_graphics();
  host.type("\n  \n\npic\n").key(pc::key_word_for_char('x'));
  save(block_of(8, 1));
  EXPECT_EQ(row(1), "Filename :");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "pic");
  EXPECT_EQ(row(7), "File Information");
  EXPECT_EQ(files(), std::set<std::string>{"pic.rvx"});
}

TEST_F(ReadfnTest, TheRestOfTheLineNamesTheNextSaveWithoutWaiting) {
  start_graphics();
  host.type("first second\n").key(pc::key_word_for_char('x')).key(pc::key_word_for_char('y'));
  save(block_of(8, 1));
  EXPECT_EQ(row(6), "File Name : first.rvx");
  save(block_of(16, 2));
  // The second prompt took "second" from the typed line: nothing was echoed after it.
  EXPECT_EQ(row(1), "Filename :");
  EXPECT_EQ(row(3), "File Information");
  EXPECT_EQ(row(5), "File Name : second.rvx");
  EXPECT_TRUE(host.script_done());
  EXPECT_EQ(file_bytes("first.rvx"), clip_file_of(block_of(8, 1)));
  EXPECT_EQ(file_bytes("second.rvx"), clip_file_of(block_of(16, 2)));
}

TEST_F(ReadfnTest, AWordOverTwoHundredFiftyCharactersIsRefusedAndThePromptAskedAgain) {
  start_graphics();
  const std::string longest(250, 'a');
  host.type(std::string(251, 'b') + "\n").type(longest + "\n").key(pc::key_word_for_char('x'));
  save(block_of(8, 1));
  EXPECT_EQ(files(), std::set<std::string>{longest + ".rvx"});
  // 251 characters fill the prompt line and wrap onto the next four rows.
  const std::string screen_text = [&] {
    std::string all;
    for (int r = 0; r < pc::TextScreen::rows; ++r) all += row(r) + "\n";
    return all;
  }();
  EXPECT_NE(screen_text.find("Name too long (at most 250 characters)\n\nFilename : aaa"), std::string::npos)
      << screen_text;
  EXPECT_NE(screen_text.find("File Name : " + longest.substr(0, 68)), std::string::npos) << screen_text;
}

// The limit counts the word's characters, one byte each in the code page, as the name buffer
// held them; the file system's own limit on the name in UTF-8 (two bytes for an é) is the
// write's to report.
TEST_F(ReadfnTest, TheLimitCountsCharactersAndTheFileSystemsLimitIsTheWritesToReport) {
  start_graphics();
  std::string e_acutes;
  for (int i = 0; i < 251; ++i) e_acutes += "\xC3\xA9";
  host.type(e_acutes + "\n");                                                     // 251 characters: the prompt again
  host.type(e_acutes.substr(0, 2 * 126) + "\n").key(pc::key_word_for_char('x'));  // 126: 256 bytes with .rvx
  host.type(e_acutes.substr(0, 2 * 125) + "\n").key(pc::key_word_for_char('x'));  // 125: 254 bytes
  save(block_of(8, 1));
  // The rows, full width, run together: the long lines wrap.
  std::string screen_text;
  for (int r = 0; r < pc::TextScreen::rows; ++r)
    screen_text += row(r) + std::string(pc::TextScreen::columns - row(r).size(), ' ');
  EXPECT_NE(screen_text.find("Name too long (at most 250 characters)"), std::string::npos);
  EXPECT_NE(screen_text.find("Cannot write " + std::string(126, '\x82') + ".rvx: File name too long"),
            std::string::npos)
      << screen_text;
  EXPECT_TRUE(files().empty());
  save(block_of(8, 1));
  EXPECT_EQ(files(), std::set<std::string>{e_acutes.substr(0, 2 * 125) + ".rvx"});
  EXPECT_TRUE(host.script_done());
}

TEST_F(ReadfnTest, ANameThatCannotBeWrittenIsReportedAndNothingIsWritten) {
  start_graphics();
  host.type("nowhere/pic\n").key(pc::key_word_for_char('x'));
  save(block_of(100, 50));
  EXPECT_EQ(row(4), "Cannot write nowhere/pic.rvx: No such file or directory");
  EXPECT_EQ(row(6), "press any key to continue");
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(getgraphmode(), 1);
  EXPECT_TRUE(host.script_done());
}

TEST_F(ReadfnTest, AFailedWriteLeavesTheExistingFileByteForByte) {
  start_graphics();
  const std::vector<std::uint8_t> old_clip = clip_file_of(block_of(8, 1));
  {
    std::ofstream out("pic.rvx", std::ios::binary);
    out.write(reinterpret_cast<const char*>(old_clip.data()), static_cast<std::streamsize>(old_clip.size()));
  }
  // Files may grow to 1,000 bytes only: the 2,610-byte clip cannot be written whole.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  host.type("pic\n").key(pc::key_word_for_char('x'));
  save(block_of(100, 50));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(row(4).rfind("Cannot write pic.rvx: ", 0), 0u) << row(4);
  EXPECT_EQ(file_bytes("pic.rvx"), old_clip);
  EXPECT_EQ(files(), std::set<std::string>{"pic.rvx"});  // no partial file beside it
}

TEST_F(ReadfnTest, AReadOnlyClipIsRefusedAsOpeningItForWritingWouldBe) {
  start_graphics();
  const std::vector<std::uint8_t> old_clip = clip_file_of(block_of(8, 1));
  const std::string failure = as_ordinary_user(directory_, [&]() -> std::string {
    {
      std::ofstream out("pic.rvx", std::ios::binary);
      out.write(reinterpret_cast<const char*>(old_clip.data()), static_cast<std::streamsize>(old_clip.size()));
    }
    if (::chmod("pic.rvx", 0444) != 0) return "chmod failed";
    host.type("pic\n").key(pc::key_word_for_char('x'));
    save(block_of(100, 50));
    if (row(4) != "Cannot write pic.rvx: Permission denied") return "row 4 reads \"" + row(4) + "\"";
    if (file_bytes("pic.rvx") != old_clip) return "the clip changed";
    struct stat status {};
    if (::stat("pic.rvx", &status) != 0 || (status.st_mode & 07777) != 0444) return "the mode changed";
    if (files() != std::set<std::string>{"pic.rvx"}) return "a file was left beside it";
    return "";
  });
  EXPECT_EQ(failure, "");
}

TEST_F(ReadfnTest, ClosingTheWindowAtThePromptWritesNothingAndEndsTheRun) {
  start_graphics();
  host.type("pi").close();
  EXPECT_FALSE(returns([&] { save(block_of(100, 50)); }));
  EXPECT_EQ(host.ending(), pc::HeadlessHost::Ending::closed_by_script);
  EXPECT_TRUE(files().empty());
}

}  // namespace
