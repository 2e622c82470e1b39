#pragma once
// Read-only mappings of whole files, for the Windows build: a file mapping
// object's view (posix_names_windows.cc). Anonymous and fixed mappings
// fail (ENOTSUP): callers take their other way.
#include <stddef.h>
#include <sys/types.h>

#define PROT_READ 1
#define MAP_PRIVATE 2
#define MAP_FIXED 0x10
#define MAP_ANONYMOUS 0x20
#define MAP_NORESERVE 0x4000
#define MAP_FAILED ((void*)-1)

#ifdef __cplusplus
extern "C" {
#endif
void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset);
int munmap(void* address, size_t size);
#ifdef __cplusplus
}
#endif
