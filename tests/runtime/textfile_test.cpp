// Text files on the sim disk: error numbers, line reading, raw reading, buffered output.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    TakeIoError();  // the pending number outlives a test
  }
  void TearDown() override { TakeIoError(); }
};

// The length goes along with the characters, so a name longer than a TextFile keeps can be passed
// whole and is cut there.
void Bind(TextFile& f, const std::string& name) { BindTextFile(f, name.c_str(), name.size()); }

// The characters come back with a count and no closing zero. The buffer holds 300, so max must not
// be larger; the tests go up to 255.
std::string ReadLine(TextFile& f, unsigned max) {
  char chars[300];
  unsigned n = ReadLineChars(f, chars, max);
  return std::string(chars, n);
}

// Reads pieces of at most 50 until one comes back empty, so a longer text also checks that
// consecutive raw reads join without a gap.
std::string ReadAllRaw(TextFile& f) {
  std::string all;
  char chunk[50];
  while (unsigned n = ReadRawChars(f, chunk, sizeof chunk)) all.append(chunk, n);
  return all;
}

// Takes the whole path of an output file: bind, create, write, close. The content is looked up
// only after the close, because until then the disk still shows the old file.
std::string WriteAndClose(const std::string& path, const std::string& bytes) {
  TextFile f;
  Bind(f, path);
  CreateTextForWriting(f);
  WriteFileChars(f, bytes.data(), bytes.size());
  CloseTextFile(f);
  EXPECT_EQ(TakeIoError(), 0);
  return sim::FileContent(path);
}

// ---- Error numbers ------------------------------------------------------------

struct ErrorCase {
  const char* name;
  // Runs on a fresh disk that holds only \A.DAT, so whatever else a case needs, failures included,
  // it must set up itself.
  std::function<void()> scenario;
  uint16_t expected;
};

