// The retrace wait on a CGA: port reads in order, interrupts off only around one access.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/cursor.h"
#include "tests/screen/machine_setup.h"

namespace {

using Log = std::vector<std::string>;

// Runs on a CGA in mode 3, where each access to video memory waits for a retrace. Record feeds the
// status port and returns the accesses in the order they happened.
class Snow : public ::testing::Test {
 protected:
  void SetUp() override {
    StartPc({sim::Adapter::Cga, 3, 0});
    // Without the check no port would be read, and every expected log below would be meaningless.
    ASSERT_TRUE(SnowCheck);
  }
  // The log covers the action alone and is taken before recording stops. When the reads outnumber
  // the given status values, the last one repeats: {0x09} serves all three cells of "abc".
  Log Record(const std::vector<uint8_t>& status, const std::function<void()>& action) {
    sim::SetCgaStatusSequence(status);
    sim::RecordAccessLog(true);
    action();
    Log log = sim::AccessLog();
    sim::RecordAccessLog(false);
    return log;
  }
};

// One character means one store, so the log shows a single wait.
void PutOneCell() { PutText(1, 1, 0x07, Text<1>("x")); }

TEST_F(Snow, WaitSequenceBeforeOneStore) {
  struct {
    const char* Name;
    // Bit 3 set at once lets the store through. Bit 0 set means a horizontal retrace already under
    // way, which must first end unless bit 3 appears. Once both have been seen clear, only bit 0
    // ends the wait: 00, 08, 01 stores after the third read.
    std::vector<uint8_t> Status;
    Log Expected;
  } const cases[] = {
      {"in vertical retrace", {0x09}, {"cli", "in=09", "store", "sti"}},
      {"vertical bit alone", {0x08}, {"cli", "in=08", "store", "sti"}},
      {"display on, then the next horizontal retrace",
       {0x00, 0x00, 0x00, 0x01},
       {"cli", "in=00", "in=00", "in=00", "in=01", "store", "sti"}},
      {"a horizontal retrace under way is let pass",
       {0x01, 0x01, 0x00, 0x01},
       {"cli", "in=01", "in=01", "in=00", "in=01", "store", "sti"}},
      {"under way, then vertical", {0x01, 0x09}, {"cli", "in=01", "in=09", "store", "sti"}},
      {"after display on only bit 0 counts",
       {0x00, 0x08, 0x01},
       {"cli", "in=00", "in=08", "in=01", "store", "sti"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Record(c.Status, PutOneCell), c.Expected);
    // The log shows the order, and this shows the state left behind: interrupts are on again.
    EXPECT_FALSE(sim::InterruptsDisabled());
    EXPECT_EQ(sim::CharAt(1, 1), 'x');
  }
}

TEST_F(Snow, InterruptsComeBackBetweenCells) {
  Log log = Record({0x09}, [] { PutText(1, 1, 0x07, Text<3>("abc")); });
  Log one = {"cli", "in=09", "store", "sti"};
  Log expected;
  // The whole sequence is expected three times, so interrupts are never held off for longer than
  // one cell.
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), one.begin(), one.end());
  EXPECT_EQ(log, expected);
  EXPECT_EQ(sim::TextAt(1, 1, 3), "abc");
}

TEST_F(Snow, CopiesWaitPerCell) {
  uint16_t buffer[2] = {0, 0};
  // Offsets count bytes and a cell takes two, so the neighbouring cell is at 2.
  sim::SetCell(0xB800, 0, 0x1E41);
  sim::SetCell(0xB800, 2, 0x1E42);
  Log from = Record({0x09}, [&] { CopyFromScreen(0xB800, 0, buffer, 2); });
  EXPECT_EQ(from, (Log{"cli", "in=09", "load", "sti", "cli", "in=09", "load", "sti"}));
  EXPECT_EQ(buffer[0], 0x1E41);
  EXPECT_EQ(buffer[1], 0x1E42);

  buffer[0] = 0x7043;
  buffer[1] = 0x7044;
  // The first cell uses up 00 and 01, and the second starts its wait afresh with 09. Offset 160 is
  // the start of the second row, 80 cells of two bytes.
  Log to = Record({0x00, 0x01, 0x09}, [&] { CopyToScreen(buffer, 0xB800, 160, 2); });
  EXPECT_EQ(to, (Log{"cli", "in=00", "in=01", "store", "sti", "cli", "in=09", "store", "sti"}));
  EXPECT_EQ(sim::Cell(0xB800, 160), 0x7043);
  EXPECT_EQ(sim::Cell(0xB800, 162), 0x7044);
  EXPECT_FALSE(sim::InterruptsDisabled());
}

TEST(NoSnow, StoresWithoutPortOrInterrupts) {
  for (sim::Adapter adapter : {sim::Adapter::Ega, sim::Adapter::Vga, sim::Adapter::Monochrome}) {
    // The monochrome adapter is started in mode 7, the colour ones in mode 3.
    StartPc({adapter, adapter == sim::Adapter::Monochrome ? 7 : 3, 0});
    ASSERT_FALSE(SnowCheck);
    sim::RecordAccessLog(true);
    PutText(1, 1, 0x07, Text<3>("abc"));
    uint16_t buffer[3];
    CopyFromScreen(VideoSegment, 0, buffer, 3);
    CopyToScreen(buffer, VideoSegment, 160, 3);
    // Three stores, three loads and three stores, with no "cli", "in" or "sti" between them.
    EXPECT_EQ(sim::AccessLog(),
              (Log{"store", "store", "store", "load", "load", "load", "store", "store", "store"}));
    sim::RecordAccessLog(false);
  }
}

}  // namespace
