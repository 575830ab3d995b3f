#pragma once
// A file name as messages show it. A name may hold any byte but '/' and NUL, and a terminal
// obeys the control characters among them (a name can clear or recolour the screen), so a
// name with a control character (C0, DEL, C1) or bytes that are not UTF-8 is shown quoted and
// escaped as GNU tools show it, in the shell's own notation, which gives the name back when
// pasted: "a\x1b[2Jb" is shown as 'a'$'\033''[2Jb'. Any other name is shown as it is.
#include <string>
#include <string_view>

namespace base {

std::string shown_name(std::string_view name);

}  // namespace base
