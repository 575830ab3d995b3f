#pragma once
// The file a whole-file write replaces, and what of it the new file keeps.
//
// Writing a new file and renaming it over a name would otherwise lose what opening the name
// for writing keeps: a symbolic link would become a plain file (its target left stale), a
// read-only file would be replaced all the same, and the file's permissions, owner and group
// would become those of any new file. Hard links still part: the new file is a new inode.
#include <sys/types.h>

#include <optional>
#include <string>

#include "base/expected.hpp"

namespace files {

struct ExistingFile {
  mode_t permissions;  // the permission bits (0777) only: writing a file clears set-user-ID
  uid_t owner;
  gid_t group;
};

struct ReplacementTarget {
  std::string path;                      // the name with every symbolic link at its end followed
  std::optional<ExistingFile> existing;  // absent when the write creates the file
};

// The file `name` leads to, once it is known that opening it for writing would succeed: a
// file that exists must be a regular file this process may open for writing (for root that
// is what open() allows, a read-only mode included). On refusal the reason as strerror gives
// it ("not a regular file" for a pipe, device or socket).
base::Expected<ReplacementTarget> find_replacement_target(const std::string& name);

// Gives the newly created file `fd` the existing file's permissions, and its owner and group
// where the process may set them (root may; others keep a group they belong to).
void keep_identity(int fd, const ExistingFile& existing);

}  // namespace files
