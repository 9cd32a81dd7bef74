// Ending the program: normal end, Ctrl-Break, the run-time error report.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "platform/console.h"
#include "platform/program.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"

namespace {

// The pending error number is global and would otherwise pass from one test to the next, so it is
// taken before and after each.
class ProgramEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    TakeIoError();
  }
  void TearDown() override { TakeIoError(); }
};

TEST_F(ProgramEndTest, HaltEndsWithItsCodeAndWritesNothing) {
  for (int code : {0, 1, 255}) {
    // Run comes back even though the code inside ends the program, and hands over the exit code
    // and the output.
    sim::RunResult r = sim::Run([&] { Halt(static_cast<uint8_t>(code)); });
    EXPECT_TRUE(r.Ended);
    EXPECT_EQ(r.ExitCode, code);
    EXPECT_EQ(r.StandardOutput, "");
  }
}

TEST_F(ProgramEndTest, BreakWritesCaretCAndALineEndThenExits255) {
  StartConsole();
  sim::SetCursor(5, 3);
  sim::RunResult r = sim::Run([] { BreakProgram(); });
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 255);
  EXPECT_EQ(r.StandardOutput, "") << "no report";
  // The two characters go where the cursor stood, columns 5 and 6 of row 3; the line end then
  // moves it to column 1 of row 4.
  EXPECT_EQ(sim::TextAt(5, 3, 2), "^C");
  EXPECT_EQ(sim::CursorColumn(), 1);
  EXPECT_EQ(sim::CursorRow(), 4);
}

TEST_F(ProgramEndTest, ReportHasThreeDigitsAndTwoHexGroups) {
  const std::regex form(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");
  struct {
    uint16_t number;
    const char* digits;
  } cases[] = {{2, "002"}, {5, "005"}, {101, "101"}, {150, "150"}, {181, "181"}, {200, "200"}};
  for (const auto& c : cases) {
    // The place is the address of a local variable, which differs from run to run, so only the
    // form of the report can be checked here.
    sim::RunResult r = sim::Run([&] { RunTimeError(c.number, &c); });
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.StandardOutput, m, form)) << r.StandardOutput;
    EXPECT_EQ(m[1].str(), c.digits);
    EXPECT_TRUE(r.Ended);
    EXPECT_EQ(r.ExitCode, c.number);
  }
}

TEST_F(ProgramEndTest, PlaceIsUpperCaseHexOfTheAddress) {
  // Low word the offset; the higher words fold into the segment.
  const void* place = reinterpret_cast<const void*>(static_cast<uintptr_t>(0xBEEFCAFEu));
  sim::RunResult r = sim::Run([&] { RunTimeError(103, place); });
  EXPECT_EQ(r.StandardOutput, "Runtime error 103 at BEEF:CAFE.\r\n");
  // A null place is allowed and printed as zeros, and the number 4 is padded to 004.
  r = sim::Run([&] { RunTimeError(4, nullptr); });
  EXPECT_EQ(r.StandardOutput, "Runtime error 004 at 0000:0000.\r\n");
}

TEST_F(ProgramEndTest, CheckIoErrorStopsOnlyOnAPendingNumber) {
  // With no number pending the call returns, the body runs to its end, and Ended stays false.
  sim::RunResult r = sim::Run([] { CheckIoError(); });
  EXPECT_FALSE(r.Ended);
  EXPECT_EQ(r.StandardOutput, "");

  r = sim::Run([] {
    TextFile f;
    // The failed close only leaves its number behind; it is CheckIoError that ends the program
    // with it.
    CloseTextFile(f);  // 103
    CheckIoError();
  });
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 103);
  EXPECT_TRUE(r.StandardOutput.rfind("Runtime error 103 at ", 0) == 0) << r.StandardOutput;
}

}  // namespace
