/*
 * Holds two process-wide function pointers, both null until a setter stores one, so callers must
 * test what a getter returns before calling it.
 */
#include "runtime/error_hooks.h"

namespace qx::rt {

namespace {

ErrorTextSource g_text_source = nullptr;
ErrorObserver g_observer = nullptr;

}  // namespace

void set_error_text_source(ErrorTextSource source) { g_text_source = source; }
ErrorTextSource error_text_source() { return g_text_source; }

void set_error_observer(ErrorObserver observer) { g_observer = observer; }
ErrorObserver error_observer() { return g_observer; }

}  // namespace qx::rt
