/*
 * Turns the two-byte operation code of a call into a Request that names one internal operation and
 * its variant. The high byte picks the family: 0xFA goes to the table in standard, 0x00 to the one
 * in file_request, while 0x02 and 0x03 hold a few run-unit requests decided in place. The low byte
 * then picks the entry. The Request travels by value from its defaults, so an unknown code comes
 * back as kInvalid with just its code filled in. No state is kept between calls.
 */
#include "filehandler/module/operations.h"

namespace qx::fh::module {

namespace {

Request standard(uint8_t second, Request r) {
  using O = Operation;
  // Works on the r of this call and returns a copy of it, so a case must set its extra fields
  // before calling set, or they are lost from the result.
  auto set = [&](O o, LockForm lock = LockForm::kByLockMode) {
    r.operation = o;
    r.lock = lock;
    return r;
  };
  switch (second) {
    case 0x00: case 0x01: case 0x02: case 0x03:
      r.open_mode = second;
      return set(O::kOpen);
    case 0x04: case 0x05:
      // The no-rewind forms reuse the mode numbers: 0x05 - 4 gives open mode 1, output.
      r.open_mode = second - 4;
      r.no_rewind = true;
      return set(O::kOpen);
    case 0x08:
      r.open_mode = 0;
      r.reversed = true;
      return set(O::kOpen);
    case 0xF3: case 0xF2: case 0xFA:
      r.carriage_control = second == 0xF2;
      return set(O::kWrite);
    case 0xF4: return set(O::kRewrite);
    case 0xF5: return set(O::kReadNext);
    case 0x8D: case 0xD8: return set(O::kReadNext, LockForm::kNoLock);
    case 0xD9: return set(O::kReadNext, LockForm::kLock);
    case 0xF6: return set(O::kReadRandom);
    case 0x8E: case 0xDA: return set(O::kReadRandom, LockForm::kNoLock);
    case 0xDB: return set(O::kReadRandom, LockForm::kLock);
    case 0xF9: return set(O::kReadPrevious);
    case 0x8C: case 0xDE: return set(O::kReadPrevious, LockForm::kNoLock);
    case 0xDF: return set(O::kReadPrevious, LockForm::kLock);
    case 0xC9: return set(O::kReadDirect);
    case 0x8F: case 0xD6: return set(O::kReadDirect, LockForm::kNoLock);
    case 0xD7: return set(O::kReadDirect, LockForm::kLock);
    // Unlike the reads, the steps have no form that follows the lock mode: 0xCA asks for no lock,
    // just as 0x90 and 0xD4 do.
    case 0xCA: case 0x90: case 0xD4: return set(O::kStepNext, LockForm::kNoLock);
    case 0xD5: return set(O::kStepNext, LockForm::kLock);
    case 0xCB: case 0x91: case 0xD2: return set(O::kStepPrevious, LockForm::kNoLock);
    case 0xD3: return set(O::kStepPrevious, LockForm::kLock);
    case 0xCC: case 0x92: case 0xD0: return set(O::kStepFirst, LockForm::kNoLock);
    case 0xD1: return set(O::kStepFirst, LockForm::kLock);
    case 0xCD: case 0x93: case 0xCE: return set(O::kStepLast, LockForm::kNoLock);
    case 0xCF: return set(O::kStepLast, LockForm::kLock);
    case 0xF7: return set(O::kDelete);
    case 0xF8: return set(O::kDeleteFile);
    case 0xE8: case 0xE9: case 0xEA: case 0xEB:
      r.start_condition = second - 0xE8;
      return set(O::kStart);
    case 0xFE: case 0xFF:
      // Continues the numbering of 0xE8 to 0xEB, which end at 3: 0xFE gives 4 and 0xFF gives 5.
      r.start_condition = second - 0xFE + 4;
      return set(O::kStart);
    case 0xE1: case 0xE3: case 0xE5: case 0xEC:
    case 0xE2: case 0xE4: case 0xE6: case 0xED:
      r.advance = second == 0xE1 || second == 0xE2 ? Advance::kLines : Advance::kPage;
      // The codes come in before/after pairs, such as 0xE3 and 0xE4; the second of each pair
      // advances first.
      r.advance_after = second == 0xE2 || second == 0xE4 || second == 0xE6 || second == 0xED;
      return set(O::kWrite);
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x88:
      r.close_variant = second;
      r.no_rewind = second == 0x82;
      return set(O::kClose);
    case 0x10: return set(O::kReset);
    case 0x0E: return set(O::kUnlock);
    case 0x0F: return set(O::kReleaseRecord);
    case 0xF1: return set(O::kGetPosition);
    case 0xFB: case 0xFC: case 0xFD: return set(O::kLabel);
    case 0xDC: return set(O::kCommit);
    case 0xDD: return set(O::kRollback);
    default: return r;
  }
}

Request file_request(uint8_t second, Request r) {
  using O = Operation;
  switch (second) {
    case 0x00: r.operation = O::kRecordNumber; break;
    case 0x01: r.operation = O::kPositionAt; break;
    case 0x02: r.operation = O::kSetEnd; break;
    case 0x03: r.operation = O::kReadIndexHeader; break;
    case 0x04: r.operation = O::kGetUserArea; break;
    case 0x05: r.operation = O::kPutUserArea; break;
    case 0x06: r.operation = O::kQuery; break;
    case 0x07: r.operation = O::kOpenExclusive; r.exclusive = true; break;
    case 0x08: case 0x0A: r.operation = O::kIndexNext; break;
    case 0x09: r.operation = O::kIndexAddKey; break;
    case 0x0C: r.operation = O::kFlush; break;
    case 0x0F: r.operation = O::kReleaseRecord; break;
    // Second bytes without an entry, such as 0x0B, keep kInvalid.
    default: break;
  }
  return r;
}

}  // namespace

Request map_operation(uint16_t code) {
  Request r;
  r.code = code;
  uint8_t first = static_cast<uint8_t>(code >> 8), second = static_cast<uint8_t>(code);
  switch (first) {
    case 0xFA: return standard(second, r);
    case 0x00: return file_request(second, r);
    case 0x02:
      if (second == 0x01) r.operation = Operation::kCloseAll;
      return r;
    case 0x03:
      if (second == 0xDC) r.operation = Operation::kCommit;
      if (second == 0xDD) r.operation = Operation::kRollback;
      return r;
    default: return r;  // 0x01 and everything else: no operation
  }
}

}  // namespace qx::fh::module
