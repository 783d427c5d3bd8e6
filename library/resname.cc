/*
 * Resolves a program's file name into the name or names to open and a device code. CBL_RESNAME
 * reads the name field, passes it through the file-name mapper and then takes one of two paths:
 * with any of the low seven flag bits set, indexed_pair builds a data name and an index name;
 * otherwise a single name is classified and checked. The name fields are written only after the
 * checks have passed, so a failure leaves them unchanged, though the device code and the work
 * bytes may already be set.
 */
#include "library/resname.h"

#include "platform/volume.h"

#include <cstring>

#include "library/file_name_check.h"
#include "library/library_member.h"
#include "library/name_resolution.h"
#include "library/os_error_map.h"
#include "platform/file_system.h"
#include "runtime/file_name_map.h"
#include "runtime/tunable_settings.h"

namespace qx::lib {

namespace {

constexpr int kMapDataAndIndexDirectories = 4;

// The volume's longest component when it cannot be asked.
constexpr size_t kDefaultVolumeComponent = 12;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Ends the name with one space and no NUL, and does not pad further, so the field needs room for
// the name's length plus 1.
void put_name(char* field, const std::string& name) {
  std::memcpy(field, name.data(), name.size());
  field[name.size()] = ' ';
}

// A colon also ends the directory part, so "C:cust" gives 2. A name that ends in a separator gives
// its own length, meaning an empty component.
size_t last_component_start(const std::string& name) {
  size_t sep = name.find_last_of("\\/:");
  return sep == std::string::npos ? 0 : sep + 1;
}

// A name whose details cannot be read, such as a file not yet created, counts as no device.
bool is_device(const std::string& name) {
  platform::FileDetails d;
  return !name.empty() && platform::file_details(name, &d) == platform::kOk &&
         d.kind == platform::FileKind::kDevice;
}

std::string with_directory(const std::string& directory, const std::string& base) {
  // With an empty base the mapper's entry is already the full name and must not gain a trailing
  // separator.
  if (base.empty()) return directory;
  return directory + "\\" + base;
}

// The index name from a base name: its last component's extension removed,
// the component cut to (longest - 4) characters, ".idx" appended.
std::string index_from_base(const std::string& base, size_t longest) {
  size_t start = last_component_start(base);
  std::string component = base.substr(start);
  size_t dot = component.rfind('.');
  // A dot in first place is part of the name, so ".cust" becomes ".cust.idx". With a longest of
  // 12, "customers.dat" loses its extension, is cut to 8 characters and becomes "customer.idx".
  if (dot != std::string::npos && dot > 0) component.erase(dot);
  if (component.size() > longest - 4) component.erase(longest - 4);
  return base.substr(0, start) + component + ".idx";
}

std::string data_from_base(const std::string& base, size_t longest, bool add_dat) {
  size_t start = last_component_start(base);
  std::string component = base.substr(start);
  // The cut comes before the search for a dot. With a longest of 12 and add_dat set,
  // "customer_list.new" is first cut to "customer_lis", which has no dot left, and so ends as
  // "customer.dat".
  if (component.size() > longest) component.erase(longest);
  if (add_dat && component.find('.') == std::string::npos) {
    if (component.size() > longest - 4) component.erase(longest - 4);
    component += ".dat";
  }
  return base.substr(0, start) + component;
}

int32_t indexed_pair(uint8_t flags, int kind, const std::string& name, const rt::MappedFileName& m,
                     char* data_name, char* index_name, uint8_t* work) {
  std::string base, index_directory, data_directory;
  switch (kind) {
    case rt::kMapName:
    case rt::kMapDataDirectory:
      base = m.names[0];
      break;
    case rt::kMapUnchanged:
      base = name;
      break;
    case kMapDataAndIndexDirectories:
      // names[0] the data directory, names[1] the index directory.
      base = name;
      data_directory = m.names[0];
      index_directory = m.names[1];
      break;
    case rt::kMapDataIndex:
      // An empty base in the mapper's two names.
      data_directory = m.names[0];
      index_directory = m.names[1];
      break;
    default:
      return status9(4);
  }
  work[0] = work[1] = 0;
  size_t longest = platform::max_component_length(base);
  if (longest == 0) longest = kDefaultVolumeComponent;

  std::string index;
  if (!index_directory.empty()) {
    index = with_directory(index_directory, base);
    // Here the extension is added to the whole base, not put in place of an old one: "cust.dat"
    // gives "cust.dat.idx" in the index directory. This branch does no cutting to the volume's
    // longest component.
    if (kind == kMapDataAndIndexDirectories) index += ".idx";
  } else {
    index = index_from_base(base, longest);
  }
  std::string data_base = data_directory.empty() ? base : with_directory(data_directory, base);
  // Only a flags value of exactly 2 asks for the ".dat" extension; other values leave a data name
  // without one.
  std::string data = data_from_base(data_base, longest, flags == 2);
  if (is_device(index) || is_device(data)) return status9(4);
  if (breaks_component_rule(index) || breaks_component_rule(data)) return status9(75);
  put_name(data_name, data);
  put_name(index_name, index);
  return 0;
}

}  // namespace

size_t component_limit() { return rt::long_filenames() ? 255 : 12; }

// Counts each run of characters between slashes by itself. A colon does not end a run, unlike in
// last_component_start, so with a limit of 12 "customer.dat" passes while "C:customer.dat" counts
// as 14 and breaks the rule.
bool breaks_component_rule(const std::string& name) {
  size_t limit = component_limit();
  size_t run = 0;
  for (char c : name) {
    if (is_separator(c)) {
      run = 0;
    } else if (++run > limit) {
      return true;
    }
  }
  return false;
}

}  // namespace qx::lib

