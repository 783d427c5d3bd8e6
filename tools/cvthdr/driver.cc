#include "tools/cvthdr/driver.h"

#include <cstdio>
#include <string>

#include "library/os_info.h"
#include "runtime/big_endian.h"
#include "tools/cvthdr/banner.h"
#include "tools/cvthdr/command_line.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/copy_file_frame.h"
#include "tools/cvthdr/decl_install.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pipeline.h"
#include "tools/cvthdr/pp_directives.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/record_store.h"
#include "tools/cvthdr/state.h"
#include "tools/cvthdr/tokenizer.h"
#include "tools/cvthdr/type_table.h"

namespace qx::cvthdr {

namespace {

void query_system() {
  lib::OsInfoBlock info{};
  store_be16(info.length, sizeof info);
  g.return_code = CBL_GET_OS_INFO(&info);
  set_system_type(info.os_type);
}

// Start-up up to the open copy file and its prologue; false when the run
// stops here.
bool start_up() {
  query_system();
  install_declarations();
  install_preprocessor();
  create_record_store(&g.macro_store);
  create_record_store(&g.declaration_store);
  if (!read_command_line()) {
    if (g.options.banner) show_banner();
    show_help();
    request_stop(g.return_code);
    return false;
  }
  if (command_line_too_long()) {
    report_message(74);
    request_stop(kFailedRun);
    return false;
  }
  build_include_list();
  set_field(g.names.output, "");
  scan_command_line();
  if (stopping()) return false;
  save_type_table();
  if (g.options.banner) show_banner();
  g.options.expand_working = g.options.expand;
  if (g.inputs.remaining == 0) {
    report_message(31);
    request_stop(kFailedRun);
    return false;
  }
  if (g.options.trace) {
    g.options.copy_comments = 1;
    g.options.comment_echo = 1;
  }
  if (field_text(g.names.output).empty()) name_output_from_first_input();
  std::string output = field_text(g.names.output);
  if (!open_output_file(&g.output.main, output.c_str())) {
    report_message(17, &output);
    request_stop(kFailedRun);
    return false;
  }
  if (g.options.constants_file) {
    set_field(g.names.constants, with_extension(output, "78"));
    std::string constants = field_text(g.names.constants);
    if (!open_output_file(&g.output.constants, constants.c_str())) {
      report_message(17, &constants);
      request_stop(kFailedRun);
      return false;
    }
  }
  set_field(g.names.externals, with_extension(output, "ext"));
  build_keyword_table();
  g.output.current = &g.output.main;
  write_prologue();
  return !stopping();
}

void finish() {
  if (pipeline.end_of_input) pipeline.end_of_input();
  if (g.options.trace) {
    char line[32];
    std::snprintf(line, sizeof line, "no of macros %05u",
                  pipeline.macro_count ? pipeline.macro_count() % 100000u : 0u);
    display_line(line);
  }
  delete_record_store(&g.macro_store);
  delete_record_store(&g.declaration_store);
  g.output.current = &g.output.main;
  write_epilogue();
}

}  // namespace

void set_system_type(uint8_t type) {
  Options& o = g.options;
  o.os_type = type;
  load_type_table(type >= 128 ? 32 : 16);
  if (type == 128 || type == 129) {
    o.separator = '/';
  } else if (type == 140) {
    o.separator = ':';
  } else {
    o.separator = '\\';
  }
  o.banner = o.separator == '\\';
  load_convention_table();
}

void convert_open_file() {
  next_token();
  for (;;) {
    if (stopping()) return;
    uint8_t c = g.token.token_class;
    if (c == kTokenEndOfInput) {
      close_source_file();
      return;
    }
    if (c == kTokenDirective) {
      if (pipeline.handle_directive) pipeline.handle_directive();
    } else if (!(pipeline.skipping && pipeline.skipping())) {
      if (pipeline.source_line) pipeline.source_line();
      if (pipeline.collect_declaration) pipeline.collect_declaration();
    }
    while (g.token.token_class != kTokenEndOfLine && g.token.token_class != kTokenEndOfInput &&
           !stopping())
      next_token();
    if (g.token.token_class == kTokenEndOfLine) next_token();
  }
}

void close_everything() {
  close_all_source_files();
  close_output_files();
  delete_record_store(&g.macro_store);
  delete_record_store(&g.declaration_store);
}

int32_t run_converter() {
  if (start_up()) {
    while (!stopping() && take_input_name()) {
      g.reader.top_level = 1;
      if (open_with_search(field_text(g.names.input), NameForm::kTopLevel) != OpenResult::kOpened)
        break;
      convert_open_file();
    }
    if (!stopping()) finish();
  }
  close_everything();
  return g.return_code;
}

}  // namespace qx::cvthdr
