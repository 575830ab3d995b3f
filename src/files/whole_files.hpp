#pragma once
// Reading and writing whole files on the host file system.
//
// A file is never left half written: replace_file writes the bytes into a new file in the
// target's directory (".partial-NNN.tmp"), flushes it to the disk and renames it over the
// target only when every byte is out. On any failure the new file is removed and an existing
// target is left byte for byte as it was.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace files {

// Reads until `count` more bytes are in `into` or the file ends; false (errno set) on a read
// error, with what did arrive kept.
bool read_up_to(int fd, std::vector<std::uint8_t>& into, std::size_t count);

// Writes every byte to `fd`, going on after interrupted or partial writes; false (errno set)
// on a write error.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

// Writes the parts, in order, as the whole new content of `name`. Returns an empty string on
// success, else the reason as strerror gives it.
std::string replace_file(const std::string& name, std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace files
