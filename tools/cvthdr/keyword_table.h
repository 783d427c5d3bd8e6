// The keyword table: C keywords and compiler modifiers, 128 slots of a
// 10-character name and a one-byte code, sorted by name.
#pragma once

#include <cstdint>
#include <string>

namespace qx::cvthdr {

struct Context;

// The code of words added with -K (the meaning of _Far16).
constexpr uint8_t kAddedKeywordCode = 53;

// Appends a keyword (cut or padded to 10 characters). A 129th entry shows
// "Internal error: keyword table overflow > 128" and is dropped.
void add_keyword(Context& cx, const std::string& name, uint8_t code);

// Appends the groups the options leave loaded (C keywords always; the
// single-underscore, double-underscore and declspec/inline/stdcall groups
// unless -M; the capitalised group unless -O) after the -K words, then
// sorts all 128 slots by name (shell sort, gaps 121, 40, 13, 4, 1).
void build_keyword_table(Context& cx);

// Binary search on the first 10 characters of `name`: the keyword code,
// or 0 when no entry's 10-character name equals them.
uint8_t find_keyword(Context& cx, const uint8_t* name, int length);

// Turns the current token into a keyword token (class 17, the code as its
// one byte) when its name is a keyword; true when it did.
bool classify_keyword(Context& cx);

}  // namespace qx::cvthdr
