#pragma once
// The one terminal request the programs make, for the Windows build: the
// width of the console (posix_names_windows.cc).
#define TIOCGWINSZ 0x5413

struct winsize {
  unsigned short ws_row;
  unsigned short ws_col;
  unsigned short ws_xpixel;
  unsigned short ws_ypixel;
};

#ifdef __cplusplus
extern "C"
#endif
    int
    ioctl(int fd, unsigned long request, ...);
