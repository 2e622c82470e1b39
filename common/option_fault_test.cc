#include "common/option_fault.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Each fault as getopt_long's own message words it.
TEST(OptionFaultTest, EachFaultInGetoptsWords) {
  EXPECT_EQ(OptionFault(':', "--map", 'm'), "option '--map' requires an argument");
  EXPECT_EQ(OptionFault(':', "-m", 'm'), "option requires an argument -- 'm'");
  EXPECT_EQ(OptionFault('?', "--help=x", 'h'), "option '--help' doesn't allow an argument");
  // A BSD getopt_long's answer to the same (Windows): ':' for it too.
  EXPECT_EQ(OptionFault(':', "--help=x", 'h'), "option '--help' doesn't allow an argument");
  EXPECT_EQ(OptionFault('?', "--colour=red", 0), "unrecognized option '--colour'");
  EXPECT_EQ(OptionFault('?', "-q", 'q'), "invalid option -- 'q'");
  EXPECT_EQ(OptionFault('?', nullptr, 'q'), "invalid option -- 'q'");
}

}  // namespace
}  // namespace common
