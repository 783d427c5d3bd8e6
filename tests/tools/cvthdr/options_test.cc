// The command line: option groups and their arguments, "/" groups, "&"
// continuation, the include list, the input list and the output names.
#include <gtest/gtest.h>

#include <cstring>

#include "library/environment_access.h"
#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/command_line.h"
#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/state.h"

namespace {

using cvttest::ConverterTest;
using namespace qx::cvthdr;

// Feeds command lines to the scanner and checks what they leave in the converter state `cx` and in
// the displayed text `out`. A test calls scan(), then reads the options, type table, conventions,
// include list or names that the scan filled in. State carries over from one scan() to the next
// within a test, and several checks depend on that. To start again for another system type,
// reset_state() comes first and use_system() after it.
class CommandLine : public ConverterTest {
 protected:
  // The text is cut at the write position; the names in it end in a space, so one input reads back
  // as "a.h ".
  std::string inputs() { return std::string(cx.inputs.text, cx.inputs.write_position); }
  std::string includes() {
    std::string s;
    // The ";" closes an entry rather than separating two, so an empty entry in the middle still
    // shows, as in "a;;b;".
    for (int i = 0; i < cx.includes.count; ++i) s += include_entry(cx, i) + ";";
    return s;
  }
};

TEST_F(CommandLine, FlagOptionsAndGroups) {
  scan("-CP -E -J -M -O -S -V -X -p -c -f -h -q -r a.h");
  const Options& o = cx.options;
  EXPECT_EQ(o.copy_comments, 1);
  EXPECT_EQ(o.listing, 1);
  EXPECT_EQ(o.comment_echo, 1);
  EXPECT_EQ(o.expand, 1);
  EXPECT_EQ(cx.types.j_byte(), 1);
  EXPECT_EQ(o.load_modifiers, 0);
  EXPECT_EQ(o.load_capitalised, 0);
  EXPECT_EQ(o.constants_file, 1);
  EXPECT_EQ(o.varargs_note, 1);
  EXPECT_EQ(o.keep_case, 0);
  EXPECT_EQ(o.f_flag, 0);
  EXPECT_EQ(o.hexadecimal, 0);
  EXPECT_EQ(o.quiet, 1);
  EXPECT_EQ(o.no_reserved, 1);
  EXPECT_EQ(o.hash_operators, 1);
  EXPECT_EQ(inputs(), "a.h ");
  EXPECT_EQ(out, "");
  EXPECT_FALSE(stopping(cx));
  // Runs on the state left by the first scan, where hash_operators was 1; after a reset this check
  // could not show that -A turns it off.
  scan("-A");
  EXPECT_EQ(cx.options.hash_operators, 0);
}

TEST_F(CommandLine, TypeTableOrderOfEAndS) {
  // -e loads a whole type table and -s changes one size in it, so order matters: here int keeps
  // the alignment 4 of the 32-bit table, while in the reverse order below -e32 wipes out the size
  // 2.
  scan("-e32 -sint=2");
  EXPECT_EQ(cx.types.size(kInt), 2);
  EXPECT_EQ(cx.types.alignment(kInt), 4);
  scan("-sint=2 -e32");
  EXPECT_EQ(cx.types.size(kInt), 4);
  scan("-e16");
  EXPECT_EQ(cx.types.size(kInt), 2);
  EXPECT_EQ(cx.types.alignment(kLong), 2);
  // Values are read in C notation: 0x2 is 2 and 010 is octal, giving 8. A size need not be a power
  // of two, as 12 shows.
  scan("-slong=8 -apointer=0x2 -adlfloat=010 -sdfloat=12 -achar=2");
  EXPECT_EQ(cx.types.size(kLong), 8);
  EXPECT_EQ(cx.types.alignment(kPointer), 2);
  EXPECT_EQ(cx.types.alignment(kLongDouble), 8);
  EXPECT_EQ(cx.types.size(kDouble), 12);
  EXPECT_EQ(cx.types.alignment(kChar), 2);
  EXPECT_EQ(out, "");
}

TEST_F(CommandLine, DefaultTypeTableFollowsTheSystem) {
  EXPECT_EQ(cx.types.size(kInt), 4);  // type 128
  use_system(16);
  EXPECT_EQ(cx.types.size(kInt), 2);
  EXPECT_EQ(cx.types.alignment(kDouble), 2);
}

TEST_F(CommandLine, ArgumentErrorsAreReportedAndTheScanGoesOn) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"-Fstd=8", "Unknown name std"},
      {"-Fstdcall", "Calling-convention option without \"=value\""},
      {"-abyte=2", "Unknown type byte in a size or alignment option"},
      {"-aint", "Alignment option without \"=value\""},
      {"-sint", "Size option without \"=value\""},
      {"-dxx", "Unknown debug option xx"},
      {"-d dd", "Unknown debug option"},  // the argument must follow directly
      {"-e17", "The -e option takes 16 or 32"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the comparison sees one message alone.
    out.clear();
    scan(std::string(c.line) + " next.h");
    EXPECT_EQ(out, std::string(c.message) + "\n") << c.line;
    EXPECT_FALSE(stopping(cx)) << c.line;
  }
  // The state is not reset between the cases, so these two checks cover the whole loop: no
  // rejected option changed the stdcall value 74 or turned the trace on.
  EXPECT_EQ(cx.conventions[kConventionStd], 74);
  EXPECT_EQ(cx.options.trace, 0);
}