// Calls on a file in the wrong state give 102 to 105, plain DOS errors keep their own number, and
// device errors become 150 plus the device code.
TEST_F(TextFileTest, EachFailureLeavesItsNumber) {
  const std::vector<ErrorCase> cases = {
      {"close never opened", [] { TextFile f; Bind(f, "\\A.DAT"); CloseTextFile(f); }, 103},
      {"close twice",
       [] {
         TextFile f;
         Bind(f, "\\A.DAT");
         OpenTextForReading(f);
         CloseTextFile(f);
         // The first close succeeds and leaves the file closed, so the second fails like a close
         // of a file that was never opened.
         CloseTextFile(f);
       },
       103},
      {"open never bound", [] { TextFile f; OpenTextForReading(f); }, 102},
      {"create never bound", [] { TextFile f; CreateTextForWriting(f); }, 102},
      {"read while closed", [] { TextFile f; Bind(f, "\\A.DAT"); ReadLine(f, 10); }, 104},
      {"skip while closed", [] { TextFile f; Bind(f, "\\A.DAT"); SkipToNextLine(f); }, 104},
      {"read after create",
       [] {
         TextFile f;
         Bind(f, "\\A.DAT");
         CreateTextForWriting(f);
         // The file is open, but for writing. That gives the same 104 as a closed file: what
         // counts is being open for reading.
         ReadLine(f, 10);
       },
       104},
      {"raw read after create",
       [] {
         TextFile f;
         Bind(f, "\\A.DAT");
         CreateTextForWriting(f);
         char c;
         ReadRawChars(f, &c, 1);
       },
       104},
      {"write after open",
       [] {
         TextFile f;
         Bind(f, "\\A.DAT");
         OpenTextForReading(f);
         WriteFileChars(f, "x", 1);
       },
       105},
      {"line end while closed", [] { TextFile f; Bind(f, "\\A.DAT"); WriteFileLineEnd(f); }, 105},
      {"no such file", [] { TextFile f; Bind(f, "\\NONE.DAT"); OpenTextForReading(f); }, 2},
      {"no such folder", [] { TextFile f; Bind(f, "\\NO\\A.DAT"); OpenTextForReading(f); }, 3},
      {"open refused by DOS",
       [] {
         // No device code is given here, so the DOS number 4 is reported unchanged.
         sim::FailOpen("\\A.DAT", 4);
         TextFile f;
         Bind(f, "\\A.DAT");
         OpenTextForReading(f);
       },
       4},
      {"open hits a device error",
       [] {
         // With a device code the DOS number 21 is not reported; the result is 150 + 2 = 152.
         sim::FailOpen("\\A.DAT", 21, 2);
         TextFile f;
         Bind(f, "\\A.DAT");
         OpenTextForReading(f);
       },
       152},
      {"create on a read-only file",
       [] {
         sim::AddFile("\\RO.DAT", "keep", 0x21);
         TextFile f;
         Bind(f, "\\RO.DAT");
         CreateTextForWriting(f);
       },
       5},
      {"create on a write-protected disk",
       [] {
         // Device code 0 is a real code and gives 150 + 0 = 150, so a zero must not be taken for
         // "no device error".
         sim::FailCreate("\\A.DAT", 19, 0);
         TextFile f;
         Bind(f, "\\A.DAT");
         CreateTextForWriting(f);
       },
       150},
      {"read refused",
       [] {
         // Device code 31 gives 150 + 31 = 181. The failure is set before the open but hits
         // reading, so opening the file itself goes through.
         sim::FailRead("\\A.DAT", 30, 31);
         TextFile f;
         Bind(f, "\\A.DAT");
         OpenTextForReading(f);
         ReadLine(f, 10);
       },
       181},
      {"disk full while writing",
       [] {
         sim::ShortWriteAfter("\\A.DAT", 10);
         TextFile f;
         Bind(f, "\\A.DAT");
         CreateTextForWriting(f);
         // Exactly one full buffer forces a disk write without a close. Only 10 bytes of it fit,
         // and the short count becomes 101.
         std::string bytes(TextBufferSize, 'x');
         WriteFileChars(f, bytes.data(), bytes.size());
       },
       101},
      {"close refused",
       [] {
         sim::FailClose("\\A.DAT", 5);
         TextFile f;
         Bind(f, "\\A.DAT");
         CreateTextForWriting(f);
         WriteFileChars(f, "new", 3);
         CloseTextFile(f);
       },
       5},
  };
  for (const auto& c : cases) {
    // The order matters: Reset drops the last case's files and failures, and \A.DAT has to be
    // there before the scenario opens it.
    sim::Reset();
    TakeIoError();
    sim::AddFile("\\A.DAT", "line one\r\nline two\r\n");
    c.scenario();
    EXPECT_EQ(TakeIoError(), c.expected) << c.name;
    EXPECT_EQ(TakeIoError(), 0) << c.name << ": taking the number clears it";
  }
}

TEST_F(TextFileTest, ADeviceErrorLeftByAnotherCallIsNotThisFailure) {
  // A directory call outside the text files (as the picker makes them) failed through
  // the critical-error handler, and nobody took its device code.
  struct Case {
    const char* name;
    std::function<void()> scenario;
    uint16_t expected;
  };
  const std::vector<Case> cases = {
      {"no such file", [] { TextFile f; Bind(f, "\\NONE.DAT"); OpenTextForReading(f); }, 2},
      {"read refused",
       [] {
         // No device code is given, so the read must report the plain 30 and not 152 from the code
         // left over by \OTHER.DAT.
         sim::FailRead("\\A.DAT", 30);
         TextFile f;
         Bind(f, "\\A.DAT");
         OpenTextForReading(f);
         ReadLine(f, 10);
       },
       30},
      {"read-only file",
       [] {
         sim::AddFile("\\RO.DAT", "keep", 0x21);
         TextFile f;
         Bind(f, "\\RO.DAT");
         CreateTextForWriting(f);
       },
       5},
      {"its own device error still counts",
       [] {
         // The new device code 9 must win over the 2 left lying: 150 + 9 = 159, not 152.
         sim::FailOpen("\\A.DAT", 21, 9);
         TextFile f;
         Bind(f, "\\A.DAT");
         OpenTextForReading(f);
       },
       159},
  };
  for (const auto& c : cases) {
    sim::Reset();
    TakeIoError();
    sim::AddFile("\\A.DAT", "line one\r\n");
    sim::FailOpen("\\OTHER.DAT", 21, 2);
    uint16_t handle = 0;
    // Leaves device code 2 behind untaken. If the text files counted it as their own, the missing
    // file in the first case would give 152 instead of 2.
    ASSERT_EQ(machine::OpenFile("\\OTHER.DAT", 0, handle), 83) << c.name;
    c.scenario();
    EXPECT_EQ(TakeIoError(), c.expected) << c.name;
  }
}

