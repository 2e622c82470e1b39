#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace rescue {

// Where the reading puts what it reads: `size` bytes at `pos` of the raw
// image. False when that fails.
class ImageWriter {
 public:
  virtual ~ImageWriter() = default;
  virtual bool WriteAt(std::int64_t pos, const std::uint8_t* bytes, std::size_t size) = 0;
};

// IMAGE, open for reading and writing; never truncated. Every failure keeps
// its reason for ErrorText.
class ImageFile : public ImageWriter {
 public:
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile() override;

  // Opens the existing file; false when that fails.
  bool Open(const std::string& path);
  // Makes a new, empty file, failing when one exists (O_EXCL).
  bool Create(const std::string& path);
  // Removes the file again, after a Create whose run could not begin.
  void RemoveCreated();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // The file's length; -1 when it can't be measured.
  std::int64_t Size();
  // Makes the file `size` bytes long; what it gains reads as zeros.
  bool Extend(std::int64_t size);
  bool WriteAt(std::int64_t pos, const std::uint8_t* bytes, std::size_t size) override;
  // Reads exactly `size` bytes at `pos`; false when the file fails or ends.
  bool ReadAt(std::int64_t pos, std::uint8_t* bytes, std::size_t size);
  // Puts every byte written so far on the medium (fdatasync).
  bool Sync();
  // The reason of the last failure ("No space left on device").
  std::string Reason() const;
  // "write error on NAME: REASON" for the last failure.
  std::string ErrorText() const;

 private:
  void Close();

  int fd_ = -1;
  int error_ = 0;
  bool created_ = false;
  std::string path_;
};

}  // namespace rescue