TEST_F(CommandLine, ConventionValuesAreBytes) {
  scan("-Fstdcall=8 -Fpascal16=0x10 -Fsystem=300 -F cdecl16 = 1");
  EXPECT_EQ(cx.conventions[kConventionStd], 8);
  EXPECT_EQ(cx.conventions[kConventionPascal16], 16);
  // The value is kept in one byte, so 300 wraps to 44.
  EXPECT_EQ(cx.conventions[kConventionSystem], 300 % 256);
  // "-F cdecl16" without "=" directly after the name.
  EXPECT_EQ(cx.conventions[kConventionCdecl16], 32);
}

TEST_F(CommandLine, UnknownLetterShowsHelpAndStops) {
  scan("-CZ a.h");
  EXPECT_TRUE(stopping(cx));
  EXPECT_EQ(cx.return_code, kFailedRun);
  // 24 is the length of the message with its line end; the help text follows it.
  EXPECT_EQ(out.substr(0, 24), "Unknown option letter Z\n");
  EXPECT_NE(out.find("\n-A "), std::string::npos);
  EXPECT_EQ(inputs(), "");  // the scan ended at the bad letter
}

TEST_F(CommandLine, TraceAndArgumentsWithAndWithoutSpaces) {
  // Nothing after the "=" takes the variable out of the environment; 8 is the length of the
  // string.
  qX_SET_ENV("INCLUDE=", 8);
  build_include_list(cx);
  scan("-ddd -Iinc1 -I inc2 -oout.cpy -Kx");
  EXPECT_EQ(cx.options.trace, 1);
  // A directory from -I goes in front of those already listed, so the last one given comes first
  // and the default ends up last.
  EXPECT_EQ(includes(), "inc2;inc1;/usr/include;");  // INCLUDE is not set here
  EXPECT_EQ(field_text(cx.names.output), "out.cpy");
}

TEST_F(CommandLine, SlashWordsAreNamesOnTheUnixFamilyAndGroupsElsewhere) {
  scan("/C /tmp/x.h");
  EXPECT_EQ(inputs(), "/C /tmp/x.h ");
  EXPECT_EQ(cx.options.copy_comments, 0);

  reset_state(cx);
  // Must come before the scan, because the system type decides whether a word with "/" is a name
  // or an option group.
  use_system(131);
  scan("/C /tmp/x.h");
  EXPECT_EQ(cx.options.copy_comments, 1);
  // "/tmp/x.h" is now read as a group, and its first letter t is no option.
  EXPECT_NE(out.find("Unknown option letter t"), std::string::npos);
}

TEST_F(CommandLine, DashVTogglesTheBannerFromEachDefault) {
  EXPECT_EQ(cx.options.banner, 0);
  scan("-v");
  EXPECT_EQ(cx.options.banner, 1);
  reset_state(cx);
  use_system(131);
  EXPECT_EQ(cx.options.banner, 1);
  scan("-v");
  EXPECT_EQ(cx.options.banner, 0);
  // Goes on from banner 0: the two letters toggle it to 1 and back to 0. An option that merely set
  // the banner would leave 1 here.
  scan("-vv");
  EXPECT_EQ(cx.options.banner, 0);
}

