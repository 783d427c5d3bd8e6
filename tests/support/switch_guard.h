// Keeps the run-time switches of one test and puts them back at its end.
#pragma once

#include "runtime/switches.h"

namespace qxtest {

class SwitchGuard {
 public:
  SwitchGuard() : saved_(qx::rt::switches()) {}
  ~SwitchGuard() { qx::rt::switches() = saved_; }
  SwitchGuard(const SwitchGuard&) = delete;
  SwitchGuard& operator=(const SwitchGuard&) = delete;

 private:
  qx::rt::SwitchBlock saved_;
};

}  // namespace qxtest
