// The whole-file writer both programs save through: what replacing an existing name keeps of
// the file there, as opening it for writing would.
#include "files/whole_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/ordinary_user.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes old_bytes = {1, 2, 3, 4, 5};
const Bytes new_bytes = {9, 8, 7};

std::string reason(const base::Expected<void>& written) { return written.ok() ? "" : written.error(); }
base::Expected<void> replace(const fs::path& name) { return files::replace_file(name.string(), {new_bytes}); }

Bytes contents(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct stat status_of(const fs::path& name) {
  struct stat status {};
  EXPECT_EQ(::lstat(name.c_str(), &status), 0) << name;
  return status;
}

std::set<std::string> entries(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

class Replacing : public ::testing::Test {
 protected:
  Replacing() {
    std::string pattern = (fs::temp_directory_path() / "whole_files_test.XXXXXX").string();
    directory = mkdtemp(pattern.data());
    saved_umask = ::umask(022);
  }
  ~Replacing() override {
    ::umask(saved_umask);
    fs::remove_all(directory);
  }

  fs::path directory;
  mode_t saved_umask;
};

TEST_F(Replacing, AnExistingFileKeepsItsPermissions) {
  for (const mode_t mode : {0600, 0640, 0604, 0755}) {
    const fs::path name = directory / "clip.rvx";
    put(name, old_bytes);
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
    ASSERT_EQ(reason(replace(name)), "") << std::oct << mode;
    EXPECT_EQ(contents(name), new_bytes);
    EXPECT_EQ(status_of(name).st_mode & 07777, mode) << std::oct << mode;
    fs::remove(name);
  }
  // A new file still gets what the umask leaves of 0666.
  ASSERT_EQ(reason(replace(directory / "new.rvx")), "");
  EXPECT_EQ(status_of(directory / "new.rvx").st_mode & 07777, 0644u);
}

TEST_F(Replacing, AnExistingFileKeepsItsOwnerAndGroupWhereTheProcessMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const fs::path name = directory / "theirs.rvx";
  put(name, old_bytes);
  ASSERT_EQ(::chown(name.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  ASSERT_EQ(reason(replace(name)), "");
  const struct stat after = status_of(name);
  EXPECT_EQ(after.st_uid, 12345u);
  EXPECT_EQ(after.st_gid, 23456u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(contents(name), new_bytes);
}

TEST_F(Replacing, ASymbolicLinkIsFollowedAndStaysALink) {
  fs::create_directory(directory / "store");
  fs::create_directory(directory / "clips");
  put(directory / "store" / "real.rvx", old_bytes);
  ASSERT_EQ(::chmod((directory / "store" / "real.rvx").c_str(), 0600), 0);
  // A relative link, reached through a second link: each is read from its own directory.
  fs::create_symlink("../store/real.rvx", directory / "clips" / "first.rvx");
  fs::create_symlink("clips/first.rvx", directory / "second.rvx");

  ASSERT_EQ(reason(replace(directory / "second.rvx")), "");
  EXPECT_EQ(contents(directory / "store" / "real.rvx"), new_bytes);
  EXPECT_EQ(status_of(directory / "store" / "real.rvx").st_mode & 07777, 0600u);
  EXPECT_EQ(fs::read_symlink(directory / "second.rvx"), "clips/first.rvx");
  EXPECT_EQ(fs::read_symlink(directory / "clips" / "first.rvx"), "../store/real.rvx");
  // The temporary file was made beside the file it replaced, and nothing is left anywhere.
  EXPECT_EQ(entries(directory), (std::set<std::string>{"clips", "second.rvx", "store"}));
  EXPECT_EQ(entries(directory / "clips"), std::set<std::string>{"first.rvx"});
  EXPECT_EQ(entries(directory / "store"), std::set<std::string>{"real.rvx"});
}

TEST_F(Replacing, ALinkToNothingCreatesTheFileItNamesAndALoopIsRefused) {
  fs::create_symlink("made.rvx", directory / "dangling.rvx");
  ASSERT_EQ(reason(replace(directory / "dangling.rvx")), "");
  EXPECT_TRUE(fs::is_symlink(directory / "dangling.rvx"));
  EXPECT_EQ(contents(directory / "made.rvx"), new_bytes);

  fs::create_symlink("loop-b.rvx", directory / "loop-a.rvx");
  fs::create_symlink("loop-a.rvx", directory / "loop-b.rvx");
  EXPECT_EQ(reason(replace(directory / "loop-a.rvx")), "Too many levels of symbolic links");
  EXPECT_EQ(entries(directory), (std::set<std::string>{"dangling.rvx", "made.rvx", "loop-a.rvx", "loop-b.rvx"}));
}

TEST_F(Replacing, AReadOnlyFileOfTheUserIsRefusedAndLeftAsItWas) {
  const std::string failure = as_ordinary_user(directory, [&]() -> std::string {
    const fs::path name = directory / "kept.rvx";
    put(name, old_bytes);
    if (::chmod(name.c_str(), 0444) != 0) return "chmod failed";
    const std::string refusal = reason(replace(name));
    if (refusal != "Permission denied") return "the write gave \"" + refusal + "\"";
    if (contents(name) != old_bytes) return "the file changed";
    if ((status_of(name).st_mode & 07777) != 0444) return "the mode changed";
    if (entries(directory) != std::set<std::string>{"kept.rvx"}) return "a file was left beside it";
    return "";
  });
  EXPECT_EQ(failure, "");
}

TEST_F(Replacing, RootReplacesAReadOnlyFileAsOpeningItForWritingWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may open a file of mode 0444 for writing";
  const fs::path name = directory / "kept.rvx";
  put(name, old_bytes);
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  ASSERT_EQ(reason(replace(name)), "");
  EXPECT_EQ(contents(name), new_bytes);
  EXPECT_EQ(status_of(name).st_mode & 07777, 0444u);
}

TEST_F(Replacing, APipeIsNeverSwappedForAPlainFile) {
  const fs::path name = directory / "pipe.rvx";
  ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
  EXPECT_EQ(reason(replace(name)), "not a regular file");
  EXPECT_TRUE(fs::is_fifo(name));
  EXPECT_EQ(entries(directory), std::set<std::string>{"pipe.rvx"});
}

TEST_F(Replacing, AHardLinkKeepsTheOldContent) {
  // The new content is a new file renamed over the name, so other names of the old file keep
  // the old bytes: the documented price of never leaving a half-written file.
  put(directory / "clip.rvx", old_bytes);
  fs::create_hard_link(directory / "clip.rvx", directory / "other.rvx");
  ASSERT_EQ(reason(replace(directory / "clip.rvx")), "");
  EXPECT_EQ(contents(directory / "clip.rvx"), new_bytes);
  EXPECT_EQ(contents(directory / "other.rvx"), old_bytes);
}

}  // namespace
