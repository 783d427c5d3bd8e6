// The converter's fixed-size storage: the options, the type table, the
// file names, the output and reader areas and the current token, with
// their limits. It is the part of the run's Context (context.h) that is
// reset as one block; the pieces' growing tables are the Context's own.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::cvthdr {

// Limits.
constexpr int kCommandLineLength = 1000;
constexpr int kNameLength = 100;         // file names and argument words
constexpr int kIncludeEntries = 14;
constexpr int kIncludeEntryLength = 50;
constexpr int kInputListLength = 1000;
constexpr int kMessageLength = 80;
constexpr int kOutputLineLength = 128;
constexpr int kIncludeDepth = 200;
constexpr int kBlockSize = 10000;
constexpr int kTokenLength = 100;
constexpr int kKeywordSlots = 128;
constexpr int kKeywordNameLength = 10;
constexpr int kConventionCount = 9;

// The end-of-input character.
constexpr uint8_t kEndOfInput = 31;

// Option bytes (1 = set).
struct Options {
  uint8_t hash_operators;   // -A turns it off
  uint8_t copy_comments;    // -C
  uint8_t expand;           // -E
  uint8_t expand_working;   // the emitter's working copy of -E
  uint8_t load_modifiers;   // -M turns it off (three keyword groups)
  uint8_t load_capitalised; // -O turns it off
  uint8_t listing;          // -P
  uint8_t constants_file;   // -S
  uint8_t varargs_note;     // -V
  uint8_t keep_case;        // -c turns it off
  uint8_t trace;            // -ddd
  uint8_t f_flag;           // starts set; -f clears it (floating constants are
                            // written only when -f was given)
  uint8_t hexadecimal;      // -h turns it off
  uint8_t quiet;            // -q
  uint8_t no_reserved;      // -r
  uint8_t banner;           // -v toggles it
  uint8_t comment_echo;     // set by -C, -P and trace mode
  uint8_t os_type;          // CBL_GET_OS_INFO type code
  char separator;           // '/', ':' or '\'
};

// Sizes then alignments of char, short, int, long, long double, double,
// float, pointer; then the -J byte.
constexpr int kTypeTableLength = 17;
enum TypeIndex { kChar, kShort, kInt, kLong, kLongDouble, kDouble, kFloat, kPointer };
struct TypeTable {
  uint8_t bytes[kTypeTableLength];
  uint8_t size(int t) const { return bytes[t]; }
  uint8_t alignment(int t) const { return bytes[8 + t]; }
  uint8_t j_byte() const { return bytes[16]; }
};

struct IncludeList {
  char entries[kIncludeEntries][kIncludeEntryLength];  // space-padded
  int count;
};

struct InputList {
  char text[kInputListLength];  // names, each followed by one space
  int write_position;           // 0-based position of the next name
  int read_position;            // 0-based position of the next name to take
  int remaining;                // names not yet processed
};

struct Names {
  char input[kNameLength];      // the current input file name
  char output[kNameLength];     // the main copy file
  char constants[kNameLength];  // the "78" file
  char externals[kNameLength];  // the "ext" file
};

// The message access block.
struct MessageBlock {
  char base[8];
  char extension[3];
  uint16_t number;
  uint16_t returned_length;
  uint8_t insert_count;
  char insert[kMessageLength + 1];  // NUL-terminated for the message routine
  char text[kMessageLength];
};

// One output file: its control block, name and record area.
struct OutputFile {
  fh::Fcd fcd;
  char name[kNameLength];
  uint8_t record[kOutputLineLength];
  uint8_t open;
};

struct Output {
  OutputFile main;
  OutputFile constants;
  OutputFile externals;
  OutputFile* current;
  char line[kOutputLineLength];  // the line being built
  int column;                    // next column, 1-based
  uint8_t block_open;            // the external program "c_typedefs" is open
};

// One open source file (the state the include stack saves).
struct SourceFile {
  uint8_t handle[4];
  uint64_t offset;  // next byte of the file to read into the buffer
  uint64_t size;
  // An included file that had ended when the include on its last line was
  // pushed (the read-ahead past that line had already left it): it keeps
  // the depth of that include and ends at once when taken back.
  uint8_t ended;
};

struct Reader {
  SourceFile file;
  uint8_t open;
  uint8_t buffer[kBlockSize];
  int filled;    // bytes in the buffer
  int position;  // 1-based position of the next byte to take
  uint8_t at_end;  // read status "end"
  SourceFile stack[kIncludeDepth];
  int depth;      // 0 for a command-line file
  uint8_t top_level;
  uint8_t pushback[2];
  int pushback_count;
  // The includer exactly as it was before the last push (for an include
  // that is not opened after all).
  SourceFile undo_file;
  int undo_filled;
  int undo_position;
  int undo_depth;
  int directive_depth;  // the include depth of the directive being handled
};

// The character filter's literal state and its last delivered character.
struct Filter {
  uint8_t string_state;
  uint8_t previous;
};

// The current token (classes below).
enum TokenClass : uint8_t {
  kTokenOther = 0,
  kTokenEndOfInput = 1,
  kTokenEndOfLine = 2,
  kTokenDirective = 3,
  kTokenSpace = 4,
  kTokenHashOperator = 5,
  kTokenIdentifier = 6,
  kTokenNumber = 7,
  kTokenParameter = 8,
  kTokenCharacter = 10,
  kTokenString = 11,
  kTokenOperator = 12,
  kTokenPunctuator = 13,
  kTokenName = 14,
  kTokenValue = 15,
  kTokenFloating = 16,
  kTokenKeyword = 17,
};

// The form of the literal that a conversion read (for the emitter).
enum LiteralForm : uint8_t {
  kFormNone = 0,
  kFormHexadecimal,
  kFormOctal,
  kFormDecimal,
  kFormCharacter,
  kFormWideCharacter,
  kFormFloating,
};

struct Token {
  uint8_t token_class;
  uint8_t length;
  uint8_t text[kTokenLength];
  uint8_t current;   // the character the tokenizer looks at
  uint8_t previous;  // the character delivered before it
  uint8_t escapes;   // 0 while an include file name is read
  uint8_t held;      // a character given back to the tokenizer, or 0
  uint8_t form;      // LiteralForm of the last conversion
};

struct KeywordEntry {
  uint8_t name[kKeywordNameLength];
  uint8_t code;
};
struct KeywordTable {
  KeywordEntry slots[kKeywordSlots];
  int count;
  // The first characters of the names entered: most identifiers start with
  // none of them and need no search. Only ever set (a stale mark costs a
  // search, never a keyword).
  bool first_characters[256];
};

// A growable byte store (a virtual file).
struct RecordStore {
  uint16_t handle;  // 0 when none
  uint8_t status;
};

struct State {
  Options options;
  TypeTable types;
  TypeTable saved_types;  // after the command line; "#pragma pack()" restores it
  uint8_t conventions[kConventionCount];
  IncludeList includes;
  InputList inputs;
  Names names;
  MessageBlock message;
  Output output;
  Reader reader;
  Filter filter;
  Token token;
  KeywordTable keywords;
  RecordStore macro_store;
  RecordStore declaration_store;
  char command_line[kCommandLineLength];
  int32_t return_code;
  uint8_t stop_requested;  // a stop was asked for: every layer unwinds to the driver
  uint8_t message_file_failed;
};

struct Context;

// The return code of a run that a fatal message ends (a bad option, no
// input, an output file that cannot be opened, a read error, includes
// nested too deep, a stop at the not-found prompt). A missing include
// gives 2.
constexpr int32_t kFailedRun = 1;

}  // namespace qx::cvthdr
