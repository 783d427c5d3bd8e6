// A program on the run-time that exercises call by name, CANCEL, CHAIN, the
// nested run unit, CALL X"91", subsystems and external data; its first
// argument picks the case, and it reports on standard output.
#include <cstdio>
#include <cstring>
#include <string>

#include "library/external_data.h"
#include "library/memory_routines.h"
#include "library/subsystem.h"
#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "runtime/activation.h"
#include "runtime/big_endian.h"
#include "runtime/call_by_name.h"
#include "runtime/cancel.h"
#include "runtime/error_procedures.h"
#include "runtime/exit_procedures.h"
#include "runtime/main_program.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"

namespace {

using qxtest::say;

using namespace qx::rt;
using qx::load_be16;
using qx::load_be32;
using qx::store_be16;

// Gives an empty string both for an index past the count and for a null parameter, so a mode can
// test an optional argument without checking first.
std::string arg(int32_t count, void** params, int i) {
  return i < count && params[i] ? static_cast<const char*>(params[i]) : "";
}

// CALL by name through a call site of its own, as compiled code does.
int32_t call(const std::string& name, int32_t count = 0, void* const* params = nullptr,
             uint32_t flags = 0, const ParameterDescriptions* descriptions = nullptr) {
  // The cache lives for one call, so no lookup is carried over from an earlier call of the same
  // name. This matters in the modes that call or chain after a cancel.
  CallSiteCache site;
  int32_t value = 0;
  int32_t status = qXfindp(name.c_str(), 0, &site, flags, count, params, descriptions, &value);
  // A failed call gives its status negated and a successful one the program's own value: status 5
  // comes back as -5.
  return status ? -status : value;
}

// Passes the result, the function number and the parameter block by address, in that order. A
// caller whose function returns more than one byte supplies its own result area; the return value
// is still its first byte.
int32_t cli(uint8_t function, uint8_t* block, uint8_t* result_area = nullptr) {
  // The preset makes an untouched result visible: a routine that stores nothing yields 238, not a
  // zero that looks like success.
  uint8_t result = 0xEE;
  uint8_t* r = result_area ? result_area : &result;
  void* params[3] = {r, &function, block};
  call("\x91", 3, params);
  return r[0];
}

// SUB: allocates memory with a release routine and installs an exit
// procedure and an error procedure of its own.
void sub_release(void*) { say("release routine ran\n"); }
void sub_exit_procedure() { say("SUB exit procedure ran\n"); }
int32_t sub_error_procedure(const char*, uintptr_t) {
  say("SUB error procedure ran\n");
  return -1;
}
void sub_cancel() { say("SUB cancel entry ran\n"); }
// Null-ended list of the two procedures that sub() installs; kSub hands it to the run-time.
const void* const kSubRoutines[] = {reinterpret_cast<const void*>(&sub_exit_procedure),
                                    reinterpret_cast<const void*>(&sub_error_procedure), nullptr};
const LinkageItem kSubItems[] = {{4, 0}};
// Function and descriptor refer to each other, so one must be declared first. Without extern, a
// const object would need its initializer here.
extern const ProgramDescriptor kSub;
int32_t sub(int32_t count, void** params) {
  ProgramActivation self(kSub, count, params);
  void* block = nullptr;
  // Nothing in sub() frees the block or keeps its address, so the line printed by sub_release
  // shows when the run-time lets it go.
  if (qx::lib::alloc_mem(&block, 64, 0, sub_release) != 0) say("allocation failed\n");
  ExitProcParams exit_params{sub_exit_procedure, 0};
  uint8_t install = 0;
  CBL_EXIT_PROC(&install, &exit_params);
  install_error_procedure(0, sub_error_procedure);
  // The modes "cancel" and "nocancel" pass no parameter, hence the null test. strcmp also reads
  // the zero after the four described bytes, so a caller must pass a terminated string.
  if (self.item(0) && std::strcmp(static_cast<const char*>(self.item(0)), "self") == 0) {
    say("cancelling myself\n");
    // The cancel comes while this activation is still on the stack, so it asks for the removal of
    // a running program.
    qXcancel("SUB", 0);
  }
  return 0;
}
const ProgramDescriptor kSub = {"SUB", &sub, 1, kSubItems, &sub_cancel, kSubRoutines, true, nullptr};

// CHAINED: the target of a CHAIN, with one item by reference and one by value.
const LinkageItem kChainedItems[] = {{8, 0}, {4, kByValue}};
extern const ProgramDescriptor kChained;
int32_t chained(int32_t count, void** params) {
  ProgramActivation self(kChained, count, params);
  // The item is eight bytes with no promise of a terminator, as the one from
  // chaining_exit_procedure shows, so the length is given explicitly.
  std::string text(static_cast<const char*>(self.item(0)), 8);
  say("chained with " + text + " and " + std::to_string(self.value(1)) + "\n");
  // The value differs from the 1 of chainer and the 0 or 3 of call_probe, so a result tells which
  // program gave it.
  return 9;
}
const ProgramDescriptor kChained = {"CHAINED", &chained, 2, kChainedItems, nullptr, nullptr, true, nullptr};
// Its linkage is known before its first entry, as a compiled program's is.
QX_PROGRAM_DESCRIPTOR(kChained);

// CHAINER: chained to itself, it chains on to CHAINED with the items it
// received.
extern const ProgramDescriptor kChainer;
int32_t chainer(int32_t count, void** params) {
  ProgramActivation self(kChainer, count, params);
  // The items are passed on as received, so the second CHAIN takes its data from what the first
  // one delivered.
  void* p[2] = {self.item(0), self.item(1)};
  const LinkageItem d[] = {{8, 0}, {4, kByValue}};
  ParameterDescriptions descriptions{2, d};
  call("CHAINED", 2, p, kCallChain, &descriptions);
  return 1;
}
const ProgramDescriptor kChainer = {"CHAINER", &chainer, 2, kChainedItems, nullptr, nullptr, true, nullptr};

// An item that the unwinding of its frame overwrites, as reused stack would.
struct ScribbledItem {
  char text[9] = "ABCDEFGH";
  // Eight of the nine bytes are overwritten and the terminator stays. A pointer followed too late
  // would show "########" in place of "ABCDEFGH".
  ~ScribbledItem() { std::memset(text, '#', 8); }
};

// NESTED: the program of a nested run unit; it ends with STOP RUN.
void nested_exit_procedure() { say("nested exit procedure ran\n"); }
extern const ProgramDescriptor kNested;
int32_t nested(int32_t count, void** params) {
  ProgramActivation self(kNested, count, params);
  say("nested program runs\n");
  _cobpostexitproc(10, nested_exit_procedure);
  // stop_run does not return, which is why the function has no return statement; raise_error in
  // the programs below works the same way.
  stop_run(1, 5);
}
const ProgramDescriptor kNested = {"NESTED", &nested, 0, nullptr, nullptr, nullptr, true, nullptr};

// NESTERR: a nested run unit that a run-time error ends.
extern const ProgramDescriptor kNestErr;
int32_t nesterr(int32_t count, void** params) {
  ProgramActivation self(kNestErr, count, params);
  raise_error(200);
}
const ProgramDescriptor kNestErr = {"NESTERR", &nesterr, 0, nullptr, nullptr, nullptr, true, nullptr};

// NESTFATAL: a nested run unit that an error raised while its first error
// is reported ends.
int32_t nestfatal_error_procedure(const char*, uintptr_t) { raise_error(202); }
extern const ProgramDescriptor kNestFatal;
int32_t nestfatal(int32_t count, void** params) {
  ProgramActivation self(kNestFatal, count, params);
  // The procedure belongs to the nested run. Were it still installed afterwards, the error 201
  // that call_probe raises in "nested_fatal" would enter it too and raise 202 again.
  install_error_procedure(0, nestfatal_error_procedure);
  raise_error(200);
}
const ProgramDescriptor kNestFatal = {"NESTFATAL", &nestfatal, 0, nullptr, nullptr, nullptr, true, nullptr};

// SUBA and SUBB: members of subsystems.
void suba_cancel() { say("SUBA cancel entry ran\n"); }
void subb_cancel() { say("SUBB cancel entry ran\n"); }
// Declared ahead because the descriptors need the addresses of the functions, whose bodies in turn
// need the descriptors.
int32_t suba(int32_t, void**);
int32_t subb(int32_t, void**);
const ProgramDescriptor kSubA = {"SUBA", &suba, 0, nullptr, &suba_cancel, nullptr, true, nullptr};
const ProgramDescriptor kSubB = {"SUBB", &subb, 0, nullptr, &subb_cancel, nullptr, true, nullptr};
// Known before their first entry: they are declared but never called.
QX_PROGRAM_DESCRIPTOR(kSubA);
QX_PROGRAM_DESCRIPTOR(kSubB);
int32_t suba(int32_t count, void** params) {
  ProgramActivation self(kSubA, count, params);
  return 0;
}
int32_t subb(int32_t count, void** params) {
  ProgramActivation self(kSubB, count, params);
  return 0;
}

// EXT1 and EXT2 refer to one external item under two spellings.
void* g_ext[2];
int32_t ext1(int32_t, void**) {
  // The spellings differ in case and in hyphen against underscore, while size and flags agree.
  // Each program stores the address it gets in its own slot for "extdata" to compare.
  CBL_REF_EXT_DATA("Work-Area", &g_ext[0], 16, 0);
  return 0;
}
int32_t ext2(int32_t, void**) {
  CBL_REF_EXT_DATA("WORK_AREA", &g_ext[1], 16, 0);
  return 0;
}

void chaining_exit_procedure() {
  say("exit procedure chains\n");
  char item[8] = {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
  void* params[1] = {item};
  // Runs when the run unit is already ending. One parameter is passed without a description,
  // although CHAINED declares two items.
  call("CHAINED", 1, params, kCallChain);
}

// The id goes both ways: it is sent in the block and replaced by what the routine leaves there, so
// a caller that needs the old value must keep a copy.
uint8_t subsystem(uint8_t function, const std::string& name, uint16_t* id) {
  uint8_t block[64] = {};
  store_be16(block, *id);
  store_be16(block + 2, static_cast<uint16_t>(name.size()));
  // Layout: id in bytes 0 and 1, name length in 2 and 3, both big-endian, then the name. "SUBA"
  // with id 0 gives 0, 0, 0, 4 and the four letters. A name may have at most 60 bytes.
  std::memcpy(block + 4, name.data(), name.size());
  int32_t result = CBL_SUBSYSTEM(&function, block);
  *id = load_be16(block);
  return static_cast<uint8_t>(result);
}

// Its line, set against that of CHAINED, shows whether the caller's frame is unwound before the
// chained program starts.
struct UnwindWitness {
  ~UnwindWitness() { say("main frame unwound\n"); }
};

void main_cancel() { say("main cancel entry ran\n"); }
const LinkageItem kMainItems[] = {{0, 0}, {0, 0}, {0, 0}};
extern const ProgramDescriptor kMain;

// Runs the one case named by the first argument. An absent or unknown mode matches no branch and
// returns 0.
int32_t call_probe(int32_t count, void** params) {
  ProgramActivation self(kMain, count, params);
  std::string mode = arg(count, params, 0);
  if (mode == "call") {
    char field[6] = "-----";
    void* p[1] = {field};
    // With kCallOnException a failed call returns here, and the value printed is then the negated
    // status. The field shows whether the called program wrote to its parameter.
    int32_t value = call(arg(count, params, 1), 1, p, kCallOnException);
    say("value " + std::to_string(value) + " field " + field + "\n");
  } else if (mode == "call_plain") {
    call(arg(count, params, 1));
    say("not reached\n");
  } else if (mode == "notimpl") {
    uint8_t block[4] = {};
    say("result " + std::to_string(cli(20, block)) + "\n");
  } else if (mode == "obsolete") {
    uint8_t id[4] = {};
    uint8_t result[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    cli(36, id, result);
    // Two bytes are read big-endian, so an untouched area prints 61166 and one with just the first
    // byte cleared prints 238.
    say("id " + std::to_string(load_be32(id)) + " result " + std::to_string(load_be16(result)) + "\n");
  } else if (mode == "cancel") {
    call("SUB");
    say("cancel gives " + std::to_string(cancel_program("SUB")) + "\n");
    // By now SUB is cancelled, so the output shows whether its error procedure outlived it.
    // "nocancel" raises the same error with SUB's procedures still installed.
    if (arg(count, params, 1) == "error") qx::rt::raise_error(200);
  } else if (mode == "nocancel") {
    call("SUB");
    if (arg(count, params, 1) == "error") qx::rt::raise_error(200);
  } else if (mode == "cancel_active") {
    void* p[1] = {const_cast<char*>("self")};
    call("SUB", 1, p);
  } else if (mode == "chain") {
    UnwindWitness witness;
    char item[9] = "ABCDEFGH";
    uint32_t value = 77;
    void* p[2] = {item, &value};
    const LinkageItem d[] = {{8, 0}, {4, kByValue}};
    ParameterDescriptions descriptions{2, d};
    // Both items are passed by address, the by-value one too; the description tells them apart. A
    // CHAIN that works does not come back, so the next line appears only on failure.
    call("CHAINED", 2, p, kCallChain, &descriptions);
    say("CHAIN returned\n");
  } else if (mode == "chain_twice") {
    char item[9] = "ABCDEFGH";
    uint32_t value = 77;
    void* p[2] = {item, &value};
    const LinkageItem d[] = {{8, 0}, {4, kByValue}};
    ParameterDescriptions descriptions{2, d};
    call("CHAINER", 2, p, kCallChain, &descriptions);
  } else if (mode == "chain_undescribed") {
    ScribbledItem item;
    uint32_t value = 77;
    void* p[3] = {item.text, &value, item.text};
    // With no description, the sizes have to come from CHAINED's own descriptor, and the third
    // parameter exceeds its two items. ABCDEFGH arrives intact only if it is copied before this
    // frame unwinds.
    call("CHAINED", 3, p, kCallChain);
  } else if (mode == "chain_in_exit") {
    _cobpostexitproc(10, chaining_exit_procedure);
  } else if (mode == "nested_error") {
    // The block holds a length byte and then the name: 7 and the seven letters of NESTERR fill all
    // eight bytes. The count must be changed along with the name.
    uint8_t block[8] = {7, 'N', 'E', 'S', 'T', 'E', 'R', 'R'};
    cli(34, block);
    say("back from the nested run\n");
    // Error 201 differs from the 200 raised in the nested run, so the two reports can be told
    // apart.
    raise_error(201);
  } else if (mode == "nested_fatal") {
    uint8_t block[10] = {9, 'N', 'E', 'S', 'T', 'F', 'A', 'T', 'A', 'L'};
    cli(34, block);
    say("back from the nested run\n");
    // Posted here in the outer run unit, so in this mode the line "nested exit procedure ran"
    // comes from the outer program and not from NESTFATAL.
    _cobpostexitproc(10, nested_exit_procedure);
    raise_error(201);
  } else if (mode == "nested") {
    uint8_t block[8] = {6, 'N', 'E', 'S', 'T', 'E', 'D'};
    int32_t result = cli(34, block);
    say("back from the nested run with result " + std::to_string(result) + "\n");
    uint8_t missing[8] = {6, 'N', 'O', 'N', 'E', 'X', 'X'};
    say("missing program gives " + std::to_string(cli(34, missing)) + "\n");
    return 3;
  } else if (mode == "subsystem") {
    uint16_t a = 0, b = 0, again = 0;
    uint8_t ra = subsystem(0, "SUBA", &a);
    uint8_t rb = subsystem(0, "SUBB", &b);
    // A second declaration of SUBA, with its own id variable so that the number it gets can be
    // compared with the first.
    uint8_t r2 = subsystem(0, "SUBA", &again);
    say("declare " + std::to_string(ra) + "/" + std::to_string(a) + " " + std::to_string(rb) + "/" +
        std::to_string(b) + " again " + std::to_string(r2) + "/" + std::to_string(again) + "\n");
    // Starts at 7, not 0, so the output shows whether a failed declaration changes the id.
    uint16_t missing = 7;
    uint8_t rm = subsystem(0, "NOPROG", &missing);
    say("missing " + std::to_string(rm) + "/" + std::to_string(missing) + "\n");
    uint16_t zero = 0;
    say("cancel 0 gives " + std::to_string(subsystem(1, "", &zero)) + "\n");
    // Function 1 goes by the id alone, so the name is empty. The fixed 1 relies on the numbers
    // that the first declarations printed.
    uint16_t one = 1;
    say("cancel 1 gives " + std::to_string(subsystem(1, "", &one)) + "\n");
    uint16_t next = 0;
    subsystem(0, "SUBA", &next);
    say("SUBA declared anew as " + std::to_string(next) + "\n");
    if (arg(count, params, 1) == "bad") subsystem(3, "", &next);
  } else if (mode == "alloc_limit") {
    // Blocks of 8000 bytes under the limit the configuration sets.
    void* blocks[3] = {};
    // The loop variable is a reference, so each address lands in the array and can be freed below.
    // Three blocks ask for 24000 bytes in total.
    for (void*& b : blocks) say("alloc " + std::to_string(CBL_ALLOC_MEM(&b, 8000, 0)) + "\n");
    CBL_FREE_MEM(blocks[0]);
    // Reuses the slot just freed; success shows that freeing gives the 8000 bytes back to the
    // limit.
    say("after a free " + std::to_string(CBL_ALLOC_MEM(&blocks[0], 8000, 0)) + "\n");
  } else if (mode == "alloc_shared") {
    void* b = nullptr;
    say("shared with flag 4 " + std::to_string(CBL_ALLOC_MEM(&b, 16, 5)) + "\n");
    int32_t rc = CBL_ALLOC_MEM(&b, 16, 1);
    say("shared " + std::to_string(rc) + "\n");
    // The block is filled only after a successful allocation, since b may still be null otherwise.
    if (rc == 0) {
      std::memset(b, 0x5A, 16);
      say("freed " + std::to_string(CBL_FREE_MEM(b)) + "\n");
    }
  } else if (mode == "extdata_flags") {
    void* b = nullptr;
    CBL_REF_EXT_DATA("ITEM", &b, 4, 8);
  } else if (mode == "extdata_zero") {
    void* b = nullptr;
    CBL_REF_EXT_DATA("NEW-ITEM", &b, 0, 0);
  } else if (mode == "extdata") {
    call("EXT1");
    call("EXT2");
    // The null test comes first because two failed references would leave both slots null and
    // compare as equal.
    say(g_ext[0] && g_ext[0] == g_ext[1] ? "same address\n" : "different addresses\n");
  }
  return 0;
}
const ProgramDescriptor kMain = {"call_probe", &call_probe, 3, kMainItems, &main_cancel, nullptr, true, nullptr};

}  // namespace

// These names are the ones that call(), the nested runs and the subsystem requests use. NOPROG and
// NONEXX are not among them, which makes them the missing programs of their cases.
QX_MAIN_PROGRAM(call_probe, QX_LINKED_PROGRAM(sub, "SUB"), QX_LINKED_PROGRAM(chained, "CHAINED"),
                QX_LINKED_PROGRAM(chainer, "CHAINER"),
                QX_LINKED_PROGRAM(nested, "NESTED"), QX_LINKED_PROGRAM(nesterr, "NESTERR"),
                QX_LINKED_PROGRAM(nestfatal, "NESTFATAL"), QX_LINKED_PROGRAM(suba, "SUBA"),
                QX_LINKED_PROGRAM(subb, "SUBB"), QX_LINKED_PROGRAM(ext1, "EXT1"),
                QX_LINKED_PROGRAM(ext2, "EXT2"))
