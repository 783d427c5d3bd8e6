// The built cvthdr as a separate process: what it shows, the files it
// writes and its return codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cvttest::file_lines;
using cvttest::run_cvthdr;
using qxtest::write_file;

#ifdef _WIN32
// Being a constant, this lets the compiler check both branches of the conditions below on either
// platform; the showlogo test alone is left to the preprocessor.
const bool kUnixFamily = false;
#else
const bool kUnixFamily = true;
#endif

// Keep this an array and not a pointer: the help test uses sizeof kBanner, which counts the 28
// characters and the terminating zero, and that zero stands in for the newline printed after the
// banner.
const char kBanner[] = "Include File Converter (1.0)";

// Options that leave the banner and the file-name display off, and on.
std::vector<std::string> banner_off() {
  // "-v" flips the flag instead of setting it, so it is passed only where the banner starts on.
  // Passing it on both platforms would turn the banner on under Unix.
  return kUnixFamily ? std::vector<std::string>{} : std::vector<std::string>{"-v"};
}
std::vector<std::string> banner_on() {
  return kUnixFamily ? std::vector<std::string>{"-v"} : std::vector<std::string>{};
}
// The left operand is taken by value, so the insert extends a copy. A braced list cannot be an
// operand of +, which is why callers spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The copy file of a header with nothing to convert, 32-bit types and the
// default convention values.
std::vector<std::string> empty_copy_file() {
  // Positions matter here: the type table test picks lines by 0-based index (6 is int, 15 is void,
  // 20 is std-convention-val), and x_h_copy_file() counts on the last two lines being the
  // epilogue.
  return {
      "      $set sourceformat(free)",
      "       program-id. \"c_typedefs\" is external.",
      "       77  char                   pic s9(2)  comp-5 is typedef.",
      "       77  uns-char               pic  9(2)  comp-5 is typedef.",
      "       77  short                  pic s9(4)  comp-5 is typedef.",
      "       77  uns-short              pic  9(4)  comp-5 is typedef.",
      "       77  int                    pic s9(9)  comp-5 is typedef.",
      "       77  uns-int                pic  9(9)  comp-5 is typedef.",
      "       77  long                   pic s9(9)  comp-5 is typedef.",
      "       77  uns-long               pic  9(9)  comp-5 is typedef.",
      "       77  d-l-float                         comp-2 is typedef.",
      "       77  d-float                           comp-2 is typedef.",
      "       77  float                             comp-1 is typedef.",
      "       77  proc-pointer           procedure-pointer is typedef.",
      "       77  data-pointer                     pointer is typedef.",
      "       77  void                   pic  9(2)  comp-5 is typedef.",
      "       78  default-convention-val value   0.",
      "       78  cdecl-convention-val   value   0.",
      "       78  pascal-convention-val  value  11.",
      "       78  fast-convention-val    value   2.",
      "       78  std-convention-val     value  74.",
      "       78  sys-convention-val     value  16.",
      "       78  opt-convention-val     value   0.",
      "       78  pasc16-convention-val  value  35.",
      "       78  cdec16-convention-val  value  32.",
      "       end program \"c_typedefs\".",
      "$set sourceformat(fixed)",
  };
}