using namespace qx::lib;

extern "C" int32_t CBL_RESNAME(const uint8_t* flags_field, const uint8_t* mode_field,
                               uint8_t* device, const char* text, char* data_name, char* index_name,
                               uint8_t* work) {
  namespace rt = qx::rt;
  uint8_t flags = *flags_field;
  uint8_t mode = *mode_field;
  *device = 10;
  std::string name = name_field(text);
  if (name.size() > kMaxResolvedName) name.erase(kMaxResolvedName);

  rt::MappedFileName m;
  int kind = rt::map_file_name(name, (flags & 0x80) != 0, mode == 1, &m);
  if (kind == rt::kMapUnresolvable) return status9(13);
  // Expansion needs a mode byte of exactly 1 and a name the mapper supplied; a name it left
  // unchanged is used as it is.
  if (mode == 1 && kind == rt::kMapName) {
    std::string expanded;
    size_t elements;
    expand_name(m.names[0], 1, &expanded, &elements);
    m.names[0] = expanded;
  }

  if (flags & 0x7F)
    return indexed_pair(static_cast<uint8_t>(flags & 0x7F), kind, name, m, data_name, index_name,
                        work);

  // Only the low four bits count from here on. A mode of 0x11 is therefore open mode 1, although
  // it did not get the expansion above.
  uint8_t open_mode = mode & 0x0F;
  std::string result;
  switch (kind) {
    case rt::kMapName:
    case rt::kMapDataDirectory:
      result = m.names[0];
      break;
    case rt::kMapUnchanged:
    case rt::kMapThreeNames:
      result = name;
      break;
    case rt::kMapStdin:
      // Standard input is accepted only with open mode 0, and standard output and error only with
      // open mode 1; another mode gives 9/182.
      if (open_mode != 0) return status9(182);
      *device = 2;
      result = name;
      break;
    case rt::kMapStdout:
    case rt::kMapStderr:
      if (open_mode != 1) return status9(182);
      *device = kind == rt::kMapStdout ? 3 : 4;
      result = name;
      break;
    default:
      return status9(4);
  }
  // One leading "$" or "-" is dropped, so "$$cust" becomes "$cust". This comes before the member,
  // length and device checks, which see the shortened name.
  if (!result.empty() && (result[0] == '$' || result[0] == '-')) result.erase(0, 1);
  // A device code still at 10 means no standard stream was chosen. The member test runs first and
  // only for open mode 0, so a library member's name is not held to the component limit.
  if (*device == 10) {
    if (open_mode == 0 && is_library_member(result)) {
      *device = 9;
    } else {
      if (breaks_component_rule(result)) return status9(188);
      if (is_device(result)) *device = 1;
    }
  }
  put_name(data_name, result);
  return 0;
}
