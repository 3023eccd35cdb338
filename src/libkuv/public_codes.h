// The library's error codes: the system's codes, all made negative.
#pragma once

#include <new>

#include "kuv.h"
#include "sound/errors.h"

namespace vz {

inline int PublicCode(OSErr err) {
  if (err == kOperationFailed) return KUV_ERR_IO;
  return err > 0 ? -err : err;
}

// Runs the body of a C entry point: no exception may cross into C, and the
// only one the library's code can meet is running out of memory.
template <class Body>
auto Guarded(Body body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return KUV_ERR_NO_MEMORY;
  } catch (...) {
    return KUV_ERR_BUG;
  }
}

}  // namespace vz