TEST_F(TextFileTest, NothingHappensWhileANumberIsPending) {
  sim::AddFile("\\A.DAT", "first\r\nsecond\r\n");
  sim::AddFile("\\B.DAT", "old");
  TextFile in, out, never;
  Bind(in, "\\A.DAT");
  OpenTextForReading(in);
  Bind(out, "\\B.DAT");
  CreateTextForWriting(out);
  // Both files must be open without an error before the number is set, or the checks below would
  // prove nothing.
  ASSERT_EQ(TakeIoError(), 0);

  CloseTextFile(never);  // 103 now pending
  // While 103 is pending, a read gives an empty text and a skip gives 0, just as at the end of a
  // file. Only the pending number tells the two apart.
  EXPECT_EQ(ReadLine(in, 20), "");
  EXPECT_EQ(SkipToNextLine(in), 0);
  WriteFileChars(out, "dropped", 7);
  CloseTextFile(out);  // does nothing either: the file stays open
  EXPECT_EQ(sim::OpenHandles(), 2);
  EXPECT_EQ(TakeIoError(), 103) << "the first number stays";

  // Taking the number sets the files going again, each where it stood; "dropped" never reached the
  // output buffer.
  EXPECT_EQ(ReadLine(in, 20), "first") << "the read position did not move";
  WriteFileChars(out, "kept", 4);
  CloseTextFile(out);
  CloseTextFile(in);
  EXPECT_EQ(TakeIoError(), 0);
  EXPECT_EQ(sim::FileContent("\\B.DAT"), "kept");
  EXPECT_EQ(sim::OpenHandles(), 0);
}

TEST_F(TextFileTest, NameKeepsItsFirst79Characters) {
  // \AAAAAAAA\AAAAAAAA\... : a path of exactly 79 characters naming a file.
  std::string path;
  while (path.size() + 9 <= 70) path += "\\AAAAAAAA";
  // The loop stops at seven folders, 63 characters, since an eighth would make 72. A backslash and
  // 15 times F then bring the path to 79.
  path += "\\" + std::string(79 - path.size() - 1, 'F');
  ASSERT_EQ(path.size(), 79u);
  sim::AddFile(path, "found\r\n");
  TextFile f;
  // Only the 79-character file exists, so the open works only if the name is cut at exactly that
  // place.
  Bind(f, path + "XYZ.DAT");
  EXPECT_EQ(f.Name.Length, 79);
  OpenTextForReading(f);
  ASSERT_EQ(TakeIoError(), 0);
  EXPECT_EQ(ReadLine(f, 80), "found");
}

// ---- Reading --------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string content;
  // A read gives at most this many characters of a line; the skip after it drops the rest.
  unsigned max;
  // The number counts the line end's characters: 2 for CR LF, 1 for a CR alone, 0 where the text
  // ends.
  std::vector<std::pair<std::string, int>> lines;  // text read, then the line end skipped
};

