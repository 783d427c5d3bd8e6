// Byte streams between processes, and names mapped through the
// environment of a fresh run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::program_path;
using qxtest::run_program;
using qxtest::TempDir;

// Runs bytestream_probe as a separate process and compares what it prints for the requests on its
// command line. A request is an operation with comma-separated operands, and the file operations
// answer with a four-digit status, 0000 for success. Files and environment variables are prepared
// before the start, because the mapping of names depends on them. The tests cover sharing between
// two processes, mapped names, cancelling, read-only views and a full disk.
std::string probe() { return program_path("bytestream_probe"); }

struct ShareCase {
  const char* what;
  // Access 1 reads, 2 writes and 3 does both. Deny 0 shuts out readers and writers, 1 only writers
  // and 3 nobody.
  int access, deny;              // the holding process
  int child_access, child_deny;  // the other process
  // What the other process's open gives: 0000, or 3941 when the two sets of modes clash.
  std::string child_status;
};

TEST(ByteStreamProcesses, DenyModesHoldAgainstAnotherProcess) {
  // Denial works in both directions: in the third case the holder denies nothing, yet the newcomer
  // is refused because it denies the reading and writing that the holder already does.
  const ShareCase cases[] = {
      {"deny both against a reader", 1, 0, 1, 3, "3941"},
      {"deny both against a writer", 3, 0, 2, 3, "3941"},
      {"the other denies what the holder does", 3, 3, 1, 0, "3941"},
      {"deny writing lets a reader in", 1, 1, 1, 3, "0000"},
      {"deny writing keeps a writer out", 1, 1, 2, 3, "3941"},
      {"deny nothing", 3, 3, 3, 3, "0000"},
  };
  for (const ShareCase& c : cases) {
    TempDir dir;
    std::string path = dir.file("shared.dat");
    qxtest::write_file(path, "shared");
    // The probe run here is the holder. The fifth field is the program it starts as the other
    // process while its own file is open, so the child's open status and exit code show up in the
    // holder's output.
    std::string req = "hold," + path + "," + std::to_string(c.access) + "," +
                      std::to_string(c.deny) + "," + probe() + "," +
                      std::to_string(c.child_access) + "," + std::to_string(c.child_deny);
    qxtest::RunResult r = run_program(probe(), {req});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.out, "held=0000\nopen=" + c.child_status + "\nchild=0\n") << c.what << "\n"
                                                                          << r.err;
    EXPECT_EQ(r.exit_code, 0) << c.what;
  }
}

TEST(ByteStreamProcesses, NamesGoThroughTheFileNameMapper) {
  TempDir dir;
  std::string real = dir.file("real.dat");
  qxtest::write_file(real, "mapped content");

  // QXPAIR starts with an ampersand and names a data file and an index file. QXLIST is a list of
  // directories, the first of which does not exist.
  std::vector<std::string> env = {"dd_QXMAPPED=" + real,
                                  "dd_QXPAIR=&" + dir.file("d.dat") + "&" + dir.file("i.idx"),
                                  "QXLIST=" + dir.file("none") + ";" + dir.path()};
  qxtest::RunResult r =
      run_program(probe(),
                  {"read,QXMAPPED", "exists,QXMAPPED", "resname,QXMAPPED,0,0", "resname,QXPAIR,2,0",
                   "resname,QXPAIR,0,0", "read,$QXLIST\\real.dat", "resname,$QXLIST\\new.dat,0,1"},
                  env);
  ASSERT_TRUE(r.started);
  // exists prints the size, 14 for "mapped content". QXPAIR yields both names when asked with 2,
  // but status 3904 with 0. For $QXLIST, real.dat is found in the second directory, while new.dat,
  // which exists in neither, is placed in the first.
  std::string expected =
      "read=0000,mapped content\n"
      "exists=0000,14\n"
      "resname=0000,10," +
      real +
      ",\n"
      "resname=0000,10," +
      dir.file("d.dat") + "," + dir.file("i.idx") +
      "\n"
      "resname=3904,10,,\n"
      "read=0000,mapped content\n"
      "resname=0000,10," +
      dir.file("none") + "\\new.dat,\n";
  EXPECT_EQ(r.out, expected) << r.err;

  // A name found along COBDATA is used with its data directory.
  qxtest::write_file(dir.file("in_data.dat"), "in data");
  r = run_program(probe(), {"read,in_data.dat", "resname,in_data.dat,0,0"},
                  {"COBDATA=" + dir.file("none") + ";" + dir.path()});
  ASSERT_TRUE(r.started);
  // The first line is compared whole; the resolved path is checked in parts, which leaves open how
  // directory and name are joined.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "read=0000,in data\n") << r.err;
  EXPECT_NE(r.out.find("resname=0000,10,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("in_data.dat,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir.path()), std::string::npos) << r.out;
}

TEST(ByteStreamProcesses, CancellingAProgramClosesItsVirtualFiles) {
  qxtest::RunResult r = run_program(probe(), {"cancel"});
  ASSERT_TRUE(r.started);
  // The probe prints both values itself and exits with 0, so what it does after the cancel does
  // not end the run.
  EXPECT_EQ(r.out, "before=0v,after=1\n") << r.err;
  EXPECT_EQ(r.exit_code, 0);
}

TEST(ByteStreamProcesses, WritingToAReadOnlyViewIsError200) {
  TempDir dir;
  std::string path = dir.file("viewed.dat");
  qxtest::write_file(path, "content");
  qxtest::RunResult r = run_program(probe(), {"viewwrite," + path});
  ASSERT_TRUE(r.started);
  // view=1 is printed before the run ends, so the error comes from the write and not from making
  // the view.
  EXPECT_EQ(r.out, "view=1\n");
  EXPECT_NE(r.err.find("error code: 200"), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_code, qxtest::exit_code_of(-1));
}

#ifndef _WIN32
// A write past the file-size limit fails as on a full disk; the program goes
// on and ends as usual (the OS would otherwise kill it with SIGXFSZ).
TEST(ByteStreamProcesses, AWritePastTheFileSizeLimitIsDiskFull) {
  TempDir dir;
  std::string path = dir.file("big.dat");
  // exec puts the probe in the shell's place, so it inherits the limit and its exit code comes
  // back directly. ulimit -f counts blocks of 512 or 1024 bytes depending on the shell; 64 of them
  // are at most 65536 bytes, well short of the 200000 written.
  std::string command = "ulimit -f 64; exec '" + probe() + "' write," + path + ",200000 exists," + path;
  qxtest::RunResult r = run_program("/bin/sh", {"-c", command});
  ASSERT_TRUE(r.started);
  // Only the first line is compared, because the size printed by exists depends on how much was
  // written before the limit was met.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "write=3907\n") << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Under a soft limit smaller than the run-time's own objects in memory the
  // program still starts; only its data files are held to the limit.
  command = "ulimit -S -f 1; exec '" + probe() + "' write," + path + ",20000";
  r = run_program("/bin/sh", {"-c", command});
  EXPECT_EQ(r.out, "write=3907\n") << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
}
#endif

}  // namespace
