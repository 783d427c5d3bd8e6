// Hooks into error reporting that tests and test programs install; the
// console's hooks are in runtime/layer_services.h.
#pragma once

#include <cstdint>

namespace qx::rt {

// The error-text source: the explanatory text of an error number, or null
// when it has none.
using ErrorTextSource = const char* (*)(int32_t number);
void set_error_text_source(ErrorTextSource source);
ErrorTextSource error_text_source();

// The observer: told of event 521 with the error number and its extra text
// for every run-time error.
constexpr int32_t kEventRunTimeError = 521;
using ErrorObserver = void (*)(int32_t event, int32_t number, const char* text);
void set_error_observer(ErrorObserver observer);
ErrorObserver error_observer();

}  // namespace qx::rt
