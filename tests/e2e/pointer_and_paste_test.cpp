// Input that is not typed key by key: a click reported away from where the pointer was
// last seen, and pastes.
#include "tests/e2e/converter_session.h"

namespace {

using namespace e2e;

bool ScreenHas(const VtermScreen& screen, const std::string& text) {
  return screen.Dump().find(text) != std::string::npos;
}

// Motion to one place, then a press reported at another: the press is a movement of the
// pointer first, and a movement wins over the button. The highlight moves and nothing is
// chosen, whether the release comes with the press or a moment later.
TEST(PointerAndPaste, APressAwayFromTheLastMotionMovesAndChoosesNothing) {
  for (int heldMs : {0, 120, 400}) {
    SCOPED_TRACE(testing::Message() << "button held " << heldMs << " ms");
    Converter r;
    r.UpToThePicker();
    r.Session.MouseMove(40, 4);  // where the real pointer is
    r.Session.Pump(50);
    r.Session.MouseMove(40, 7);  // three rows down: one "moved down"
    ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
    r.Session.Pump(100);
    r.Session.MousePress(0, 40, 12);  // five rows further down
    r.Session.Pump(heldMs);
    r.Session.MouseRelease(0, 40, 12);
    ASSERT_TRUE(r.WaitHighlighted(3)) << r.Screen().Dump();
    r.Session.Pump(600);
    EXPECT_TRUE(r.Highlighted(3)) << r.Screen().Dump();
    EXPECT_FALSE(ScreenHas(r.Screen(), "has been converted")) << r.Screen().Dump();
    EXPECT_EQ(r.Text(15, 5, 11), "C:\\94*.dat\u2500") << "still in the picker";
    r.Session.Type("\x1b");
    r.EndAtTheExitPrompt();
    r.Folder.ExpectUntouched();
  }
}

}  // namespace
