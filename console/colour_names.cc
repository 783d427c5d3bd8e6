/*
 * Turns colour names into 16-bit components, either from hexadecimal digits after "#" or by
 * searching a sorted list. The list is filled through add and must then pass through finish,
 * because find relies on the order made there. The process's list is built on the first lookup and
 * serves every later one.
 */
#include "console/colour_names.h"

#include <algorithm>
#include <cctype>

#include "platform/handle.h"
#include "platform/input_file.h"
#include "platform/process.h"
#include "runtime/big_endian.h"
#include "runtime/environment.h"
#include "runtime/runtime_directory.h"

namespace qx::con {

namespace {

constexpr size_t kLineLimit = 132;

// The names of the basic colours, for systems without "rgb.txt".
const NamedColour kBuiltIn[] = {
    {"black", 0, 0, 0},
    {"blue", 0, 0, 255},
    {"brown", 165, 42, 42},
    {"cyan", 0, 255, 255},
    {"dark blue", 0, 0, 139},
    {"dark cyan", 0, 139, 139},
    {"dark gray", 169, 169, 169},
    {"dark green", 0, 100, 0},
    {"dark grey", 169, 169, 169},
    {"dark magenta", 139, 0, 139},
    {"dark red", 139, 0, 0},
    {"gray", 190, 190, 190},
    {"green", 0, 255, 0},
    {"grey", 190, 190, 190},
    {"light blue", 173, 216, 230},
    {"light cyan", 224, 255, 255},
    {"light gray", 211, 211, 211},
    {"light green", 144, 238, 144},
    {"light grey", 211, 211, 211},
    {"magenta", 255, 0, 255},
    {"navy", 0, 0, 128},
    {"orange", 255, 165, 0},
    {"pink", 255, 192, 203},
    {"purple", 160, 32, 240},
    {"red", 255, 0, 0},
    {"white", 255, 255, 255},
    {"yellow", 255, 255, 0},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim_right(std::string s) {
  while (!s.empty() && is_blank(s.back())) s.pop_back();
  return s;
}

// A decimal number at `*p`, after blanks; false when there is none.
bool number_at(const std::string& s, size_t* p, unsigned* value) {
  while (*p < s.size() && is_blank(s[*p])) ++*p;
  size_t start = *p;
  unsigned v = 0;
  while (*p < s.size() && std::isdigit(static_cast<unsigned char>(s[*p]))) {
    v = v * 10 + static_cast<unsigned>(s[*p] - '0');
    // The cap keeps the next multiplication from overflowing on long digit runs. 70000 becomes
    // 65535 here and 255 in parse.
    if (v > 0xFFFF) v = 0xFFFF;
    ++*p;
  }
  *value = v;
  return *p > start;
}

// Upper-case digits are refused, so callers fold the text first, as colour_from_name does.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool hex_colour(const std::string& digits, Rgb16* out) {
  size_t n = digits.size();
  if (n != 3 && n != 6 && n != 9 && n != 12) return false;
  size_t per = n / 3;
  uint16_t parts[3];
  for (int i = 0; i < 3; ++i) {
    uint32_t v = 0;
    for (size_t k = 0; k < per; ++k) {
      int h = hex_value(digits[i * per + k]);
      if (h < 0) return false;
      v = v * 16 + static_cast<uint32_t>(h);
    }
    // The digits move to the top of the 16 bits. "f80" gives 0xF000, 0x8000 and 0, and with four
    // digits per component the shift is zero.
    parts[i] = static_cast<uint16_t>(v << (16 - 4 * per));
  }
  *out = Rgb16{parts[0], parts[1], parts[2]};
  return true;
}

bool read_whole_file(const std::string& path, std::string* text) {
  platform::InputFileGuard f;
  if (platform::open_input_file(path, f.out()) != platform::kOk) return false;
  char buf[4096];
  for (;;) {
    size_t got = 0;
    if (platform::read_some(f.get(), buf, sizeof buf, &got) != platform::kOk) return false;
    // A successful read of no bytes marks the end. A failed read returns false even when some text
    // has already been appended.
    if (got == 0) return true;
    text->append(buf, got);
  }
}

std::string find_rgb_file() {
  std::string exe = platform::executable_path();
  if (!exe.empty()) {
    size_t cut = exe.find_last_of("/\\");
    // The substring keeps the separator. A program path without one gives the bare file name.
    std::string beside =
        (cut == std::string::npos ? std::string() : exe.substr(0, cut + 1)) + "rgb.txt";
    if (platform::is_existing_file(beside)) return beside;
  }
  return rt::find_in_runtime_directories("rgb.txt");
}

}  // namespace

void ColourList::add(NamedColour colour) { colours_.push_back(std::move(colour)); }

void ColourList::finish() {
  // The sort must be stable: equal names stay in the order they were added, so std::unique keeps
  // the first definition.
  std::stable_sort(colours_.begin(), colours_.end(),
                   [](const NamedColour& a, const NamedColour& b) { return a.name < b.name; });
  colours_.erase(
      std::unique(colours_.begin(), colours_.end(),
                  [](const NamedColour& a, const NamedColour& b) { return a.name == b.name; }),
      colours_.end());
  longest_ = 0;
  for (const NamedColour& c : colours_) longest_ = std::max(longest_, c.name.size());
}

ColourList ColourList::parse(const std::string& text) {
  ColourList list;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, std::min(end - at, kLineLimit));
    // The next line starts after the real line end, so the tail of a cut line is not read as a
    // line of its own.
    at = end + 1;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    size_t p = 0;
    unsigned r, g, b;
    // Blank lines, comments and headings fail here because they do not begin with three numbers.
    if (!number_at(line, &p, &r) || !number_at(line, &p, &g) || !number_at(line, &p, &b)) continue;
    while (p < line.size() && is_blank(line[p])) ++p;
    // Blanks inside the name stay, as in "dark blue", while a carriage return before the line feed
    // is trimmed.
    std::string name = trim_right(line.substr(p));
    if (name.empty()) continue;
    list.add(NamedColour{rt::lower_ascii(name), static_cast<uint8_t>(std::min(r, 255u)),
                         static_cast<uint8_t>(std::min(g, 255u)),
                         static_cast<uint8_t>(std::min(b, 255u))});
  }
  list.finish();
  return list;
}