TEST_F(TextFileTest, LinesEndAtCrWithOneLfAndTheTextAtCtrlZ) {
  const std::string longLine(200, 'L');
  // In "ab\r\r\nc" the first skip takes one CR, as no LF follows it; the next line is empty and
  // its skip takes CR LF. In the buffer case the x's fill all but one byte, so CR is the last byte
  // of one buffer and LF the first of the next.
  const std::vector<LineCase> cases = {
      {"CR LF lines", "ab\r\ncd\r\n", 10, {{"ab", 2}, {"cd", 2}, {"", 0}}},
      {"CR alone", "ab\rcd", 10, {{"ab", 1}, {"cd", 0}, {"", 0}}},
      {"LF alone is a character", "a\nb\r\n", 10, {{"a\nb", 2}, {"", 0}}},
      {"LF only after the first", "ab\r\n\ncd", 10, {{"ab", 2}, {"\ncd", 0}}},
      {"CR CR LF", "ab\r\r\nc", 10, {{"ab", 1}, {"", 2}, {"c", 0}}},
      {"empty lines", "\r\n\r\nx", 10, {{"", 2}, {"", 2}, {"x", 0}}},
      {"Ctrl-Z ends the text", "ab\x1a" "cd\r\nef\r\n", 10, {{"ab", 0}, {"", 0}, {"", 0}}},
      {"Ctrl-Z at a line start", "ab\r\n\x1a\r\n", 10, {{"ab", 2}, {"", 0}, {"", 0}}},
      {"long line cut, rest dropped", "abcdef\r\ngh", 4, {{"abcd", 2}, {"gh", 0}}},
      {"rest dropped up to a Ctrl-Z", "abcd\x1a\r\nef", 2, {{"ab", 0}, {"", 0}}},
      {"exactly the maximum", "abcd\r\nef", 4, {{"abcd", 2}, {"ef", 0}}},
      {"empty file", "", 10, {{"", 0}, {"", 0}}},
      {"CR LF across the buffer",
       std::string(TextBufferSize - 1, 'x') + "\r\ny",
       255,
       {{std::string(TextBufferSize - 1, 'x'), 2}, {"y", 0}}},
      {"line longer than the buffer", longLine + "\r\nz", 255, {{longLine, 2}, {"z", 0}}},
  };
  for (const auto& c : cases) {
    sim::Reset();
    sim::AddFile("\\T.DAT", c.content);
    TextFile f;
    Bind(f, "\\T.DAT");
    OpenTextForReading(f);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(ReadLine(f, c.max), c.lines[i].first) << c.name << ", line " << i + 1;
      // A read stops in front of the line end and never passes it, so without this skip the next
      // read would give an empty text.
      EXPECT_EQ(SkipToNextLine(f), c.lines[i].second) << c.name << ", line " << i + 1;
    }
    CloseTextFile(f);
    EXPECT_EQ(TakeIoError(), 0) << c.name;
  }
}

TEST_F(TextFileTest, LineTextKeepsAtMostItsMaximum) {
  sim::AddFile("\\T.DAT", "abcdefgh\r\nij\r\n");
  TextFile f;
  Bind(f, "\\T.DAT");
  OpenTextForReading(f);
  Text<5> line;
  ReadLineText(f, line);
  EXPECT_EQ(line, "abcde");
  // Drops "fgh" together with the line end; otherwise the next read would go on with "fgh".
  SkipToNextLine(f);
  ReadLineText(f, line);
  EXPECT_EQ(line, "ij");
}