TEST_F(CommandLine, AmpersandReadsAContinuationLine) {
  console_input = "-C b.h\nnot read\n";
  scan("a.h & c.h");
  EXPECT_EQ(out, "Continue the command line: ");
  // c.h is missing because the rest of the line after "&" is dropped.
  EXPECT_EQ(inputs(), "a.h b.h ");  // scanning restarts on the new line
  EXPECT_EQ(cx.options.copy_comments, 1);
  EXPECT_EQ(console_input, "not read\n");
}

TEST_F(CommandLine, FifteenIncludeDirectories) {
  // Leaves all 14 places free for the -I directories.
  cx.includes.count = 0;  // INCLUDE given as empty
  std::string line;
  for (int i = 1; i <= 15; ++i) line += " -Id" + std::to_string(i);
  scan(line);
  EXPECT_EQ(out, "More than 14 include directories; directory dropped\n");
  EXPECT_EQ(cx.includes.count, 14);
  // d15 finds the list full and is dropped. As new entries go in front, d14 is at index 0 and d1
  // at 13.
  EXPECT_EQ(include_entry(cx, 0), "d14");
  EXPECT_EQ(include_entry(cx, 13), "d1");
}

TEST_F(CommandLine, IncludeVariable) {
  struct Case {
    const char* value;  // null: not set
    unsigned char os_type;
    // A closing ";" adds no entry, but an empty one between two others is kept. With 16
    // directories the first 13 stay and the later ones replace each other in the fourteenth place,
    // which ends as 16.
    const char* entries;
  } cases[] = {
      {nullptr, 128, "/usr/include;"},
      {nullptr, 131, ""},
      {"a;b", 131, "a;b;"},
      {"a;b;", 128, "a;b;"},
      {"a;;b", 128, "a;;b;"},
      {"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16", 128, "1;2;3;4;5;6;7;8;9;10;11;12;13;16;"},
  };
  for (const Case& c : cases) {
    if (c.value) {
      std::string text = std::string("INCLUDE=") + c.value;
      ASSERT_EQ(qX_SET_ENV(text.c_str(), static_cast<uint32_t>(text.size())), 0);
    } else {
      qX_SET_ENV("INCLUDE=", 8);
    }
    reset_state(cx);
    use_system(c.os_type);
    build_include_list(cx);
    EXPECT_EQ(includes(), c.entries) << (c.value ? c.value : "(unset)");
  }
  std::string long_entry = "INCLUDE=" + std::string(60, 'x');
  qX_SET_ENV(long_entry.c_str(), static_cast<uint32_t>(long_entry.size()));
  // No reset comes before this build, so it also shows that the list is filled again from entry 0.
  // The 60 characters are cut to 50.
  build_include_list(cx);
  EXPECT_EQ(include_entry(cx, 0), std::string(50, 'x'));
  // The environment belongs to the process and outlives the fixture, so the variable is removed
  // for the tests that follow.
  qX_SET_ENV("INCLUDE=", 8);
}

TEST_F(CommandLine, TheInputListHoldsAThousandCharacters) {
  std::string name(99, 'n');  // 100 with its space
  for (int i = 0; i < 9; ++i) add_input_name(cx, name);
  // 9 * 100 + 96 makes 996 characters; "x.h" and its space then fill the list to exactly 1000.
  add_input_name(cx, std::string(95, 'm'));
  add_input_name(cx, "x.h");  // the thousandth character is its space
  EXPECT_EQ(out, "");
  add_input_name(cx, "y");
  EXPECT_EQ(out, "Too many input file names; name dropped\n");
  // Nine long names, the one of 95 and "x.h"; the dropped "y" is not counted.
  EXPECT_EQ(cx.inputs.remaining, 11);
  EXPECT_TRUE(take_input_name(cx));
  EXPECT_EQ(field_text(cx.names.input), name);
}

TEST_F(CommandLine, OutputNames) {
  add_input_name(cx, "dir/sub/Mixed.h");
  add_input_name(cx, "second.h");
  name_output_from_first_input(cx);
  // The first input gives the name: its directory goes, its case stays and the extension becomes
  // cpy. with_extension() by itself keeps the directory.
  EXPECT_EQ(field_text(cx.names.output), "Mixed.cpy");
  EXPECT_EQ(with_extension("out/y.cpy", "78"), "out/y.78");
  EXPECT_EQ(with_extension("y", "ext"), "y.ext");
  std::string d, b, e;
  split_name("a/b.c.h", &d, &b, &e);
  // The directory keeps its "/", and the extension starts after the last dot, without it.
  EXPECT_EQ(d + "|" + b + "|" + e, "a/|b.c|h");
}

}  // namespace
