// The files each program has open through EXTFH, so that cancelling the
// program, or ending the run, closes them.
#pragma once

#include "filehandler/fcd.h"

namespace qx::fh {

// Who the current program is (an opaque key; null for none). The program
// table installs the source; until it does every file belongs to the run
// unit's main program.
using ProgramKeySource = const void* (*)();
void set_program_key_source(ProgramKeySource source);
const void* current_program_key();

// Bookkeeping after a successful operation: an open adds `fcd` to the list
// of `owner` (or to the run unit's list when its byte 94 bit 1 is set), a
// close removes it.
void note_open(Fcd* fcd, const void* owner);
void note_close(Fcd* fcd);

// How the built-in handlers answer commit and rollback: the unlock
// operation FA0E to every listed file that is open I-O.
void unlock_files_open_io();

// Closes with FA80 every file that `program` has open.
void close_program_files(const void* program);
// Closes one file with FA80 as if it had a status item (no run-time error).
void close_file_quietly(Fcd* fcd);
// Closes with FA80 every file of the run unit's list, and empties it.
void close_run_unit_files();
// Closes every file still open, of every program (the end of the run).
void close_all_files();

}  // namespace qx::fh
