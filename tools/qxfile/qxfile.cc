/*
 * Holds the entry point that picks a command by its first word, with the usage text and two small
 * helpers that the commands share. run() hands the remaining words and the same Io to the command
 * and returns its exit code unchanged. Messages go out through io.err and results through io.out,
 * so nothing here touches a stream directly.
 */
#include "tools/qxfile/qxfile.h"

#include "tools/qxfile/commands.h"

namespace qx::qxfile {

// This text repeats rules that the commands carry out themselves, such as option names, exit codes
// and the form of SPEC, so a change to any of them must be made here as well.
std::string usage_text() {
  return "usage: qxfile COMMAND FILE [options]\n"
         "\n"
         "  info FILE       organisation, format, record lengths, keys, record count,\n"
         "                  tree depth per key, file sizes, whether it was closed cleanly\n"
         "  verify FILE     checks an indexed file (index nodes, key order, every record\n"
         "                  reachable by every key, free lists, data slots, node 0);\n"
         "                  each problem is listed with its position\n"
         "  rebuild FILE [--check] [--keys SPEC]\n"
         "                  writes a new data and index file beside the old ones from the\n"
         "                  records of the data file and replaces the old ones only when\n"
         "                  the new index verifies clean; --check only says whether a\n"
         "                  rebuild is needed; --keys when the index cannot give them\n"
         "  dump FILE [--key N] [--hex]\n"
         "                  the records on standard output, one a line, in the order of\n"
         "                  key N (default the prime key); hexadecimal when a record is\n"
         "                  not text (or with --hex)\n"
         "  load FILE [--org indexed|relative|sequential] [--keys SPEC] [--length MAX]\n"
         "            [--min MIN] [--variable] [--format N] [--hex] [--from INPUT] [--replace]\n"
         "                  creates FILE from records one a line (standard input, or INPUT)\n"
         "\n"
         "  SPEC: keys separated by ',', each OFFSET:LENGTH, parts joined by '+', a\n"
         "        trailing 'd' allows duplicates; the first key is the prime key.\n"
         "        Example: --keys 0:6,6:3d\n"
         "\n"
         "Exit codes: 0 done (verify: clean), 1 damaged or failed (rebuild --check:\n"
         "a rebuild is needed), 2 usage error or a file that cannot be read.\n";
}

int run(const std::vector<std::string>& args, Io& io) {
  if (args.empty()) {
    // Help that was not asked for is an error and goes to standard error with code 2; help on
    // request is a result and goes to standard output with code 0.
    io.err(usage_text());
    return kExitUsage;
  }
  const std::string& c = args[0];
  if (c == "--help" || c == "-h" || c == "help") {
    io.out(usage_text());
    return kExitOk;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (c == "info") return info_command(rest, io);
  if (c == "verify") return verify_command(rest, io);
  if (c == "dump") return dump_command(rest, io);
  if (c == "load") return load_command(rest, io);
  if (c == "rebuild") return rebuild_command(rest, io);
  say(io, "unknown command '" + c + "' (qxfile --help lists the commands)");
  return kExitUsage;
}

void say(Io& io, const std::string& text) { io.err("qxfile: " + text + "\n"); }

// Takes plain decimal digits only, so a sign, a space or an empty text is refused, and `value` is
// left alone on failure. "128" builds up as 1, 12, 128.
bool parse_number(const std::string& text, uint32_t* value) {
  // Nine digits reach at most 999,999,999, which fits in 32 bits, so the loop needs no overflow
  // check.
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<uint32_t>(ch - '0');
  }
  *value = v;
  return true;
}

}  // namespace qx::qxfile
