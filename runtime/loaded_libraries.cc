/*
 * Turns a program name into a program table entry by asking libraries for its entry point. One
 * resolver searches the libraries already recorded; the other finds or loads a library, records it
 * and searches it the same way. Both work on one list of records, whose freed flag keeps a
 * released handle from being used again. A release takes the entries out of the table before it
 * frees the handle.
 */
#include "runtime/loaded_libraries.h"

#include "runtime/loaded_programs.h"
#include "runtime/program_name.h"
#include "runtime/program_table.h"
#include "runtime/registration.h"
#include "runtime/resolvers.h"
#include "runtime/rt_error.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

void add_unique(std::vector<std::string>* forms, const std::string& name) {
  for (const std::string& f : *forms)
    if (f == name) return;
  forms->push_back(name);
}

// The table entry for a symbol found in `library`, made once per address.
ProgramTableEntry* entry_for_symbol(LoadedLibrary* library, const std::string& name, void* address) {
  // Matching by address lets two spellings that lead to one routine share the entry made for the
  // first; a removed entry is passed over and a new one made.
  for (ProgramTableEntry* e : library->entries)
    if (e->address == address && !e->removed) return e;
  ProgramTableEntry* e = add_program_entry(name, kEntryCode, address, library, library->file);
  library->entries.push_back(e);
  return e;
}

// Asks `library` for `base` under each entry-point form.
ProgramTableEntry* find_in_library(LoadedLibrary* library, const std::string& base) {
  for (const std::string& form : entry_point_forms(base))
    if (void* address = platform::library_symbol(library->handle, form))
      return entry_for_symbol(library, form, address);
  return nullptr;
}

Resolution resolve_in_loaded_libraries(ProgramName* name, uint32_t) {
  Resolution r;
  for (LoadedLibrary& library : loaded_libraries()) {
    if (library.freed) continue;
    if (ProgramTableEntry* e = find_in_library(&library, name->base)) {
      r.status = ResolveStatus::kFound;
      r.entry = e;
      return r;
    }
  }
  return r;
}

Resolution resolve_by_loading(ProgramName* name, uint32_t) {
  Resolution r;
  std::string file = library_file_for(name->directory, name->base, name->extension);
  LoadedLibrary library;
  library.file = file;
  // A library already in the process is recorded without loaded_by_us, so no release frees a
  // handle that was not loaded here.
  library.handle = platform::find_loaded_library(file);
  if (!library.handle) {
    if (platform::load_library(file, &library.handle) != platform::kOk) {
      // A file that is on the search path but fails to load stops the search with its own error;
      // otherwise the result keeps its default status.
      if (platform::library_file_on_search_path(file)) {
        r.status = ResolveStatus::kStop;
        r.error = kErrorLibraryNotLoadable;
      }
      return r;
    }
    library.loaded_by_us = true;
  }
  // The record is stored before the search because table entries keep its address, and appending
  // to a deque moves no existing element.
  loaded_libraries().push_back(library);
  LoadedLibrary* kept = &loaded_libraries().back();
  ProgramTableEntry* e = find_in_library(kept, name->base);
  if (!e) {
    if (kept->loaded_by_us) platform::free_library(kept->handle);
    kept->freed = true;
    r.status = ResolveStatus::kStop;
    r.error = kErrorLoadFailure;
    return r;
  }
  r.status = ResolveStatus::kFound;
  r.entry = e;
  return r;
}

void register_loaded_library_resolver() {
  register_resolver(resolve_in_loaded_libraries, 0x30023, NameClass::kAny, 2);
}
void register_loading_resolver() {
  register_resolver(resolve_by_loading, 0x30023, NameClass::kAny, 5);
}
QX_INITIALISER(register_loaded_library_resolver, 1000);
QX_INITIALISER(register_loading_resolver, 100000);

}  // namespace

std::deque<LoadedLibrary>& loaded_libraries() {
  static std::deque<LoadedLibrary> list;
  return list;
}

std::vector<std::string> entry_point_forms(const std::string& name) {
  std::vector<std::string> forms;
  // With switch M off, "Sub" gives "Sub", "SUB" and "sub", while "SUB" gives just "SUB" and "sub".
  add_unique(&forms, switch_bit('M', 0) ? convert_program_name(name) : name);
  add_unique(&forms, upper_name(name));
  add_unique(&forms, lower_name(name));
  if (name.size() > kSignificantNameLength) add_unique(&forms, name.substr(0, kSignificantNameLength));
  return forms;
}

std::string library_file_for(const std::string& directory, const std::string& base,
                             const std::string& extension) {
  if (upper_name(base.substr(0, 7)) == "PC_WIN_") return "qxprnt32";
  return directory + base + extension;
}

void release_library_if_unused(LoadedLibrary* library) {
  if (!library || library->freed) return;
  // A record on the list holds the library even with no activation, so a program must be unlinked
  // before its library can go.
  for (LoadedProgram& p : loaded_programs())
    if (p.entry && p.entry->library == library) return;
  remove_library_entries(library);
  if (library->loaded_by_us) platform::free_library(library->handle);
  library->freed = true;
}

// Loaded programs are not checked here, so no code from the freed libraries may run afterwards.
void release_all_libraries() {
  for (LoadedLibrary& library : loaded_libraries()) {
    if (library.freed) continue;
    remove_library_entries(&library);
    if (library.loaded_by_us) platform::free_library(library.handle);
    library.freed = true;
  }
}

}  // namespace qx::rt
