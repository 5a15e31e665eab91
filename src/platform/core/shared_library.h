// A system library opened when first needed instead of linked with the player. Libraries that
// only some publications use (HTTP transfers, MIDI tunes) bring dozens of others with them; linked,
// every one of them would be loaded and relocated at each start, before the first page shows.
#pragma once

#include <initializer_list>
#include <string>

namespace ludora {

class SharedLibrary {
 public:
  // Opens the first of the given sonames that loads (its symbols stay private to it). It stays
  // loaded until the process ends: libraries that start threads of their own are never unloaded
  // under them.
  explicit SharedLibrary(std::initializer_list<const char*> names);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // Why it did not load (the loader's text), or empty.
  const std::string& error() const { return error_; }

  // The address of a function of the library, typed as the library's header declares it; null
  // when the library is not loaded or lacks it.
  template <class F>
  F* Function(const char* name) const {
    return reinterpret_cast<F*>(Address(name));
  }
  // Fills slot with the function of that name; false when it is missing.
  template <class F>
  bool Bind(F*& slot, const char* name) const {
    slot = Function<F>(name);
    return slot != nullptr;
  }

 private:
  void* Address(const char* name) const;

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace ludora
