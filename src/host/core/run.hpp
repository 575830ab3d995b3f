#pragma once
// Runs one program of the emulated PC from start to end and gives its exit status: a normal
// return, a Halt (exit, a fatal stop, the window closed), all end the same clean way.
#include <functional>
#include <string>

namespace pc {

class Host;

// On the real window host; the window, once graphics opens it, carries `title`.
int run_in_window(const std::string& title, const std::function<int()>& program);

// On the web page host (the WebAssembly build only); the canvas, while open, carries `title`.
int run_in_page(const std::string& title, const std::function<int()>& program);

// On a host of the caller's (the headless host in tests).
int run_on_host(Host& host, const std::function<int()>& program);

}  // namespace pc
