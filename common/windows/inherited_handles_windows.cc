/*
 * Builds the attribute list that limits what a child process inherits. The constructor filters the
 * given handles into handles_, then sizes, initializes and fills the list in storage_;
 * attributes() hands it out only when all of that succeeded, and the destructor takes it down. The
 * filled list points into handles_, so neither that vector nor storage_ may change while the list
 * is in use.
 */
#include <algorithm>
#include <cstdint>

#include "common/windows/inherited_handles.h"

namespace common {
namespace {

// Windows 7's console handles are no kernel objects: their two low bits
// are set and they name a character device. A handle list refuses them.
bool OldConsoleHandle(HANDLE handle) {
  return (reinterpret_cast<std::uintptr_t>(handle) & 3) == 3 &&
         ::GetFileType(handle) == FILE_TYPE_CHAR;
}

}  // namespace

InheritedHandles::InheritedHandles(std::initializer_list<HANDLE> handles) {
  bool console = false;
  for (HANDLE handle : handles) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
    if (OldConsoleHandle(handle)) {
      console = true;
      continue;
    }
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end())
      handles_.push_back(handle);
  }
  if (handles_.empty() && console) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    nul_ = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                         OPEN_EXISTING, 0, nullptr);
    if (nul_ == INVALID_HANDLE_VALUE) {
      // Back to nullptr, as the destructor closes whatever is not null.
      nul_ = nullptr;
      error_ = ::GetLastError();
      return;
    }
    handles_.push_back(nul_);
  }
  if (handles_.empty()) return;
  // The first call only reports how many bytes a list of one attribute needs; its failure is
  // expected and not looked at.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  storage_.resize(size);
  const LPPROC_THREAD_ATTRIBUTE_LIST list = List();
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    error_ = ::GetLastError();
    return;
  }
  // Set before the update, so that the destructor deletes the initialized list even if the update
  // fails.
  made_ = true;
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr))
    error_ = ::GetLastError();
}

InheritedHandles::~InheritedHandles() {
  if (made_) ::DeleteProcThreadAttributeList(List());
  if (nul_) ::CloseHandle(nul_);
}

LPPROC_THREAD_ATTRIBUTE_LIST InheritedHandles::attributes() const {
  return made_ && error_ == 0 ? List() : nullptr;
}

LPPROC_THREAD_ATTRIBUTE_LIST InheritedHandles::List() const {
  return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
}

}  // namespace common
