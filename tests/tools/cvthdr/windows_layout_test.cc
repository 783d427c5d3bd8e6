// The mingw-w64 windows.h closure converted with the README's command line:
// every structure and union the converter defines, compared with the i686
// Win32 compiler's size and member offsets. The test prints the figures
// and fails when fewer records are exact than the figure below, so that a
// change that loses records shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spawn.h"
#include "tests/tools/cvthdr/pp_test_support.h"
#include "tests/support/run_program.h"
#include "tools/cvthdr/file_names.h"

namespace {

#ifndef _WIN32
using namespace qx::cvthdr;

const char kMingw[] = "/usr/share/mingw-w64/include";
const char kCompilerIncludes[] = "/usr/lib/gcc/i686-w64-mingw32/12-win32/include";

// The share of records that must be exact (size and every named member's
// offset), in tenths of a percent.
constexpr int kExactFloorPerMille = 938;

struct Probe {
  int record;          // index of the aggregate
  std::string member;  // empty for the size
  std::string expr;
};

// The compiler's values of `probes` (in `dir`); probes the compiler
// refuses are dropped from the list, with what the compiler said kept.
bool compiler_values(const qxtest::TempDir& dir, std::vector<Probe>* probes,
                     std::vector<long>* values, std::string* refused) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string c = "#include <windows.h>\n#include <stddef.h>\n";
    const int first_line = 3;
    for (size_t i = 0; i < probes->size(); ++i)
      c += "const unsigned q" + std::to_string(i) + " = " + (*probes)[i].expr + ";\n";
    qxtest::write_file(dir.file("w.c"), c);
    platform::SpawnOptions options;
    options.directory = dir.path();
    options.stdout_path = dir.file("w.out");
    options.stderr_path = dir.file("w.err");
    int code = -1;
    std::vector<std::string> argv{"i686-w64-mingw32-gcc", "-mlong-double-64", "-S", "-o", "w.s",
                                  "w.c"};
    if (platform::spawn_and_wait("i686-w64-mingw32-gcc", argv, true, &code, options) !=
        platform::kOk)
      return false;
    if (code == 0) {
      values->assign(probes->size(), -1);
      std::istringstream s(qxtest::read_file(dir.file("w.s")));
      std::string line;
      long label = -1;
      while (std::getline(s, line)) {
        if (line.size() > 3 && line[0] == '_' && line[1] == 'q' && line.back() == ':') {
          label = std::stol(line.substr(2, line.size() - 3));
        } else if (label >= 0 && line.find(".long") != std::string::npos) {
          (*values)[label] = std::stol(line.substr(line.find(".long") + 5));
          label = -1;
        } else if (label >= 0 && (line.find(".space") != std::string::npos ||
                                  line.find(".zero") != std::string::npos)) {
          (*values)[label] = 0;
          label = -1;
        }
      }
      return true;
    }
    // Drop the probes on the lines the compiler reported.
    std::string errors = qxtest::read_file(dir.file("w.err"));
    std::vector<bool> bad(probes->size(), false);
    std::istringstream e(errors);
    std::string line;
    bool any = false;
    while (std::getline(e, line)) {
      if (line.rfind("w.c:", 0) != 0 || line.find("error") == std::string::npos) continue;
      long n = std::stol(line.substr(4)) - first_line;
      if (n >= 0 && n < static_cast<long>(bad.size())) {
        if (!bad[n]) *refused += line + "\n";
        bad[n] = any = true;
      }
    }
    if (!any) {
      *refused += errors;
      return false;
    }
    std::vector<Probe> kept;
    for (size_t i = 0; i < probes->size(); ++i)
      if (!bad[i]) kept.push_back((*probes)[i]);
    probes->swap(kept);
  }
  return false;
}

class WindowsLayout : public cvttest::PreprocessorTest {};

