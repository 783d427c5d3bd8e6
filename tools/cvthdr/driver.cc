/*
 * Runs the converter from start-up to return code. start_up sets the system defaults, reads the
 * command line and opens the output; run_converter then takes the input files one by one, and
 * convert_open_file passes each line to the directive handler or the declaration collector. All
 * steps share the Context, and a stop requested in one is noticed by the others through
 * stopping(). A completed start-up is followed by an epilogue in the main copy file, and
 * close_everything runs on every path.
 */
#include <cstdio>
#include <string>

#include "library/os_info.h"
#include "runtime/big_endian.h"
#include "tools/cvthdr/banner.h"
#include "tools/cvthdr/command_line.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/copy_file_frame.h"
#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/driver.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_directives.h"
#include "tools/cvthdr/pp_include_guard.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/record_store.h"
#include "tools/cvthdr/tokenizer.h"
#include "tools/cvthdr/type_table.h"

namespace qx::cvthdr {

namespace {

void query_system(Context& cx) {
  lib::OsInfoBlock info{};
  // The block carries its own size, stored big-endian, and it must be there before the call.
  store_be16(info.length, sizeof info);
  cx.return_code = CBL_GET_OS_INFO(&info);
  set_system_type(cx, info.os_type);
}

// Start-up up to the open copy file and its prologue; false when the run
// stops here.
bool start_up(Context& cx) {
  // Comes first because it sets the separator, type table and banner flag that the steps below
  // start from.
  query_system(cx);
  create_record_store(&cx.macro_store);
  create_record_store(&cx.declaration_store);
  if (!read_command_line(cx)) {
    if (cx.options.banner) show_banner(cx);
    show_help(cx);
    // Ends with the code already in cx.return_code, unlike the failures below, which set
    // kFailedRun.
    request_stop(cx, cx.return_code);
    return false;
  }
  if (command_line_too_long(cx)) {
    report_message(cx, 74);
    request_stop(cx, kFailedRun);
    return false;
  }
  build_include_list(cx);
  // Emptied before the scan, so that a name still empty afterwards means the output is to be named
  // after the first input.
  set_field(cx.names.output, "");
  scan_command_line(cx);
  if (stopping(cx)) return false;
  save_type_table(cx);
  if (cx.options.banner) show_banner(cx);
  cx.options.expand_working = cx.options.expand;
  if (cx.inputs.remaining == 0) {
    report_message(cx, 31);
    request_stop(cx, kFailedRun);
    return false;
  }
  // Tracing switches both comment options on, whatever the command line chose for them.
  if (cx.options.trace) {
    cx.options.copy_comments = 1;
    cx.options.comment_echo = 1;
  }
  if (field_text(cx.names.output).empty()) name_output_from_first_input(cx);
  std::string output = field_text(cx.names.output);
  if (!open_output_file(&cx.output.main, output.c_str())) {
    report_message(cx, 17, &output);
    request_stop(cx, kFailedRun);
    return false;
  }
  if (cx.options.constants_file) {
    set_field(cx.names.constants, with_extension(output, "78"));
    std::string constants = field_text(cx.names.constants);
    if (!open_output_file(&cx.output.constants, constants.c_str())) {
      report_message(cx, 17, &constants);
      request_stop(cx, kFailedRun);
      return false;
    }
  }
  // Only the name is set here; unlike the constants file, this one is not opened during start-up.
  set_field(cx.names.externals, with_extension(output, "ext"));
  build_keyword_table(cx);
  cx.output.current = &cx.output.main;
  write_prologue(cx);
  return !stopping(cx);
}

void finish(Context& cx) {
  // The last declaration may still need the stores and write output, so it is processed before the
  // stores are deleted and before the epilogue.
  finish_pending_declaration(cx);
  if (cx.options.trace) {
    char line[32];
    // The remainder keeps the number at five digits, so the text takes 18 characters and fits the
    // buffer; a count of 100007 shows as 00007.
    std::snprintf(line, sizeof line, "no of macros %05u", macro_count(cx) % 100000u);
    display_line(cx, line);
  }
  delete_record_store(&cx.macro_store);
  delete_record_store(&cx.declaration_store);
  // Earlier work may have left another output file current, and the epilogue belongs in the main
  // one.
  cx.output.current = &cx.output.main;
  write_epilogue(cx);
}

}  // namespace

void set_system_type(Context& cx, uint8_t type) {
  Options& o = cx.options;
  o.os_type = type;
  // The limit is inclusive: type 128 loads the 32-bit table, 127 the 16-bit one.
  load_type_table(cx, type >= 128 ? 32 : 16);
  if (type == 128 || type == 129) {
    o.separator = '/';
  } else if (type == 140) {
    o.separator = ':';
  } else {
    o.separator = '\\';
  }
  // Derived from the separator, so it has to follow the choice above; calling this function again
  // overwrites an earlier banner setting.
  o.banner = o.separator == '\\';
  load_convention_table(cx);
}

void convert_open_file(Context& cx) {
  // Fetches the first token, since each pass of the loop expects the current token to be the one
  // that starts a line.
  next_token(cx);
  for (;;) {
    if (stopping(cx)) return;
    uint8_t c = cx.token.token_class;
    if (c == kTokenEndOfInput) {
      close_source_file(cx);
      return;
    }
    // Noted now because the handlers move cx.token on, and the loop that drops the rest of the
    // line must know how the line began.
    bool directive = c == kTokenDirective;
    if (directive) {
      // Directives are handled even while lines are being skipped; otherwise the one that ends the
      // skipping would never be seen.
      handle_directive(cx);
    } else if (!skipping(cx)) {
      guard_line(cx);
      collect_declaration(cx);
    }
    // (A declaration line that took the next lines in may stop at a
    // directive: it is handled next.)
    while (cx.token.token_class != kTokenEndOfLine && cx.token.token_class != kTokenEndOfInput &&
           (directive || cx.token.token_class != kTokenDirective) && !stopping(cx))
      next_token(cx);
    // A directive that stopped the loop above is left current, so that the next pass starts with
    // it.
    if (cx.token.token_class == kTokenEndOfLine) next_token(cx);
  }
}

void close_everything(Context& cx) {
  close_all_source_files(cx);
  close_output_files(cx);
  // After a full run finish has already deleted both stores, so deleting a store must stay
  // harmless when repeated.
  delete_record_store(&cx.macro_store);
  delete_record_store(&cx.declaration_store);
}

int32_t run_converter(Context& cx) {
  // When start-up fails, no input is read and no epilogue is written; only the closing below
  // remains.
  if (start_up(cx)) {
    while (!stopping(cx) && take_input_name(cx)) {
      cx.reader.top_level = 1;
      // A file that cannot be opened ends the loop, and the inputs after it are not read.
      if (open_with_search(cx, field_text(cx.names.input), NameForm::kTopLevel) !=
          OpenResult::kOpened)
        break;
      convert_open_file(cx);
      // A declaration left unfinished at the end of a file is processed
      // (and reported) there, so that it does not take in the next file.
      if (!stopping(cx)) finish_pending_declaration(cx);
    }
    if (!stopping(cx)) {
      finish(cx);
    } else if (cx.output.main.open) {
      // A run that a limit or a missing file stopped still ends its copy
      // file as a complete program.
      cx.output.current = &cx.output.main;
      write_epilogue(cx);
    }
  }
  close_everything(cx);
  return cx.return_code;
}

}  // namespace qx::cvthdr
