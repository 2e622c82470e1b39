#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/file_identity.h"

// Files of the split sets and images, read and written unbuffered through
// the file descriptor so that every short transfer and every failed close is
// seen and can be reported with the file's name.
//
// Every open is made with O_NONBLOCK, so a FIFO or a device at a name never
// keeps a program waiting in open(); what is opened is looked at (fstat)
// before anything is read or emptied. The programs flush their console
// before each open, so what they printed is on the screen whatever open()
// does (a network file system may still take its time).
namespace common {

// How opening an output went.
enum class OutputStatus {
  kOpen,      // open, and (after Create) empty
  kCantOpen,  // open() failed; the reason is kept for ErrorText
  kNotAFile,  // a FIFO, a socket, a block device: nothing to write data into
  kKept,      // one of the files the run must not write (see Clash)
};

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  // Opens `path` for writing, creating it when it doesn't exist, and
  // compares the opened file with `kept`; nothing is emptied yet, so a
  // refused file keeps every byte.
  OutputStatus Open(const std::string& path, const KeptFiles& kept);
  // Empties the open file (a character device is left as it is); false when
  // it can't be, with the reason kept.
  bool Empty();
  // Open, then Empty: the file to write from its first byte.
  OutputStatus Create(const std::string& path, const KeptFiles& kept);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The open descriptor, for transfers made around Write (inside the kernel).
  int Descriptor() const { return fd_; }
  // After kKept: the kept file the output is.
  const KeptFile& Clash() const { return clash_; }
  // After kOpen: what was opened.
  const FileIdentity& Identity() const { return identity_; }
  // After kCantOpen: "NAME: REASON".
  std::string OpenErrorText() const;

  // Writes all `size` bytes; false on a failure or a short write (a full
  // disk), with the reason kept for ErrorText.
  bool Write(const void* data, std::size_t size);
  // Keeps `error` (an errno value) as the reason a transfer made on
  // Descriptor() failed, for ErrorText, as if Write had met it.
  void RecordFailure(int error) { error_ = error; }
  // Closes the file; false when the close reports a failure.
  bool Close();
  // "Write error on NAME: REASON" for the last failure.
  std::string ErrorText() const;

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
  KeptFile clash_{Kept::kInput, "", {}};
  FileIdentity identity_;
};

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens a regular file for reading; false when it can't be opened or is
  // anything else (NotARegularFile tells which).
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The open descriptor, for transfers made around Read (inside the kernel).
  int Descriptor() const { return fd_; }
  // After a failed Open: the name stands for a FIFO, a device, a socket or
  // a directory, which holds no file to read.
  bool NotARegularFile() const;
  // After Open: what was opened.
  const FileIdentity& Identity() const { return identity_; }
  // After a failed Open: "NAME: REASON".
  std::string OpenErrorText() const;

  // The file's length in bytes, -1 when it can't be measured.
  std::int64_t Size();
  // Reads up to `size` bytes, as many as the file still holds; returns the
  // count read, which is short only at the end of the file or on a failure
  // (then Failed() is true).
  std::size_t Read(void* data, std::size_t size);
  // Reads exactly `size` bytes; false when the file ends early or fails.
  bool ReadExactly(void* data, std::size_t size);
  bool Failed() const { return error_ != 0; }
  // The errno of the last failure; 0 when there was none, or the file
  // ended early.
  int ErrorNumber() const { return error_ > 0 ? error_ : 0; }
  // A failure met around Read, for ErrorText, as if Read had met it.
  void RecordFailure(int error) { error_ = error; }
  void Close();
  // "Read error on NAME: REASON" for the last failure or early end.
  std::string ErrorText() const;

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
  FileIdentity identity_;
};

// Lets a write beyond a file-size limit fail with EFBIG, to be reported like
// a full disk, instead of ending the process by a signal.
void IgnoreFileSizeSignal();

// Opens /dev/null on standard input, output or error where the program was
// started with one of them closed. Otherwise the first files the program
// opens would take those numbers: console texts would be written into an
// image or a diskette, and a wait for Return would read a source file.
// Called first thing in main. Returns which of them was closed: a closed
// standard output took nothing, so the first text meant for it is a
// failed write (Console::OutputWasClosed).
struct ReservedStreams {
  bool output_closed = false;
};
ReservedStreams ReserveStandardStreams();

}  // namespace common
