/*
 * Passes requests for certain file formats to handler programs called by name, and keeps in the
 * module area one bit for each handler that has answered with a status starting with 0.
 * call_delegated picks the handler from the FCD's format, and offer_to_used later visits just the
 * handlers whose bit is set.
 */
#include "filehandler/module/delegation.h"

#include "filehandler/module/module_state.h"
#include "runtime/call_by_name.h"

namespace qx::fh::module {

namespace {

struct Delegate {
  const char* name;
  uint8_t used_bit;
};

// delegate_for picks entries by position, so a change of order here must be made there too.
const Delegate kDelegates[] = {{"XFH2BTR", kUsedBtrieve}, {"CSTFH", kUsedCustom},
                               {"XFH2RLIO", kUsedRlio}};

const Delegate* delegate_for(uint8_t format) {
  switch (format) {
    case kFormatBtrieveA:
    case kFormatBtrieveB: return &kDelegates[0];
    case kFormatCustom: return &kDelegates[1];
    case kFormatRlio: return &kDelegates[2];
    default: return nullptr;
  }
}

bool call_by_name(const Delegate& d, const uint8_t* op, Fcd* fcd) {
  void* params[2] = {const_cast<uint8_t*>(op), fcd};
  int error = 0;
  rt::call_program_if_found(d.name, 2, params, &error);
  if (error != 0) return false;
  if (fcd->status[0] == '0') module_area().delegated_used |= d.used_bit;
  return true;
}

}  // namespace

bool is_delegated_format(uint8_t format) { return delegate_for(format) != nullptr; }

bool call_delegated(const uint8_t* op, Fcd* fcd) {
  const Delegate* d = delegate_for(fcd->file_format);
  return d && call_by_name(*d, op, fcd);
}

// Without stop_at_success all used handlers get the request and the result is false whatever they
// answer; their answers are seen only in the FCD status.
bool offer_to_used(const uint8_t* op, Fcd* fcd, bool stop_at_success) {
  for (const Delegate& d : kDelegates) {
    if (!(module_area().delegated_used & d.used_bit)) continue;
    if (call_by_name(d, op, fcd) && stop_at_success && fcd->status[0] == '0' &&
        fcd->status[1] == '0')
      return true;
  }
  return false;
}

}  // namespace qx::fh::module
