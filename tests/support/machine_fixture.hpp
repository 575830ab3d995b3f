#pragma once
// A fresh emulated PC on the headless host for each test, with the graphics library and the
// console back in their start-up state.
#include <gtest/gtest.h>

#include <functional>

#include "host/headless/headless_host.hpp"
#include "pc/machine.hpp"

class MachineTest : public ::testing::Test {
 protected:
  MachineTest();
  ~MachineTest() override;

  pc::HeadlessHost host;
  pc::Machine machine{host};

 private:
  pc::MachineScope scope_{machine};
};

// Runs a program function to its end (a return or a Halt) on its own fresh machine over
// `host`, and gives its exit status.
int run_headless(pc::HeadlessHost& host, const std::function<int()>& program);
