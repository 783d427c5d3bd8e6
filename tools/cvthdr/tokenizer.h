// The tokenizer: forms the current token (class, length, text) from the
// filtered characters, resolving escape sequences in literals.
#pragma once

namespace qx::cvthdr {

struct Context;

// Reads the first character of a freshly opened file (the tokenizer then
// stands on it, after a line feed).
void start_tokenizer(Context& cx);

// Forms the next token from the current character on and leaves the
// character after it current. Classes: see TokenClass. A directive is "#"
// and its name in lower case (one space after "#" and one after the name
// are skipped); numbers are in lower case; literals keep their quotes and
// have their escapes resolved (while g.token.escapes is set); a text
// longer than 100 characters is cut.
void next_token(Context& cx);

// The next token, and once more when that was white space.
void next_non_space_token(Context& cx);

}  // namespace qx::cvthdr
