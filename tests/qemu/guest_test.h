#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/qemu/guest_system.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

// The fixture of the emulated-controller tests: a guest booted per test in
// a working directory of its own, and what its runs reported checked
// against what they should have printed and written. Skipped on a host
// without QEMU, a kernel or busybox-static.
class GuestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = qemu_guest::FindHost();
    if (!host_.missing.empty())
      GTEST_SKIP() << "no emulated floppy tests: missing " << host_.missing;
  }

  std::string Image(const std::string& name, const std::string& bytes) {
    testing_support::WriteFile(dir_ / name, bytes);
    return dir_ / name;
  }

  qemu_guest::Result Boot(const qemu_guest::Setup& setup) {
    qemu_guest::Result result = qemu_guest::Run(host_, setup, dir_.path());
    EXPECT_EQ(result.exit_code, 1) << "the guest did not end its case\n" << result.Describe();
    EXPECT_EQ(result.results.count("end"), 1u) << result.Describe();
    return result;
  }

  std::string Sha256(const std::string& bytes) {
    testing_support::WriteFile(dir_ / "expected.bin", bytes);
    const std::string out =
        testing_support::RunProgram("/usr/bin/env", {"sha256sum", dir_ / "expected.bin"}).out;
    return out.substr(0, 64) + "\n";
  }

  // A run of `name`: its whole standard output, nothing on standard error,
  // and its exit status.
  void ExpectRun(const qemu_guest::Result& result, const std::string& name, const std::string& out,
                 int status) {
    const auto& r = result.results;
    EXPECT_EQ(r.count(name + ".out") ? r.at(name + ".out") : "(not run)", out) << name;
    EXPECT_EQ(r.count(name + ".err") ? r.at(name + ".err") : "(not run)", "") << name;
    EXPECT_EQ(r.count(name + ".status") ? r.at(name + ".status") : "(not run)",
              std::to_string(status) + "\n")
        << name;
  }

  void ExpectFile(const qemu_guest::Result& result, const std::string& name,
                  const std::string& bytes) {
    const auto found = result.results.find(name);
    ASSERT_NE(found, result.results.end()) << name << " was not reported";
    EXPECT_EQ(found->second, Sha256(bytes))
        << name << " differs from the expected " << bytes.size() << " bytes";
  }

  void ExpectMissing(const qemu_guest::Result& result, const std::string& name) {
    const auto found = result.results.find(name);
    ASSERT_NE(found, result.results.end()) << name << " was not reported";
    EXPECT_EQ(found->second, "missing\n") << name;
  }

  std::string Reported(const qemu_guest::Result& result, const std::string& name) {
    const auto found = result.results.find(name);
    return found == result.results.end() ? "(not reported)" : found->second;
  }

  qemu_guest::Host host_;
  testing_support::TempDir dir_;
};
