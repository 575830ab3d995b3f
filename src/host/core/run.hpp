#pragma once
// Runs one program of the emulated PC from start to end and gives its exit status: a normal
// return, a Halt (exit, a fatal stop, the window closed), all end the same clean way.
#include <functional>
#include <string>

namespace pc {

class Host;

// On the real window host; the window, once graphics opens it, carries `title`.
int run_in_window(const std::string& title, const std::function<int()>& program);

// What a program opens, for a file chooser that asks for it.
struct OpenedFiles {
  const char* program;   // "pixnab": the window's title, and the chooser's
  const char* what;      // "a bitmap": the chooser asks to open this
  const char* kind;      // "Bitmaps": the chooser's name for the files it offers
  const char* patterns;  // "*.bmp *.BMP": those files
};

// On the real window host, with the program's command line as main has it. A first argument
// "--desktop" (the desktop entries start the programs so) is taken off: a refusal is then shown
// in a message window as well, for standard error reaches nobody, and with no file named the
// user is asked for one with a file chooser. The window carries "PROGRAM - FILE".
int run_program_in_window(const OpenedFiles& opened, int argc, char** argv,
                          const std::function<int(int, char**)>& program);

// On the web page host (the WebAssembly build only); the canvas, while open, carries `title`.
int run_in_page(const std::string& title, const std::function<int()>& program);

// On a host of the caller's (the headless host in tests).
int run_on_host(Host& host, const std::function<int()>& program);

}  // namespace pc