TEST_F(WindowsLayout, RecordsEqualTheCompilers) {
  if (!std::filesystem::exists(std::string(kMingw) + "/windows.h") ||
      !std::filesystem::is_directory(kCompilerIncludes))
    GTEST_SKIP() << "the mingw-w64 headers or the compiler's are not installed";
  // The README's command line (the last -I is searched first).
  set_field(cx.names.externals, dir.file("in.ext"));
  convert("#include <windows.h>\n",
          std::string("-q -D_WIN32 -D_X86_ -D__i386__ -D__GNUC__=4 -D__MINGW32__ -D__extension__ ") +
              "-I" + kCompilerIncludes + " -I" + kMingw);
  // Each defined structure or union by a name the compiler knows: its tag,
  // else a typedef name that stands for it.
  std::map<int, std::string> type_of;
  for (size_t i = 0; i < cx.decl.aggregates.size(); ++i) {
    const Aggregate& a = cx.decl.aggregates[i];
    if (!a.defined || (a.cls != kClassStruct && a.cls != kClassUnion) || a.tag.empty()) continue;
    type_of[static_cast<int>(i)] = (a.cls == kClassUnion ? "union " : "struct ") + a.tag;
  }
  cx.decl.typedefs.for_each([&](const std::string& name, const TypedefEntry& t) {
    if ((t.type.cls == kClassStruct || t.type.cls == kClassUnion) && t.type.type_ref >= 0 &&
        t.type.dimensions == 0 && !type_of.count(t.type.type_ref))
      type_of[t.type.type_ref] = name;
  });
  std::vector<Probe> probes;
  for (const auto& [index, type] : type_of) {
    probes.push_back({index, "", "sizeof(" + type + ")"});
    for (const Member& m : cx.decl.aggregates[index].members)
      if (m.type.cls != kClassBitField && !m.c_name.empty())
        probes.push_back({index, m.c_name, "offsetof(" + type + ", " + m.c_name + ")"});
  }
  ASSERT_GT(type_of.size(), 1000u) << out.substr(0, 2000);
  std::vector<long> values;
  std::string refused;
  ASSERT_TRUE(compiler_values(dir, &probes, &values, &refused)) << refused.substr(0, 4000);
  std::map<int, bool> size_right, members_right;
  std::map<int, std::string> first_difference;
  for (size_t i = 0; i < probes.size(); ++i) {
    const Probe& p = probes[i];
    const Aggregate& a = cx.decl.aggregates[p.record];
    if (p.member.empty()) {
      size_right[p.record] = values[i] == static_cast<long>(a.size);
      if (!size_right[p.record] && !first_difference.count(p.record))
        first_difference[p.record] = "size " + std::to_string(a.size) + " instead of " +
                                     std::to_string(values[i]);
      members_right.emplace(p.record, true);
      continue;
    }
    for (const Member& m : a.members) {
      if (m.c_name != p.member) continue;
      if (values[i] != static_cast<long>(m.offset)) {
        members_right[p.record] = false;
        if (!first_difference.count(p.record))
          first_difference[p.record] = p.member + " at " + std::to_string(m.offset) +
                                       " instead of " + std::to_string(values[i]);
      }
      break;
    }
  }
  int total = 0, exact = 0, unnamed = 0, wrong = 0;
  std::string listed;
  for (const auto& [index, right] : size_right) {
    ++total;
    const Aggregate& a = cx.decl.aggregates[index];
    if (right && members_right[index] && !a.unnamed_members) {
      ++exact;
    } else if (right && members_right[index]) {
      ++unnamed;
    } else {
      ++wrong;
      if (wrong <= 40) listed += "  " + type_of[index] + ": " + first_difference[index] + "\n";
    }
  }
  std::printf("windows.h records: %d exact of %d (%d right in size with unnamed members as "
              "fillers, %d wrong, %zu names the compiler refused)\n%s",
              exact, total, unnamed, wrong, type_of.size() - size_right.size(), listed.c_str());
  std::fflush(stdout);
  RecordProperty("exact", exact);
  RecordProperty("total", total);
  EXPECT_GE(exact * 1000, total * kExactFloorPerMille) << listed;
}
#endif

}  // namespace
