// The printer stream: which printer a setting names, listings appended to a
// file, piped to a command as one job, kept in memory on the headless
// machine, and the failures of each.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <string>

#include "platform/Headless.h"
#include "platform/Printer.h"
#include "support/TempDir.h"

namespace {

using Kind = PrinterTarget::Kind;

// The mode is set with chmod after writing, so the permission bits are exactly those asked for,
// whatever the umask is.
void MakeProgram(const std::string& Path, mode_t Mode) {
  WriteFileBytes(Path, "#!/bin/sh\n");
  ::chmod(Path.c_str(), Mode);
}

// A leading | makes the rest a command and any other text is a file name. Null and empty both ask
// for the default: lp when the search path has an executable one, otherwise the file rovana.lst.
TEST(PrinterSetting, NamesAFileACommandOrTheDefault) {
  TempDir dir;
  ::mkdir(dir.Path("with").c_str(), 0755);
  ::mkdir(dir.Path("plain").c_str(), 0755);
  MakeProgram(dir.Path("with/lp"), 0755);
  MakeProgram(dir.Path("plain/lp"), 0644);  // not executable: not a printer program
  // The folder with the unusable lp comes first, so the search has to go on past it.
  const std::string with = dir.Path("plain") + ":" + dir.Path("with");
  struct Case {
    const char* Setting;
    std::string Path;
    Kind What;
    std::string Name;
  };
  const Case cases[] = {
      {"/dev/usb/lp0", with, Kind::File, "/dev/usb/lp0"},
      {"listing.txt", with, Kind::File, "listing.txt"},
      {"|lpr -P office", with, Kind::Command, "lpr -P office"},
      {"|", with, Kind::Command, ""},
      {nullptr, with, Kind::Command, "lp"},
      {"", with, Kind::Command, "lp"},
      {nullptr, dir.Path("plain"), Kind::File, "rovana.lst"},
      {nullptr, "", Kind::File, "rovana.lst"},
  };
  for (const Case& c : cases) {
    const PrinterTarget t = PrinterFromSetting(c.Setting, c.Path.c_str());
    // An unset setting is replaced by a text here because streaming a null char pointer is
    // undefined.
    EXPECT_EQ(t.What, c.What) << (c.Setting ? c.Setting : "(unset)") << " " << c.Path;
    EXPECT_EQ(t.Name, c.Name) << (c.Setting ? c.Setting : "(unset)");
  }
  // A null search path must work like an empty one.
  EXPECT_EQ(PrinterFromSetting(nullptr, nullptr).Name, "rovana.lst");
  // Where gives a command its | back, so the text has the form of a setting.
  EXPECT_EQ((PrinterTarget{Kind::Command, "lp -d x"}.Where()), "|lp -d x");
  EXPECT_EQ((PrinterTarget{Kind::File, "a.lst"}.Where()), "a.lst");
}

TEST(PrinterSetting, TheHeadlessMachinePrintsIntoMemoryUnlessAPrinterIsFixed) {
  HeadlessMachine machine;
  // Clears any printer fixed earlier, so that PrinterStart has to choose by itself.
  FixPrinter(std::nullopt);
  PrinterStart();
  EXPECT_EQ(ThePrinter().What, Kind::Memory);
  FixPrinter(PrinterTarget{Kind::File, "x.lst"});
  PrinterStart();
  EXPECT_EQ(ThePrinter().Name, "x.lst");
  // No PrinterStart follows, so ThePrinter has to make the choice. It also leaves no fixed printer
  // behind for later tests.
  FixPrinter(std::nullopt);
  EXPECT_EQ(ThePrinter().What, Kind::Memory);  // chosen again at first use
}

TEST(PrintJob, ListingsAreAppendedToTheFile) {
  TempDir dir;
  const PrinterTarget file{Kind::File, dir.Path("out.lst")};
  WriteFileBytes(file.Name, "before\f");
  // Each listing has a job of its own, so the second Open meets a file that already holds the
  // first. Opening must neither truncate the file nor alter the line ends.
  for (const char* text : {"one\r\n", "two\r\n"}) {
    PrintJob job;
    ASSERT_TRUE(job.Open(file));
    EXPECT_TRUE(job.Write(text));
    EXPECT_TRUE(job.Close());
  }
  EXPECT_EQ(ReadFileBytes(file.Name), "before\fone\r\ntwo\r\n");
}

TEST(PrintJob, TheMemoryPrinterKeepsEveryListing) {
  // The text is shared by the whole process, so it is emptied before and after the test.
  PrintedListings().clear();
  for (const char* text : {"a", "b"}) {
    PrintJob job;
    ASSERT_TRUE(job.Open(PrinterTarget{Kind::Memory, ""}));
    job.Write(text);
  }  // the job closes with its object
  EXPECT_EQ(PrintedListings(), "ab");
  PrintedListings().clear();
}

TEST(PrintJob, ACommandGetsTheWholeListingOnItsInputAndIsWaitedFor) {
  TempDir dir;
  // The echo runs only after cat has seen the end of its input, so the file "end" proves that
  // Close both closed the pipe and waited.
  const PrinterTarget command{Kind::Command, "cat > '" + dir.Path("job") + "'; echo done > '" + dir.Path("end") + "'"};
  std::string listing;
  // Comes to about 600 KB, far more than a pipe holds by default, so writing only succeeds while
  // the command is reading. The shell characters must arrive as plain text.
  for (int i = 0; i < 20000; ++i) listing += "line " + std::to_string(i) + " $(touch x) `id` ;|\r\n";
  PrintJob job;
  ASSERT_TRUE(job.Open(command));
  for (std::size_t at = 0; at < listing.size(); at += 1000) EXPECT_TRUE(job.Write(listing.substr(at, 1000)));
  EXPECT_TRUE(job.Close());
  // Complete when Close returns: the command has ended.
  EXPECT_EQ(ReadFileBytes(dir.Path("end")), "done\n");
  EXPECT_EQ(ReadFileBytes(dir.Path("job")), listing);
  EXPECT_FALSE(FileIsThere(dir.Path("x")));
}

TEST(PrintJob, FailuresAreToldWithTheirCause) {
  TempDir dir;
  WriteFileBytes(dir.Path("file"), "");
  ::mkdir(dir.Path("sub").c_str(), 0755);
  // A device that is always full, made in the temporary folder (the same
  // device as the system's full device; only root may make it).
  const std::string full = dir.Path("full");
  const bool fullMade = ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  // Opens tells when a failure shows: a bad path is known at Open, while a full device or a
  // failing command is only known by the time of Close. The file cases differ in Code by cause,
  // the command cases share 160. In Text, the command's first line on standard error is preferred
  // to its exit status.
  struct Case {
    PrinterTarget Target;
    bool Opens;
    int16_t Code;
    std::string Text;
  };
  const Case cases[] = {
      {{Kind::File, dir.Path("none/x")}, false, 3, "Printer file " + dir.Path("none/x") + ": No such file or directory"},
      {{Kind::File, dir.Path("file/x")}, false, 3, "Printer file " + dir.Path("file/x") + ": Not a directory"},
      {{Kind::File, dir.Path("sub")}, false, 5, "Printer file " + dir.Path("sub") + ": Is a directory"},
      {{Kind::File, full}, true, 101, "Printer file " + full + ": No space left on device"},
      {{Kind::Command, ""}, false, 160, "No printer command given after |"},
      {{Kind::Command, "exit 4"}, true, 160, "Printer command exit 4 failed: exit status 4"},
      {{Kind::Command, "cat >/dev/null; echo 'lp: no default destination' >&2; echo more >&2; exit 1"}, true, 160,
       "Printer command cat >/dev/null; echo 'lp: no default destination' >&2; echo more >&2; exit 1 failed: "
       "lp: no default destination"},
      {{Kind::Command, "kill -9 $$"}, true, 160, "Printer command kill -9 $$ failed: ended by signal 9"},
      // It ends well but leaves most of the listing unread.
      {{Kind::Command, "head -c 10 >/dev/null"}, true, 160,
       "Printer command head -c 10 >/dev/null did not take the whole listing"},
  };
  // Larger than a pipe's default capacity, so a command that stops reading early can't have the
  // rest of the listing waiting in the pipe.
  const std::string listing(300000, 'x');
  for (const Case& c : cases) {
    if (c.Target.Name == full && !fullMade) continue;
    PrintJob job;
    EXPECT_EQ(job.Open(c.Target), c.Opens) << c.Text;
    // The result is not checked, since it depends on how soon the command ends. After a failed
    // Open this call and Close must keep the first error.
    job.Write(listing);
    EXPECT_FALSE(job.Close()) << c.Text;
    EXPECT_EQ(job.ErrorCode(), c.Code) << c.Text;
    EXPECT_EQ(job.ErrorText(), c.Text);
    EXPECT_FALSE(job.Write("more"));
  }
}

TEST(PrintJob, ABrokenPipeDoesNotEndTheProgramAndItsHandlingIsRestored) {
  struct sigaction before {};
  ::sigaction(SIGPIPE, nullptr, &before);
  PrintJob job;
  // The shell closes its input but stays alive for a moment, so the write meets a broken pipe
  // while the command is still running.
  ASSERT_TRUE(job.Open(PrinterTarget{Kind::Command, "exec 0<&-; sleep 0.05"}));
  // The size makes this fail even if writing starts before the shell has closed its input: the
  // pipe fills, and the rest can't be delivered. Under the default handling SIGPIPE would end the
  // test program here.
  EXPECT_FALSE(job.Write(std::string(200000, 'x')));
  EXPECT_FALSE(job.Close());
  struct sigaction after {};
  ::sigaction(SIGPIPE, nullptr, &after);
  // Compared only after Close, when the job is over and the earlier handler must be back.
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
