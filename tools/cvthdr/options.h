// The option table: what each option letter does and how it reads its
// argument.
#pragma once

#include "tools/cvthdr/option_words.h"

namespace qx::cvthdr {

struct Context;

// Applies option `letter`, whose argument (if it takes one) starts at the
// scan position; spaces before an argument are skipped except for -d.
// Argument errors are reported and the scan goes on. False for a letter
// that is no option (the caller gives message 40 and the help text).
bool apply_option(Context& cx, char letter, Scan* scan);

}  // namespace qx::cvthdr
