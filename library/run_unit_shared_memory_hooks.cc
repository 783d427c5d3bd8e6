/*
 * Holds the process-wide pair of allocate and free hooks, which raise a load error until real ones
 * are installed.
 */
#include "library/run_unit_shared_memory_hooks.h"

#include "runtime/registration.h"
#include "runtime/rt_error.h"

namespace qx::lib {

namespace {

[[noreturn]] void missing_module() { rt::raise_load_error(rt::kErrorModuleNotLinked, "I_SHAREDMEM"); }

int32_t missing_allocate(size_t, void**) { missing_module(); }
void missing_free(void*) { missing_module(); }

// Constant initial values make the hooks callable even before initialiser 1 has run.
SharedAllocate g_allocate = missing_allocate;
SharedFree g_free = missing_free;

void install_missing_module_hooks() { set_shared_memory_hooks(missing_allocate, missing_free); }
QX_INITIALISER(install_missing_module_hooks, 1);

}  // namespace

void set_shared_memory_hooks(SharedAllocate allocate, SharedFree free) {
  g_allocate = allocate ? allocate : missing_allocate;
  g_free = free ? free : missing_free;
}
SharedAllocate shared_allocate_hook() { return g_allocate; }
SharedFree shared_free_hook() { return g_free; }

}  // namespace qx::lib
