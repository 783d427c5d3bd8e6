// The banner and the help text.
#pragma once

namespace qx::cvthdr {

struct Context;

// "Include File Converter (version)": displayed directly on the UNIX
// family and on type 140; elsewhere the program showlogo is called by name
// with the 80-character banner text and an 8-character parameter, then,
// when it cannot be found, after loading the library clisup.lbr by name
// once more, and when that fails too the text is displayed.
void show_banner(Context& cx);

// One empty line, then messages 81 to 129 up to the first whose text
// begins with "."; "..." after every 22 lines.
void show_help(Context& cx);

}  // namespace qx::cvthdr
