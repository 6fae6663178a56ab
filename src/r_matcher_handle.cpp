#include "r_matcher_handle.h"

#include "cpp11/protect.hpp"

namespace vorn {

SEXP wrap_matcher(Matcher* matcher) {
  // Both R calls can fail on allocation; unwinding keeps C++ frames sound.
  return cpp11::unwind_protect([&] {
    SEXP handle = R_MakeExternalPtr(matcher, R_NilValue, R_NilValue);
    Rf_protect(handle);
    R_RegisterCFinalizerEx(handle, matcher_finalizer, TRUE);
    Rf_unprotect(1);
    return handle;
  });
}

const Matcher* get_matcher(SEXP handle) {
  // Reading the address of anything but an external pointer would read an
  // arbitrary word of that object as a pointer.
  if (TYPEOF(handle) != EXTPTRSXP) {
    cpp11::stop(
        "`matcher` must be a matcher handle (an external pointer), "
        "not an object of type '%s'",
        Rf_type2char(TYPEOF(handle)));
  }
  void* address = R_ExternalPtrAddr(handle);
  if (address == nullptr) {
    cpp11::stop(
        "matcher external pointer is NULL (not built or already freed)");
  }
  return static_cast<const Matcher*>(address);
}

void matcher_finalizer(SEXP handle) {
  void* address = R_ExternalPtrAddr(handle);
  if (address == nullptr) return;
  delete static_cast<Matcher*>(address);
  R_ClearExternalPtr(handle);
}

}  // namespace vorn
