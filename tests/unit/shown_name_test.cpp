// File names in messages: control characters escaped as GNU tools show them, other names as
// they are. Each escaped form is also checked to give the name back in the shell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/shown_name.hpp"

namespace {

struct Case {
  std::string name;
  std::string shown;
};

const Case cases[] = {
    {"picture.bmp", "picture.bmp"},
    {"a name with spaces.bmp", "a name with spaces.bmp"},
    {"it's.bmp", "it's.bmp"},
    {"\xc3\xbcn\xc3\xaf"
     "c\xc3\xb8"
     "d\xc3\xa9 \xe2\x9c\x93",
     "\xc3\xbcn\xc3\xaf"
     "c\xc3\xb8"
     "d\xc3\xa9 \xe2\x9c\x93"},
    {"a\x1b[2Jb", "'a'$'\\033''[2Jb'"},
    {"\x1b]0;title\x07", "$'\\033'']0;title'$'\\a'"},
    {"tab\there", "'tab'$'\\t''here'"},
    {"line\n", "'line'$'\\n'"},
    {"del\x7f", "'del'$'\\177'"},
    {"it's\x01", "'it'$'\\'''s'$'\\001'"},
    {"caf\xc3\xa9\x9b", "'caf\xc3\xa9'$'\\233'"},  // a byte that is not UTF-8
    {"c1\xc2\x9b"
     "31m",
     "'c1'$'\\302\\233''31m'"},               // U+009B, the one-character CSI
    {"over\xc0\xaf", "'over'$'\\300\\257'"},  // an overlong '/'
};

TEST(ShownName, EscapesControlCharactersAsGnuToolsDo) {
  for (const Case& c : cases) EXPECT_EQ(base::shown_name(c.name), c.shown) << c.shown;
}

TEST(ShownName, TheEscapedFormGivesTheNameBackInTheShell) {
  for (const Case& c : cases) {
    if (c.name == c.shown) continue;
    // bash reads $'...'; printf %s prints the word it makes, byte for byte. The script is
    // handed to bash in single quotes, its own quotes written as '\''.
    std::string script;
    for (const char ch : "printf %s " + c.shown) script += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    const std::string command = "bash -c '" + script + "'";
    FILE* shell = ::popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, shell)) > 0) back.append(buffer, n);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(back, c.name) << c.shown;
  }
}

}  // namespace
