#include "drives/floppy_settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "drives/fake_floppy_control.h"

namespace drives {
namespace {

using Calls = std::vector<std::string>;

// What TrackIO does around each request with /f, and the back end before
// the transfer.
void Request(FloppyParamVector& vector, const dparms* saved, bool force) {
  if (force) vector.Set(&_diskparms);
  vector.Settle();
  if (force) vector.Set(saved);
}

TEST(FloppyParamVector, WithoutFTheDriverIsLeftAlone) {
  FakeFloppyControl control;
  {
    FloppyParamVector vector(control);
    const dparms* saved = vector.Get();
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved, &_diskparms);
    for (int i = 0; i < 161; ++i) Request(vector, saved, false);
    EXPECT_EQ(vector.Get(), saved);
    EXPECT_EQ(vector.Failure(), kStatusOk);
  }
  EXPECT_EQ(control.calls, Calls{});
}

// The table goes in once and the format the driver had detected comes back
// once, set for the disk: not around each of the 161 requests, and not by
// FDCLRPRM, either of which costs the driver a detection of the disk's
// format (a seek to cylinder 0 and a read) each time.
TEST(FloppyParamVector, WithFTheTableIsAppliedOnceAndTheDriversParametersPutBackOnce) {
  FakeFloppyControl control;
  const FloppyFormat detected = control.format;
  {
    FloppyParamVector vector(control);
    const dparms* saved = vector.Get();
    for (int i = 0; i < 161; ++i) {
      vector.Set(&_diskparms);
      EXPECT_EQ(vector.Get(), &_diskparms);
      vector.Settle();
      EXPECT_EQ(vector.Failure(), kStatusOk);
      EXPECT_EQ(control.format, FloppyFormatFrom(_diskparms)) << "request " << i;
      vector.Set(saved);
      EXPECT_EQ(vector.Get(), saved) << "between requests the vector holds the saved value";
    }
    EXPECT_EQ(control.calls, (Calls{"state", "getprm", "setprm"}));
  }
  EXPECT_EQ(control.calls, (Calls{"state", "getprm", "setprm", "poll", "setprm"}));
  EXPECT_EQ(control.format, detected);
  EXPECT_EQ(control.state.keep_data, 1) << "dropped at the next change of disk";
}

// A format found for one disk is not set for another put in since the
// state was captured (the driver's next generation of disk, or its change
// flag), nor left unset where setting it is refused: the driver detects
// the format itself.
TEST(FloppyParamVector, ADiskPutInSinceOrARefusalGivesAutodetection) {
  struct RefusingControl : FakeFloppyControl {
    int SetFormatForDisk(const FloppyFormat& set) override {
      if (!refuse) return FakeFloppyControl::SetFormatForDisk(set);
      calls.push_back("setprm");
      return EINVAL;
    }
    bool refuse = false;
  };
  enum class Event { kNextGeneration, kChangeFlag, kRefused };
  for (const Event event : {Event::kNextGeneration, Event::kChangeFlag, Event::kRefused}) {
    RefusingControl control;
    {
      FloppyParamVector vector(control);
      Request(vector, vector.Get(), true);
      if (event == Event::kNextGeneration) ++control.state.generation;
      if (event == Event::kChangeFlag) control.state.flags |= kFloppyDiskChanged;
      control.refuse = event == Event::kRefused;
      control.calls.clear();
    }
    const Calls expected =
        event == Event::kRefused ? Calls{"poll", "setprm", "clrprm"} : Calls{"poll", "clrprm"};
    EXPECT_EQ(control.calls, expected) << static_cast<int>(event);
    EXPECT_EQ(control.state.keep_data, 0) << static_cast<int>(event);
  }
}

// Where the driver had found no format yet, autodetection is put back.
TEST(FloppyParamVector, WithNoFormatDetectedYetAutodetectionComesBack) {
  FakeFloppyControl control;
  control.format_fail_with = ENODEV;
  {
    FloppyParamVector vector(control);
    Request(vector, vector.Get(), true);
  }
  EXPECT_EQ(control.calls, (Calls{"state", "getprm", "setprm", "clrprm"}));
  EXPECT_EQ(control.state.keep_data, 0);
}

TEST(FloppyParamVector, PutsBackParametersSetForTheDiskOrForTheDrive) {
  const FloppyFormat theirs{2880, 18, 2, 80, 0, 0x1c, 0, 0xdf, 0x54};
  for (const int keep_data : {1, -1}) {
    FakeFloppyControl control;
    control.state.keep_data = keep_data;
    control.format = theirs;
    {
      FloppyParamVector vector(control);
      Request(vector, vector.Get(), true);
    }
    const Calls restore = keep_data > 0 ? Calls{"poll", "setprm"} : Calls{"defprm"};
    Calls expected{"state", "getprm", "setprm"};
    expected.insert(expected.end(), restore.begin(), restore.end());
    EXPECT_EQ(control.calls, expected) << keep_data;
    EXPECT_EQ(control.format, theirs);
    EXPECT_EQ(control.state.keep_data, keep_data);
  }
}

// Before a child process uses the drive, the driver's own parameters are
// put back; the next request applies the table again.
TEST(FloppyParamVector, SettleFromOutsidePutsTheDriversParametersBack) {
  FakeFloppyControl control;
  FloppyParamVector vector(control);
  const dparms* saved = vector.Get();
  Request(vector, saved, true);
  vector.Settle();
  EXPECT_EQ(control.calls, (Calls{"state", "getprm", "setprm", "poll", "setprm"}));
  vector.Settle();
  Request(vector, saved, true);
  EXPECT_EQ(control.calls, (Calls{"state", "getprm", "setprm", "poll", "setprm", "setprm"}));
}

// A disk change drops a table set for the old disk: the next request applies
// it again, and parameters someone had set for the old disk are not put
// onto the new one.
TEST(FloppyParamVector, AfterADiskChangeTheTableIsAppliedAgain) {
  FakeFloppyControl control;
  control.state.keep_data = 1;
  {
    FloppyParamVector vector(control);
    const dparms* saved = vector.Get();
    Request(vector, saved, true);
    vector.DiskChanged();
    Request(vector, saved, true);
    Request(vector, saved, true);
  }
  EXPECT_EQ(control.calls, (Calls{"state", "getprm", "setprm", "setprm", "clrprm"}));
}

TEST(FloppyParamVector, ATableThatCannotBeAppliedFailsTheRequest) {
  FakeFloppyControl control;
  control.fail_with = ENXIO;  // no such drive
  {
    FloppyParamVector vector(control);
    const dparms* saved = vector.Get();
    vector.Set(&_diskparms);
    vector.Settle();
    EXPECT_EQ(vector.Failure(), kStatusNotReady);
    vector.Set(saved);
    EXPECT_EQ(vector.Get(), saved);
    control.fail_with = EPERM;  // a control opened for reading only
    vector.Set(&_diskparms);
    vector.Settle();
    EXPECT_EQ(vector.Failure(), kStatusControllerFailure);
    vector.Set(saved);
  }
  EXPECT_EQ(control.calls, (Calls{"state", "state"})) << "nothing was applied, nothing put back";
}

// A process ended by a signal runs no destructor: its handler puts back
// what the live back ends changed, and the objects then find nothing left
// to do.
TEST(PutBackDriverSettings, PutsBackWhatIsStillChanged) {
  FakeFloppyControl control;
  {
    FloppyParamVector vector(control);
    FloppyRetryLimits limits(control);
    vector.Set(&_diskparms);
    vector.Settle();
    limits.Use(true);
    control.calls.clear();
    PutBackDriverSettings();
    EXPECT_EQ(control.calls, (Calls{"poll", "setprm", "setmaxerrs 3"}));
    EXPECT_EQ(control.format, FakeFloppyControl().format);
    EXPECT_EQ(control.limits, (FloppyErrorLimits{3, 1, 2, 0, 2}));
    PutBackDriverSettings();
  }
  EXPECT_EQ(control.calls, (Calls{"poll", "setprm", "setmaxerrs 3"}));
  PutBackDriverSettings();  // nothing registered any more
}

TEST(FloppyRetryLimits, OneAttemptPerRequestDuringSectorReadsOnly) {
  FakeFloppyControl control;
  {
    FloppyRetryLimits limits(control);
    limits.Use(false);
    EXPECT_EQ(control.calls, Calls{});
    limits.Use(true);
    limits.Use(true);
    EXPECT_TRUE(limits.single_attempt());
    EXPECT_EQ(control.limits, (FloppyErrorLimits{0, 1, 2, 0, 2}));
    limits.Use(false);
    EXPECT_EQ(control.limits, (FloppyErrorLimits{3, 1, 2, 0, 2}));
    limits.Use(true);
  }
  EXPECT_EQ(control.calls, (Calls{"getmaxerrs", "setmaxerrs 0", "setmaxerrs 3", "getmaxerrs",
                                  "setmaxerrs 0", "setmaxerrs 3"}));
  EXPECT_EQ(control.limits, (FloppyErrorLimits{3, 1, 2, 0, 2})) << "back at the end";
}

TEST(FloppyRetryLimits, WithoutWritePermissionTheDriverKeepsItsOwnRetries) {
  FakeFloppyControl control;
  control.limits_fail_with = EPERM;
  {
    FloppyRetryLimits limits(control);
    limits.Use(true);
    EXPECT_FALSE(limits.single_attempt());
    limits.Use(true);
  }
  EXPECT_EQ(control.calls, (Calls{"getmaxerrs", "setmaxerrs 0"})) << "tried once only";
  EXPECT_EQ(control.limits, (FloppyErrorLimits{3, 1, 2, 0, 2}));
}

}  // namespace
}  // namespace drives
