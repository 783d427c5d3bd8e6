/*
 * Carries out one command-line option at a time: apply_option switches on the letter and sets a
 * flag in the context or lets a helper read the option's argument. The helpers leave the scan
 * after what they consumed, so the caller can go on from there. A bad argument is reported by
 * message and still counts as a handled option; only an unknown letter gives false.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/options.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/type_table.h"

namespace qx::cvthdr {

namespace {

// "=" and a number after a word; false (nothing consumed) without "=".
bool equals_number(Scan* scan, uint32_t* value) {
  if (scan->current() != '=' || scan->at_end()) return false;
  ++scan->position;
  *value = number_word(scan);
  return true;
}

// The macro's value is a single argument word; without "=" it is passed on as an empty string.
void define_option(Context& cx, Scan* scan) {
  skip_spaces(scan);
  std::string name = argument_word(scan);
  std::string value;
  if (scan->current() == '=' && !scan->at_end()) {
    ++scan->position;
    value = argument_word(scan);
  }
  if (define_command_line_macro(cx, name, value)) report_message(cx, 33, &name);
}

void convention_option(Context& cx, Scan* scan) {
  skip_spaces(scan);
  std::string name = argument_word(scan);
  int index = convention_index(name);
  uint32_t value = 0;
  // The number is read before the name is judged, so "=n" is consumed even after an unknown name.
  bool has_value = equals_number(scan, &value);
  if (index < 0) {
    report_message(cx, 49, &name);
  } else if (!has_value) {
    report_message(cx, 78);
  } else {
    cx.conventions[index] = static_cast<uint8_t>(value);
  }
}

// Serves both -a and -s: `size` chooses between the size and alignment setters and between
// messages 39 and 36. An unknown type word is reported in preference to a missing value.
void type_option(Context& cx, Scan* scan, bool size) {
  skip_spaces(scan);
  std::string word = argument_word(scan);
  int index = type_word_index(word);
  uint32_t value = 0;
  bool has_value = equals_number(scan, &value);
  if (index < 0) {
    report_message(cx, 35, &word);
  } else if (!has_value) {
    report_message(cx, size ? 39 : 36);
  } else if (size) {
    set_type_size(cx, index, value);
  } else {
    set_type_alignment(cx, index, value);
  }
}

}  // namespace

bool apply_option(Context& cx, char letter, Scan* scan) {
  Options& o = cx.options;
  switch (letter) {
    case 'A': o.hash_operators = 0; break;
    case 'C': o.copy_comments = 1; o.comment_echo = 1; break;
    case 'D':
      define_option(cx, scan);
      break;
    case 'E': o.expand = 1; break;
    case 'F':
      convention_option(cx, scan);
      break;
    case 'I':
      skip_spaces(scan);
      add_include_directory(cx, argument_word(scan));
      break;
    case 'J':
      cx.types.bytes[16] = 1;
      break;
    case 'K': {
      skip_spaces(scan);
      std::string word = argument_word(scan).substr(0, kKeywordNameLength);
      add_keyword(cx, word, kAddedKeywordCode);
      break;
    }
    case 'M': o.load_modifiers = 0; break;
    case 'O': o.load_capitalised = 0; break;
    case 'P': o.listing = 1; o.comment_echo = 1; break;
    case 'R': {
      skip_spaces(scan);
      std::string name = argument_word(scan);
      reserve_name(cx, name);
      break;
    }
    case 'S': o.constants_file = 1; break;
    case 'V': o.varargs_note = 1; break;
    case 'X': case 'p': break;
    case 'a':
      type_option(cx, scan, false);
      break;
    case 'c': o.keep_case = 0; break;
    case 'd': {
      std::string word = argument_word(scan);
      // No spaces are skipped here, so the word must follow the letter directly: -ddd turns the
      // trace on.
      if (word.compare(0, 2, "dd") == 0) {
        o.trace = 1;
      } else {
        report_message(cx, 37, &word);
      }
      break;
    }
    case 'e': {
      skip_spaces(scan);
      uint32_t bits = number_word(scan);
      // number_word reads C notation, so 020 and 0x10 select 16 as well.
      if (bits == 16 || bits == 32) {
        load_type_table(cx, static_cast<int>(bits));
      } else {
        report_message(cx, 38);
      }
      break;
    }
    // With this flag at 0, single_token_value accepts floating constants, which it otherwise
    // refuses.
    case 'f': o.f_flag = 0; break;
    // Hexadecimal macros are then written as decimal values: 0x1f gives 31.
    case 'h': o.hexadecimal = 0; break;
    case 'o':
      skip_spaces(scan);
      set_field(cx.names.output, argument_word(scan));
      break;
    case 'q': o.quiet = 1; break;
    case 'r': o.no_reserved = 1; break;
    case 's':
      type_option(cx, scan, true);
      break;
    case 'v': o.banner = o.banner ? 0 : 1; break;
    default: return false;
  }
  return true;
}

}  // namespace qx::cvthdr
