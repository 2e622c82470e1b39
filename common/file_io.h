#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Files of the split sets and images, read and written unbuffered through
// the file descriptor so that every short transfer and every failed close is
// seen and can be reported with the file's name.
namespace common {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  // Creates the file, or empties it when it exists. False when it can't be.
  bool Create(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The open descriptor, for transfers made around Write (inside the kernel).
  int Descriptor() const { return fd_; }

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
};

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The open descriptor, for transfers made around Read (inside the kernel).
  int Descriptor() const { return fd_; }

  // The file's length in bytes, -1 when it can't be measured.
  std::int64_t Size();
  // Reads up to `size` bytes, as many as the file still holds; returns the
  // count read, which is short only at the end of the file or on a failure
  // (then Failed() is true).
  std::size_t Read(void* data, std::size_t size);
  // Reads exactly `size` bytes; false when the file ends early or fails.
  bool ReadExactly(void* data, std::size_t size);
  bool Failed() const { return error_ != 0; }
  void Close();
  // "Read error on NAME: REASON" for the last failure or early end.
  std::string ErrorText() const;

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

// True when both paths name one existing file (the same device and inode),
// whatever their spelling: links and other paths to it count.
bool SameFile(const std::string& a, const std::string& b);

// Lets a write beyond a file-size limit fail with EFBIG, to be reported like
// a full disk, instead of ending the process by a signal.
void IgnoreFileSizeSignal();

// Opens /dev/null on standard input, output or error where the program was
// started with one of them closed. Otherwise the first files the program
// opens would take those numbers: console texts would be written into an
// image or a diskette, and a wait for Return would read a source file.
// Called first thing in main.
void ReserveStandardStreams();

}  // namespace common
