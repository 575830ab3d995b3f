# Copies the script IN to OUT with HINT, V8's compile hint, as its first line: every function of
# the script is then compiled while it streams in, on a thread of its own, not each at its first
# call on the page's thread. Other engines read the line as a comment.
# Usage: cmake -DIN=FILE -DOUT=FILE -DHINT=LINE -P CompileHint.cmake
file(READ "${IN}" script)
file(WRITE "${OUT}" "${HINT}\n${script}")
