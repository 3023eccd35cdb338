// The library's messages and version.
#include <cstdint>

#include "kuv.h"
#include "sound/errors.h"

#ifndef KUV_LIBRARY_VERSION
#error "the build names the library's version"
#endif

namespace {

// Codes the system itself never shows the user, so it has no words for.
struct LibraryMessage {
  int code;
  const char* message;
};
constexpr LibraryMessage kLibraryMessages[] = {
    {KUV_OK, "No error"},
    {KUV_ERR_ARGUMENT, "Invalid argument"},
    {KUV_ERR_CREATE, "Cannot create the output"},
    {KUV_ERR_SEEK, "Cannot seek there"},
    {KUV_ERR_WRITE, "A block could not be written"},
};

}  // namespace

extern "C" const char* kuv_strerror(int error) {
  for (const LibraryMessage& m : kLibraryMessages) {
    if (m.code == error) return m.message;
  }
  // The system's own codes are positive inside it; the small negative
  // ones are file and memory conditions, the same on both sides.
  const std::int64_t own = error <= -vz::kProgramBug ? -std::int64_t{error} : error;
  if (own < INT16_MIN || own > INT16_MAX) return "Unknown error";
  const auto code = static_cast<vz::OSErr>(own);
  return vz::HasMessage(code) ? vz::ErrorMessage(code) : "Unknown error";
}

extern "C" const char* kuv_version(void) {
  return KUV_LIBRARY_VERSION;
}
