/*
 * Keeps the open files in lists so that they can be closed or unlocked as a group. An open puts
 * the FCD on the run unit's list or its owner's, depending on the close options, and a close takes
 * it off wherever it is. The group closes work on copies, because each close edits the lists.
 */
#include "filehandler/frontend/open_file_lists.h"

#include <algorithm>
#include <map>
#include <vector>

#include "filehandler/frontend/extfh.h"
#include "runtime/registration.h"

namespace qx::fh {

namespace {

struct Lists {
  std::map<const void*, std::vector<Fcd*>> by_program;
  std::vector<Fcd*> run_unit;
};

// Built on first use, so a call made during static initialisation finds the lists ready.
Lists& lists() {
  static Lists l;
  return l;
}

ProgramKeySource g_source = nullptr;

bool contains(const std::vector<Fcd*>& v, Fcd* f) {
  return std::find(v.begin(), v.end(), f) != v.end();
}

void close_each(std::vector<Fcd*> files) {
  for (Fcd* f : files) close_file_quietly(f);
}

void close_at_end() { close_all_files(); }
QX_TERMINATOR(close_at_end, 100004);

}  // namespace

void set_program_key_source(ProgramKeySource source) { g_source = source; }
const void* current_program_key() { return g_source ? g_source() : nullptr; }

void note_open(Fcd* fcd, const void* owner) {
  Lists& l = lists();
  std::vector<Fcd*>& list = (fcd->close_options & kCloseExternal) ? l.run_unit : l.by_program[owner];
  if (!contains(list, fcd)) list.push_back(fcd);
}

// The owner is not passed in, so every list is searched; a program's emptied list stays in the
// map.
void note_close(Fcd* fcd) {
  Lists& l = lists();
  auto drop = [fcd](std::vector<Fcd*>& v) { v.erase(std::remove(v.begin(), v.end(), fcd), v.end()); };
  drop(l.run_unit);
  for (auto& kv : l.by_program) drop(kv.second);
}

void close_file_quietly(Fcd* fcd) {
  uint8_t saved = fcd->access_mode;
  fcd->access_mode |= 0x80;  // as if the program had a status item
  static const uint8_t kClose[2] = {0xFA, 0x80};
  EXTFH(kClose, fcd);
  fcd->access_mode = saved;
  // Done whatever EXTFH returned, so a failed close still leaves the lists.
  note_close(fcd);
}

// Gathers the files first, so no EXTFH call runs while the lists are being walked.
void unlock_files_open_io() {
  std::vector<Fcd*> io;
  for (Fcd* f : lists().run_unit)
    if (f->open_mode == kOpenIo) io.push_back(f);
  for (const auto& kv : lists().by_program)
    for (Fcd* f : kv.second)
      if (f->open_mode == kOpenIo) io.push_back(f);
  static const uint8_t kUnlock[2] = {0xFA, 0x0E};
  for (Fcd* f : io) EXTFH(kUnlock, f);
}

void close_program_files(const void* program) {
  auto it = lists().by_program.find(program);
  if (it == lists().by_program.end()) return;
  std::vector<Fcd*> files = it->second;
  // Erased before closing, so the loop in close_all_files() moves on to another program even when
  // a close fails.
  lists().by_program.erase(it);
  close_each(files);
}

void close_run_unit_files() {
  std::vector<Fcd*> files;
  files.swap(lists().run_unit);
  close_each(files);
}

void close_all_files() {
  close_run_unit_files();
  while (!lists().by_program.empty()) close_program_files(lists().by_program.begin()->first);
}

}  // namespace qx::fh
