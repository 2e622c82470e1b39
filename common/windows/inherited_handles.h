#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

// The handles a child started by CreateProcessW inherits, and no other of
// the program's: the attribute list of PROC_THREAD_ATTRIBUTE_HANDLE_LIST
// for STARTUPINFOEXW (inherited_handles_windows.cc). With bInheritHandles
// TRUE and no list, every inheritable handle the program holds would reach
// the child, and keep a file or a pipe open as long as the child runs.
namespace common {

class InheritedHandles {
 public:
  // Each handle must be inheritable. An absent one (NULL,
  // INVALID_HANDLE_VALUE), a second copy of one, and a console handle of
  // the kind Windows 7 hands out are left out: a list can't hold them.
  // Such a console handle reaches the child only with bInheritHandles
  // TRUE, so then the list holds at least the NUL device, opened here, and
  // still nothing else of the program's.
  explicit InheritedHandles(std::initializer_list<HANDLE> handles);
  ~InheritedHandles();
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // 0, or the Windows error that kept the list from being made.
  DWORD error() const { return error_; }
  // The handles listed, in the order given.
  const std::vector<HANDLE>& handles() const { return handles_; }
  // CreateProcessW's bInheritHandles: FALSE when there is nothing to inherit.
  BOOL inherit() const { return handles_.empty() ? FALSE : TRUE; }
  // STARTUPINFOEXW's lpAttributeList (with EXTENDED_STARTUPINFO_PRESENT);
  // nullptr when nothing is inherited or the list could not be made.
  LPPROC_THREAD_ATTRIBUTE_LIST attributes() const;

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST List() const;

  std::vector<HANDLE> handles_;
  HANDLE nul_ = nullptr;               // opened for a list of Windows 7 console handles only
  mutable std::vector<char> storage_;  // the list, opaque
  bool made_ = false;
  DWORD error_ = 0;
};

}  // namespace common
