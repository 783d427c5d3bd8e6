// The positioning characters of printer output: line feeds, form feeds,
// vertical tabs and advances to the COBLPFORM channels, with the line
// number they leave in `line`.
#pragma once

#include <cstdint>
#include <string>


namespace qx::fh::builtin {

// Appends `n` line advances.
void advance_lines(std::string* out, uint16_t& line, uint32_t n);
// Appends a new page.
void new_page(std::string* out, uint16_t& line);
// Appends an advance to channel k (above 12: a new page).
void advance_to_channel(std::string* out, uint16_t& line, int k);
// Appends the positioning a carriage-control character asks for.
void carriage_control(std::string* out, uint16_t& line, uint8_t c);

// Whether a write's second operation byte positions the record, and
// whether its positioning comes before the record.
bool is_positioned_write(uint8_t second);
// Appends the positioning of `second` that comes before (or after) the
// record; n is the count from FCD bytes 52-53.
void position_before(std::string* out, uint16_t& line, uint8_t second, uint32_t n, uint8_t control);
void position_after(std::string* out, uint16_t& line, uint8_t second, uint32_t n);

}  // namespace qx::fh::builtin