TEST_F(TextFileTest, RawReadsGiveTheBytesAsTheyStandUpToCtrlZ) {
  const std::string body = "a\r\nb\rc\n\n" + std::string(300, 'r') + "\r\n";
  struct RawCase {
    const char* name;
    std::string content;
    std::string expected;
  } cases[] = {
      {"whole file", body, body},
      {"stops before Ctrl-Z", body + "\x1a" "after", body},
      {"Ctrl-Z first", "\x1a" "abc", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    sim::Reset();
    sim::AddFile("\\T.DAT", c.content);
    TextFile f;
    Bind(f, "\\T.DAT");
    OpenTextForReading(f);
    EXPECT_EQ(ReadAllRaw(f), c.expected) << c.name;
    // The end holds: a second round must not step over the Ctrl-Z and give "after".
    EXPECT_EQ(ReadAllRaw(f), "") << c.name << ": nothing more";
    EXPECT_EQ(TakeIoError(), 0) << c.name;
  }
}

TEST_F(TextFileTest, RawReadsGoOnWhereTheLineReadsStopped) {
  sim::AddFile("\\T.DAT", "head line\r\nabc\rdef\r\n");
  TextFile f;
  Bind(f, "\\T.DAT");
  OpenTextForReading(f);
  EXPECT_EQ(ReadLine(f, 4), "head");
  // The line read took only its 4 characters. The rest of that line is still there for the raw
  // read, which gives line ends as they are.
  EXPECT_EQ(ReadAllRaw(f), " line\r\nabc\rdef\r\n");
}

// ---- Writing --------------------------------------------------------------------

TEST_F(TextFileTest, WritesTextAndLineEndsExactly) {
  sim::AddFile("\\OUT.DAT", "old content that is longer\r\n");
  TextFile f;
  Bind(f, "\\OUT.DAT");
  CreateTextForWriting(f);
  WriteFileText(f, Text<10>("ab  "));
  WriteFileLineEnd(f);
  WriteFileLineEnd(f);
  // Ctrl-Z and a lone LF go out unchanged, although a Ctrl-Z ends the text when read back. Closing
  // adds nothing after them.
  WriteFileChars(f, "\x1a\n", 2);
  CloseTextFile(f);
  EXPECT_EQ(TakeIoError(), 0);
  EXPECT_EQ(sim::FileContent("\\OUT.DAT"), std::string("ab  \r\n\r\n\x1a\n"));
  EXPECT_EQ(sim::Attributes("\\OUT.DAT"), 0x20);
}

TEST_F(TextFileTest, CreateMakesANewFile) {
  std::string big;
  // The 40 lines make 350 bytes, handed over in one call.
  for (int i = 0; i < 40; ++i) big += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(WriteAndClose("\\NEW.DAT", big), big);
  EXPECT_EQ(WriteAndClose("\\NEW.DAT", ""), "") << "re-created empty";
}

TEST_F(TextFileTest, OutputReachesTheDiskOnlyWhenTheBufferIsFull) {
  // A disk that takes nothing shows when the first disk write happens.
  sim::ShortWriteAfter("\\OUT.DAT", 0);
  TextFile f;
  Bind(f, "\\OUT.DAT");
  CreateTextForWriting(f);
  // One byte short of a full buffer. The byte that fills it triggers the disk write, not the one
  // after it.
  std::string almost(TextBufferSize - 1, 'x');
  WriteFileChars(f, almost.data(), almost.size());
  EXPECT_EQ(TakeIoError(), 0) << "still in the buffer";
  WriteFileChars(f, "y", 1);
  EXPECT_EQ(TakeIoError(), 101) << "the full buffer went to the disk";
}

TEST_F(TextFileTest, CloseWritesOutTheRest) {
  sim::ShortWriteAfter("\\OUT.DAT", 0);
  TextFile f;
  Bind(f, "\\OUT.DAT");
  CreateTextForWriting(f);
  WriteFileChars(f, "short", 5);
  EXPECT_EQ(TakeIoError(), 0);
  // The write reported no error, since its bytes were only in the buffer. A caller must therefore
  // look at the error number after the close too.
  CloseTextFile(f);
  EXPECT_EQ(TakeIoError(), 101);
}

TEST_F(TextFileTest, FailedLastWriteNeverReplacesTheOldFile) {
  sim::AddFile("\\OUT.DAT", "old bytes\r\n");
  // Three of the nine bytes fit, so the write made by the close comes up short, and the
  // half-written content must not take the old file's place.
  sim::ShortWriteAfter("\\OUT.DAT", 3);
  TextFile f;
  Bind(f, "\\OUT.DAT");
  CreateTextForWriting(f);
  WriteFileChars(f, "new bytes", 9);
  CloseTextFile(f);
  EXPECT_EQ(TakeIoError(), 101);
  // A failed close still closes the file, so it cannot be tried again: the second one gives 103.
  EXPECT_EQ(f.Mode, TextClosed);
  EXPECT_EQ(sim::FileContent("\\OUT.DAT"), "old bytes\r\n");
  CloseTextFile(f);
  EXPECT_EQ(TakeIoError(), 103) << "the file counts as closed";
}

TEST_F(TextFileTest, OpeningAnOpenFileClosesItFirst) {
  sim::AddFile("\\A.DAT", "one\r\n");
  TextFile f;
  Bind(f, "\\A.DAT");
  OpenTextForReading(f);
  ReadLine(f, 10);
  OpenTextForReading(f);
  EXPECT_EQ(TakeIoError(), 0);
  // One handle, not two, shows that the second open gave back the first one's handle.
  EXPECT_EQ(sim::OpenHandles(), 1);
  EXPECT_EQ(ReadLine(f, 10), "one") << "from the start again";
}

}  // namespace
