# The unit tests the Windows build leaves out: those about Linux's own
# interfaces, and those whose helpers have no Windows form yet. Printed at
# configure time; ctest runs every other test under Wine.
#
# Whole files:
set(TRAKKEL_LINUX_ONLY_TEST_FILES
  common/console_test.cc             # open_memstream
  common/file_identity_test.cc      # device nodes, loop devices, symlinks
                                     # (file_identity_windows_test.cc instead)
  common/file_io_test.cc             # RLIMIT_FSIZE, SIGXFSZ
  common/interruption_test.cc        # signals sent by kill(2), waitpid
  rescue/report/progress_picture_test.cc  # open_memstream
  drives/drive_backend_contract_test.cc   # its back ends on loop devices
)
# Cases by name (GoogleTest patterns):
set(TRAKKEL_LINUX_ONLY_TESTS
  # They check against Linux tools (hfsutils, ddrescuelog, iconv, unar,
  # macutils, file), which a Windows program can't start under Wine.
  ImageReadersTest.*
  VolumeTest.*
  SectorOwnerTest.*
  ListingTest.*
  DamageReportTest.*
  DamageReportFragTest.*
  CatalogRecoveryTest.*
  CorruptionTest.*
  ToFileTree.*
  MacRomanTest.*
  AfterRescueTest.*
  ExtractVolumeTest.*
  LoadedVolumeTest.*
  RescueRunTest.AnHfsDiskEndsTheRunWithTheFilesTheUnreadSectorsHit
  RescueRunTest.AnHfsDiskReadWholeOrWithoutItsMasterDirectoryBlocks
  RescueRunTest.ARunEndedByAFailureShowsTheReportToo
  RescueRunTest.DdrescuelogReadsOurMapOfBadSectors
  # FIFOs, symbolic links, /proc: none on Windows.
  ImageBackendTest.AFifoInPlaceOfTheDiskIsNotReady
  InfoFileTest.AnythingButARegularFileIsNoInfoFile
  FormRecordTest.OnlyARegularFileOnOneLineIsRecorded
  ConvertTest.AFailingReadIsReportedWithItsName
  ImageNameTest.TheFirstFreeNameIsTakenAndNoFileIsOverwritten
  DeviceMediumTest.EndOfMediumAndFailedOpens
  # The memory console that marks each wait for input (fopencookie).
  Transcripts/CopyStepTest.*
  Prompts/EndOfInputTest.*
  CopyStep.*
  # copy_file_range and splice.
  CopyFixture.KernelCopiesTheWholeRequestAndMovesBothPositionsOn
  CopyFixture.BufferTakesWhatAShortKernelCopyLeaves
  CopyFixture.DestinationFailuresOfTheKernelAreWriteErrors
  # A file renamed onto the image a back end holds open: Wine refuses to
  # replace an open file whatever its sharing (Windows before its POSIX
  # rename too). Their Windows forms swap it once the back end has let go:
  # ImageBackendTest.TheHeldImageMayGoAndAnotherComeWhenAskedFor,
  # BlockDeviceBackendTest.AMediumSwappedWhileAskedForIsTheRunsDisk.
  ImageBackendTest.AnotherFileAtThePathIsAChangedDisk
  ImageBackendTest.ADiskInsertedWhenAskedForIsNoChange
  BlockDeviceBackendTest.AnotherMediumAtThePathIsAChangedDiskUnlessAskedFor
  # End to end: symbolic links, RLIMIT_FSIZE, chattr +i.
  TrakkelWriteTest.AnImageFileThatIsTheDisketteIsRefused
  TrakkelWriteTest.AnImmutableDisketteIsWriteProtected
  MorfexTest.ADestinationThatIsTheSourceIsRefusedAndTheSourceKept
  MorfexTest.AFullDestinationIsReportedWithItsName
  MorfexTest.ALimitThatJustHoldsTheResultIsNoFailure
  # zelbrin end to end: RLIMIT_FSIZE, /dev/full behind a symbolic link. Its
  # FIFOs and ulimit are not built.
  FullDestinationTest.*
  # trakkel R end to end: RLIMIT_FSIZE, symbolic links, hfsutils. Its FIFO
  # at the prompt is not built.
  TrakkelReadTest.AWriteThatFallsShortIsAWriteError
  TrakkelReadTest.AnImageFileThatIsTheDisketteIsRefused
  TrakkelHfsTest.*
  # trakkel-rescue end to end: volumes made with hfsutils, ddrescue's own
  # tools. A denied read is not built.
  DdrescueTest.*
  RescueListTest.*
  # Signals at a prompt: Windows has none to send, and under Wine a
  # console's Ctrl-C or Ctrl-Break does not reach a program whose streams
  # are pipes (GenerateConsoleCtrlEvent fails; InteractiveProgram::Signal).
  RescueE2eTest.AnInterruptAtThePromptEndsTheRunAndLeavesNothingBehind
  # trakkel-files end to end: volumes hfsutils makes at test time, checked
  # with hcopy, lsar, unar and macunpack; FilesOnBuiltVolumes runs their
  # forms, names and manifests here on volumes the build made.
  FilesSample.*
  FilesDamage.*
  FilesLarge.*
  FilesMaps.*
  FilesFragments.*
  FilesNames.*
  FilesImages.*
  FilesFinderInfo.*
  FilesManifest.*
  FilesFixtures.ARealDisketteComesOutAsHcopyGivesIt
  # Wine's stat (and GetFileTime) gives a file dated before 1970 the time
  # it was made; seen from Linux, trakkel-files.exe dated it right.
  FilesOnBuiltVolumes.DatesBefore1970AreKeptOnTheFiles
  # trakkel-rescue's batch, box and --extract tables: disks made with
  # hfsutils at test time (a large file), checked with file, hfsutils,
  # macutils and unar. The small disks the others use the build makes
  # (tests/small_disks.txt); a disk swapped at a prompt is written over the
  # drive's image in place (tests/support/disk_swap.h). Those on a full
  # tmpfs are not built (RescueExtractTest.AFullFileSystemNamesTheFileInItsFolder,
  # .AWorkFileAFailureLeftIsGoneOnFromWithoutNamingIt).
  RescueBatchTest.TheDiskCopyFormIsWhatFileAndAnIndependentChecksumSay
  RescueBatchTest.TheMacBinaryFormIsReadByHfsutilsMacutilsAndTheUnarchiver
  RescueExtractTest.ARunAFailureEndedStillGivesTheFilesTheDamagedOnesListed
  RescueBatchRowTest.ADiskReadWholeSinceItsRowIsCountedAnew
  # A Ctrl-C: Wine delivers none to a program whose streams are pipes.
  # (The -n batch waits for and reads each new file at the drive's path
  # under Wine too; the case ends the wait with a Ctrl-C.)
  RescueBatchTest.AnInterruptEndsTheBatchWithTheTableSoFar
  RescueBatchTest.WithoutPromptCtrlCEndsWithFailureWhenADiskHasUnreadSectors
  RescueBatchTest.WithoutPromptTheBatchWaitsForAnotherFileAtTheDrivesPath
)
# The end-to-end tests built and run under Wine; the others drive the
# programs through fork and exec, FIFOs, loop devices or Linux tools.
# trakkel_copy_e2e_test copies onto mtools' FAT images (no mtools on
# Windows); its cases of the interpreter in COMSPEC have their Windows form
# in trakkel_comspec_windows_e2e_test. trakkel_faults_e2e_test's runner
# starts each row under timeout(1), through /bin/sh for its redirections,
# and makes loop devices, FIFOs and symbolic links.
set(TRAKKEL_WINDOWS_E2E_TESTS
  files_e2e_test
  files_names_e2e_test
  morfex_e2e_test
  rescue_batch_e2e_test
  rescue_box_e2e_test
  rescue_e2e_test
  rescue_extract_e2e_test
  trakkel_comspec_windows_e2e_test
  trakkel_read_e2e_test
  trakkel_write_e2e_test
  zelbrin_e2e_test
)
message(STATUS "Windows: end-to-end tests under Wine: ${TRAKKEL_WINDOWS_E2E_TESTS}")
message(STATUS "Windows: unit test files left out (Linux's interfaces): ${TRAKKEL_LINUX_ONLY_TEST_FILES}")
message(STATUS "Windows: unit tests left out by name: ${TRAKKEL_LINUX_ONLY_TESTS}")
