#include "support/run_end.h"

#include <cerrno>
#include <utility>

namespace demotools {

void FailRun(int code, std::string location) { throw RuntimeError{code, std::move(location)}; }

int RuntimeErrorCodeForErrno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    default:
      return fallback;
  }
}

std::string RuntimeErrorText(const RuntimeError& error) {
  return "Runtime error " + std::to_string(error.code) + " at " + error.location + ".";
}

}  // namespace demotools