// The copy file of sub/x.h (below): the frame around what its declarations
// convert to, with the comment lines of the echo modes left out; in
// listing mode every declaration gives message 42 instead.
// With `constant` the macro's constant line comes first (it goes to the
// constants file with -S).
std::vector<std::string> x_h_copy_file(bool listing = false, bool constant = true) {
  std::vector<std::string> lines = empty_copy_file();
  // In listing mode the typedef and the function each leave an empty line and the message, because
  // without_comments() has removed the "*" echo line before them. In a normal run the function
  // closes the first program and opens a second, which the epilogue's "end program" then closes.
  std::vector<std::string> body =
      listing ? std::vector<std::string>{"", "Declaration not converted", "",
                                         "Declaration not converted"}
              : std::vector<std::string>{
                    "       01  T                 is typedef       usage int.",
                    "       end program \"c_typedefs\".",
                    "       program-id. \"c_typedefs\" is external.",
                    "       special-names.",
                    "           call-convention default-convention-val is default-conv.",
                    "      $set constant f \"f\"",
                    "       entry f default-conv",
                    "           returning         int",
                    "           .",
                    ""};
  // The #define stands before both declarations in sub/x.h, so its line goes to the front of the
  // body in either mode.
  if (constant) body.insert(body.begin(), "       78  A                 value           1.");
  // Two before the end is the gap between the prologue and the epilogue, so the body lands after
  // cdec16-convention-val and before the final "end program".
  lines.insert(lines.end() - 2, body.begin(), body.end());
  return lines;
}

std::vector<std::string> without_comments(std::vector<std::string> lines) {
  // Only a "*" in the first column marks a comment line. Empty lines stay, since the expected
  // lists contain them.
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return !l.empty() && l[0] == '*'; }),
              lines.end());
  return lines;
}

// Each test gets a new fixture and so a new directory, but the cases looped over inside one test
// share it: a later run there meets the files of the earlier ones.
class Cvthdr : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(fs::path(dir.path()) / "sub");
    // x_h_copy_file() is written out by hand from this text, and the trace test counts its single
    // macro. A change here needs the same change there.
    write_file(dir.file("sub/x.h"),
               "/* a header */\n#define A 1\ntypedef int T;\nint f(void);\n");
  }
  std::string file(const std::string& name) { return dir.file(name); }
  bool exists(const std::string& name) { return fs::exists(dir.file(name)); }
  qxtest::TempDir dir;
};

