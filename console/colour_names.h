// Colours by name: the "#" forms and the list of named colours, read from
// "rgb.txt" on first use (beside the program, then along COBDIR) or taken
// from a built-in list when the file is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::con {

struct NamedColour {
  std::string name;  // lower case
  uint8_t red, green, blue;
};

// A list of names sorted by their lower-case form, the first definition of
// a name kept.
class ColourList {
 public:
  // Parses "rgb.txt" text: lines of at most 132 characters (longer ones are
  // cut there) holding three decimal numbers and a name (trailing blanks
  // removed); text after "#" is ignored; lines without all four parts are
  // skipped.
  static ColourList parse(const std::string& text);
  static ColourList built_in();

  // The colour of `name` (any case); false when it is not in the list.
  bool find(const std::string& name, NamedColour* out) const;
  size_t longest_name() const { return longest_; }
  size_t size() const { return colours_.size(); }

 private:
  void add(NamedColour colour);
  void finish();

  std::vector<NamedColour> colours_;
  size_t longest_ = 0;
};

struct Rgb16 {
  uint16_t red, green, blue;
};

// The colour of a name as the colour-by-name operation gives it: "#" and
// 3, 6, 9 or 12 hexadecimal digits directly (each component's digits
// shifted left to fill 16 bits), any other name from `list` with its 8-bit
// values as the high bytes. Trailing blanks are ignored and the name is
// folded to lower case. 0, or 1 when the name is not in the list or is
// longer than its longest name.
int32_t colour_from_name(const std::string& name, const ColourList& list, Rgb16* out);

// The process's list: "rgb.txt" beside the program, then along COBDIR,
// else the built-in list. Read once.
const ColourList& colour_list();

// The colour-by-name operation: `name` is a length byte followed by the
// name; `rgb` receives three 16-bit big-endian values.
int32_t colour_by_name(const uint8_t* name, uint8_t* rgb);

}  // namespace qx::con
