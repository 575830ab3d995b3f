// Placeholder until the SDL2 window host lands: behaves as a machine without a display.
#include <SDL.h>

#include "pc/host/host.hpp"
#include "pc/host/run.hpp"

namespace pc {
namespace {
class NoDisplayHost : public Host {
 public:
  bool has_display() const override { return false; }
  void open_window() override {}
  void close_window() override {}
  bool window_open() const override { return false; }
  void on_poll(Machine&) override {}
  void wait_for_input(Machine&) override {}
};
}  // namespace

int run_in_window(const std::string&, const std::function<int()>& program) {
  NoDisplayHost host;
  return run_on_host(host, program);
}
}  // namespace pc