TEST_F(Cvthdr, EmptyCommandLineShowsTheHelpAndWritesNothing) {
  // An empty command line is a request for help and succeeds, while options without a file, as
  // with "-C" in the fatal message test, end with code 1.
  cvttest::Run r = run_cvthdr(dir.path(), {});
  EXPECT_EQ(r.exit_code, 0);
  std::string help = "\ncvthdr [options] file... converts C header files to one COBOL copy file.\n";
  // The banner comes first where the banner flag starts on.
  EXPECT_EQ(r.out.substr(0, help.size() + (kUnixFamily ? 0 : sizeof kBanner)),
            (kUnixFamily ? "" : std::string(kBanner) + "\n") + help);
  // "..." after the 22nd help line; the help ends before the "." line.
  std::vector<std::string> lines;
  // A final newline gives no extra empty element: the position then equals the size and the loop
  // stops. That is why lines.back() below is the last text shown.
  for (size_t at = 0, end; at < r.out.size(); at = end + 1) {
    end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    lines.push_back(r.out.substr(at, end - at));
  }
  size_t first = kUnixFamily ? 1 : 2;  // after the banner and the empty line
  // This must be an ASSERT, because the indexes below would run past the vector if the help were
  // short. It also requires at least one more line after the "...".
  ASSERT_GT(lines.size(), first + 23);
  EXPECT_EQ(lines[first + 21].substr(0, 4), "-c  ");
  EXPECT_EQ(lines[first + 22], "...");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "..."), 1);
  EXPECT_EQ(lines.back().substr(0, 4), "-v  ");
  // Nothing beside the header's directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(Cvthdr, AHeaderWithADirectoryGivesItsCopyFileHere) {
  cvttest::Run r = run_cvthdr(dir.path(), {"-CP", "sub/x.h"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(without_comments(file_lines(file("x.cpy"))), x_h_copy_file(true));
  EXPECT_FALSE(exists("sub/x.cpy"));
}

TEST_F(Cvthdr, TypeTableAndConventionOptionsInThePrologue) {
  // Options take effect in order: "-e32" after "-sint=2" puts int back to 9 digits. Sizes of 2, 3
  // and 8 bytes give 4, 6 and 18 digits, and void follows the size of char. The value 300 comes
  // out as 44, which is 300 less 256. An unknown name such as std leaves the value at 74.
  struct Case {
    std::vector<std::string> args;
    int line;  // 0-based line of the copy file
    std::string text;
  } cases[] = {
      {{"-e32", "-sint=2"}, 6, "       77  int                    pic s9(4)  comp-5 is typedef."},
      {{"-sint=2", "-e32"}, 6, "       77  int                    pic s9(9)  comp-5 is typedef."},
      {{"-e16"}, 7, "       77  uns-int                pic  9(4)  comp-5 is typedef."},
      {{"-slong=8"}, 8, "       77  long                   pic s9(18) comp-5 is typedef."},
      {{"-schar=3"}, 15, "       77  void                   pic  9(6)  comp-5 is typedef."},
      {{"-Fstdcall=8"}, 20, "       78  std-convention-val     value   8."},
      {{"-Fstd=8"}, 20, "       78  std-convention-val     value  74."},
      {{"-Fcdecl=300"}, 17, "       78  cdecl-convention-val   value  44."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("sub/x.h");
    cvttest::Run r = run_cvthdr(dir.path(), args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> lines = file_lines(file("x.cpy"));
    // A copy file that is too short ends the whole test here, not just this case, since the next
    // line indexes into it.
    ASSERT_GT(lines.size(), static_cast<size_t>(c.line)) << c.args[0];
    EXPECT_EQ(lines[c.line], c.text) << c.args[0];
  }
  // The table above shows that the unknown name changes nothing and still returns 0; this second
  // run checks that it is reported.
  cvttest::Run r = run_cvthdr(dir.path(), {"-Fstd=8", "sub/x.h"});
  EXPECT_NE(r.out.find("Unknown name std\n"), std::string::npos) << r.out;
}

TEST_F(Cvthdr, ConstantsFileOutputNameAndTrace) {
  // The directory has to exist first: the converter does not create it, as the "nodir/y.cpy" case
  // of the fatal message test shows.
  fs::create_directories(fs::path(dir.path()) / "out");
  cvttest::Run r = run_cvthdr(dir.path(), {"-S", "-o", "out/y.cpy", "-ddd", "sub/x.h"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(without_comments(file_lines(file("out/y.cpy"))), x_h_copy_file(false, false));
  // The constants file takes its directory and base name from the -o name, not from the header,
  // and with -S the constant is absent from the copy file.
  EXPECT_EQ(file_lines(file("out/y.78")),
            std::vector<std::string>{"       78  A                 value           1."});
  EXPECT_FALSE(exists("out/y.ext"));  // opened with the first external item only
  // Trace mode shows every output line and the macro count.
  EXPECT_NE(r.out.find("       78  std-convention-val     value  74.\n"), std::string::npos);
  EXPECT_NE(r.out.find("no of macros 00001\n"), std::string::npos) << r.out;
}

TEST_F(Cvthdr, FatalMessagesStopWithAFailure) {
  std::string long_name(995, 'n');
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-C"}, "No input file named on the command line\n"},
      {{"-o", "nodir/y.cpy", "sub/x.h"}, "Cannot open output file nodir/y.cpy\n"},
      {{long_name}, "Command line longer than 993 characters\n"},
      {{"-Z", "sub/x.h"}, "Unknown option letter Z\n"},
  };
  for (const Case& c : cases) {
    cvttest::Run r = run_cvthdr(dir.path(), c.args);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  // Two of the cases name a good header, so this shows that a fatal option or output error stops
  // the run before the default copy file is made.
  EXPECT_FALSE(exists("x.cpy"));
}

TEST_F(Cvthdr, BannerAndFileNameDisplayPerFamily) {
  cvttest::Run plain = run_cvthdr(dir.path(), {"sub/x.h"});
  cvttest::Run toggled = run_cvthdr(dir.path(), {"-v", "sub/x.h"});
  const std::string shown = std::string(kBanner) + "\nsub/x.h\n";
  EXPECT_EQ(kUnixFamily ? toggled.out : plain.out, shown);
  EXPECT_EQ(kUnixFamily ? plain.out : toggled.out, "");
}

#ifdef _WIN32
TEST_F(Cvthdr, TheBannerGoesThroughShowlogoWhereItIsFound) {
  struct Case {
    const char* file;  // copied into the directory the program runs in
    const char* shown;
  } cases[] = {
      {"logo_showlogo/showlogo.dll", "logo(showlogo): Include File Converter (1.0)\n"},
      {"logo_clisup/clisup.lbr", "logo(clisup): Include File Converter (1.0)\n"},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps the library copied for the previous one from being
    // found.
    qxtest::TempDir here;
    fs::path from = fs::path(qxtest::program_dir()) / c.file;
    fs::copy_file(from, fs::path(here.path()) / from.filename());
    fs::create_directories(fs::path(here.path()) / "sub");
    write_file(here.file("sub/x.h"), "int a;\n");
    cvttest::Run r = run_cvthdr(here.path(), {"sub/x.h"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The library's line takes the place of the plain banner, and the file name still follows it.
    EXPECT_EQ(r.out, std::string(c.shown) + "sub/x.h\n") << c.file;
  }
}
#endif

TEST_F(Cvthdr, SlashWords) {
  if (kUnixFamily) {
    // A word beginning with "/" is a file name.
    std::string absolute = (fs::path(dir.path()) / "sub" / "x.h").string();
    cvttest::Run r = run_cvthdr(dir.path(), {absolute});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(file_lines(file("x.cpy")), x_h_copy_file());
    // Here "/v" is looked up as a file and is missing. With -q the run ends at once with code 1
    // instead of waiting at the prompt, even though a good header follows.
    cvttest::Run missing = run_cvthdr(dir.path(), {"-q", "/v", absolute});
    EXPECT_EQ(missing.exit_code, 1);
  } else {
    // An option group: "/v" turns the banner off.
    cvttest::Run r = run_cvthdr(dir.path(), {"/v", "sub/x.h"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file_lines(file("x.cpy")), x_h_copy_file());
  }
}

TEST_F(Cvthdr, QuietRunWithAMissingFileEndsWithCodeOne) {
  // The "S" is there in case the prompt does appear: the run would then stop instead of lacking
  // input. It would also return 1, so the search for "not found" is what proves that no prompt was
  // shown.
  cvttest::Run r = run_cvthdr(dir.path(), {"-q", "nothere.h"}, "S");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
}

TEST_F(Cvthdr, AnUnfinishedDeclarationEndsWithItsFile) {
  qxtest::write_file(dir.file("one.h"), "struct U { int a;\n");
  qxtest::write_file(dir.file("two.h"), "typedef short T;\n");
  // Both headers go into one copy file named after the first. If the open structure carried over
  // into two.h, T would not come out as a typedef of its own.
  cvttest::Run r = run_cvthdr(dir.path(), {"one.h", "two.h"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> lines = cvttest::file_lines(dir.file("one.cpy"));
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("Unexpected end of declaration"));
  EXPECT_TRUE(has("       01  U                 is typedef."));
  EXPECT_TRUE(has("       01  T                 is typedef       usage short."));
}

TEST_F(Cvthdr, ARunStoppedByALimitStillEndsItsCopyFile) {
  // A header that includes itself on its last line reaches the depth limit.
  qxtest::write_file(dir.file("self.h"), "typedef int T;\n#include \"self.h\"\n");
  cvttest::Run r = run_cvthdr(dir.path(), {"self.h"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Include files nested more than"), std::string::npos) << r.out;
  std::vector<std::string> lines = cvttest::file_lines(dir.file("self.cpy"));
  // The size is unsigned, so size() - 2 would wrap round on a shorter file; the ASSERT stops the
  // test before that.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "       end program \"c_typedefs\".");
  EXPECT_EQ(lines.back(), "$set sourceformat(fixed)");
}

TEST_F(Cvthdr, NotFoundPromptKeys) {
  // A key that is taken is echoed as typed, and one that is not taken leaves no trace: "zs" shows
  // only "s". After a retry the file is still missing, so the prompt appears a second time before
  // "S" ends the run.
  struct Case {
    std::string keys;
    int exit_code;
    std::string shown;  // after the prompt
  } cases[] = {
      {"S", 1, "S\n"},
      {"zs", 1, "s\n"},   // another key is not taken
      {"IS", 1, "S\n"},   // a top-level file cannot be ignored
      {"\nr\nS", 1, "r\nInput file \"nothere\" not found. I(gnore) R(etry) S(top) E(nter name)? S\n"},
      {"", 1, "\n"},                 // no console input left
      {"Esub/x.h\n", 0, "E\nNew file name: "},  // a line read is not echoed
      {"RS", 1, "R\nInput file \"nothere\" not found. I(gnore) R(etry) S(top) E(nter name)? S\n"},
  };
  // The insert is the name as written.
  const std::string prompt =
      "Input file \"nothere\" not found. I(gnore) R(etry) S(top) E(nter name)? ";
  for (const Case& c : cases) {
    // The banner must be off, because the comparison below starts at the first character of the
    // output, where the prompt is expected.
    cvttest::Run r = run_cvthdr(dir.path(), banner_off() + std::vector<std::string>{"nothere"},
                                c.keys);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.keys;
    std::string expected = prompt + c.shown;
    // The output is named after the name on the command line.
    if (c.exit_code == 0) {
      EXPECT_EQ(file_lines(file("nothere.cpy")), x_h_copy_file());
    }
    // Only the beginning is compared, so whatever the program prints after the answer does not
    // matter here.
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.keys;
  }
}

TEST_F(Cvthdr, IncludeListSearchOrder) {
  // a.h in d3, d5 and inc: the -I directories are searched in the reverse
  // order of the command line, before INCLUDE; the 14th and 15th -I are
  // dropped (INCLUDE fills one of the fourteen entries).
  for (const char* d : {"d3", "d5", "inc"}) {
    fs::create_directories(fs::path(dir.path()) / d);
    write_file(dir.file(std::string(d) + "/a.h"), "int a;\n");
  }
  write_file(dir.file("inc/b.h"), "int b;\n");
  std::vector<std::string> args = banner_on();
  // Fifteen directories and INCLUDE make sixteen for fourteen places, hence two messages. Of d1 to
  // d13, d5 is searched before d3, so its a.h wins; b is named without its suffix and is found as
  // b.h through INCLUDE.
  for (int i = 1; i <= 15; ++i) args.push_back("-Id" + std::to_string(i));
  args.push_back("a.h");
  args.push_back("b");
  args.push_back("-q");
  cvttest::Run r = run_cvthdr(dir.path(), args, "", {"INCLUDE=inc"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::string sep = kUnixFamily ? "/" : "\\";
  const std::string dropped = "More than 14 include directories; directory dropped\n";
  std::string banner = std::string(kBanner) + "\n";
  // The whole output is compared, which also fixes the order: the dropped directories are reported
  // before the banner, although -v comes first on the command line.
  EXPECT_EQ(r.out, dropped + dropped + banner + "d5" + sep + "a.h\ninc" + sep + "b.h\n");
}

TEST_F(Cvthdr, AmpersandContinuesTheCommandLine) {
  // The line read from the console is split into words like the command line itself, so it can
  // carry both an option with its value and the input file. The prompt for it appears in spite of
  // -q.
  cvttest::Run r = run_cvthdr(dir.path(), {"-q", "&"}, "-o y.cpy sub/x.h\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Continue the command line: "), std::string::npos);
  EXPECT_EQ(file_lines(file("y.cpy")), x_h_copy_file());
}

}  // namespace
