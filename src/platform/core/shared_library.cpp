/*
 * Opens the first loadable name of a list with dlopen and looks up symbols in it with dlsym.
 */
#include "platform/core/shared_library.h"

#include <dlfcn.h>

namespace ludora {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
      error_.clear();
      return;
    }
    // Each failed name's loader text is appended, joined by "; "; a later success clears them.
    const char* why = ::dlerror();
    if (!error_.empty()) error_ += "; ";
    error_ += why ? why : name;
  }
}

void* SharedLibrary::Address(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace ludora
