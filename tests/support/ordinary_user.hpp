#pragma once
// Runs a check as an ordinary user, whoever runs the tests. Root may open any file for
// writing, so a test of a refusal by permission runs its check, when run as root, in a child
// process that has given up root for the unprivileged "nobody" (uid and gid 65534), after
// `directory` (where the check makes its files) has been handed to that user.
#include <filesystem>
#include <functional>
#include <string>

// The body returns "" when every expectation held, else what went wrong; so does this.
std::string as_ordinary_user(const std::filesystem::path& directory, const std::function<std::string()>& body);