ColourList ColourList::built_in() {
  ColourList list;
  for (const NamedColour& c : kBuiltIn) list.add(c);
  list.finish();
  return list;
}

bool ColourList::find(const std::string& name, NamedColour* out) const {
  std::string key = rt::lower_ascii(name);
  // The binary search compares bytes of lower-case names, the same order finish sorts by.
  auto it = std::lower_bound(colours_.begin(), colours_.end(), key,
                             [](const NamedColour& c, const std::string& k) { return c.name < k; });
  if (it == colours_.end() || it->name != key) return false;
  *out = *it;
  return true;
}

int32_t colour_from_name(const std::string& raw, const ColourList& list, Rgb16* out) {
  std::string name = rt::lower_ascii(trim_right(raw));
  // This precedes the length check because the digit forms do not depend on the list: twelve
  // digits are valid even when its longest name is shorter.
  if (!name.empty() && name[0] == '#') return hex_colour(name.substr(1), out) ? 0 : 1;
  if (name.size() > list.longest_name()) return 1;
  NamedColour c;
  if (!list.find(name, &c)) return 1;
  *out = Rgb16{static_cast<uint16_t>(c.red << 8), static_cast<uint16_t>(c.green << 8),
               static_cast<uint16_t>(c.blue << 8)};
  return 0;
}

const ColourList& colour_list() {
  static const ColourList list = [] {
    std::string path = find_rgb_file();
    std::string text;
    // A file that can be read replaces the built-in names completely; the two lists are not
    // merged.
    if (!path.empty() && read_whole_file(path, &text)) return ColourList::parse(text);
    return ColourList::built_in();
  }();
  return list;
}

int32_t colour_by_name(const uint8_t* name, uint8_t* rgb) {
  if (!name || !rgb) return 1;
  // The length byte allows names of up to 255 characters, and no terminator is needed. An empty
  // name is not in the list and gives 1.
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  Rgb16 c{};
  int32_t r = colour_from_name(text, colour_list(), &c);
  if (r != 0) return r;
  store_be16(rgb, c.red);
  store_be16(rgb + 2, c.green);
  store_be16(rgb + 4, c.blue);
  return 0;
}

}  // namespace qx::con
