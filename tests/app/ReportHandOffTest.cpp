// The error report is thanked only when a program took it; otherwise the user keeps the button,
// the log says why and the text waits on the clipboard.
#include "tests/app/LumiwandTestSupport.h"

namespace lumiwand::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Stays the title until a report is accepted. It differs from "Thank you!", so comparing with it
// shows whether the controller has touched the button.
constexpr const char* kTitle = "Send error report";

class ReportHandOff : public LumiwandFixture {
 protected:
  // A machine without a sensor, a report button as the window shows it before the verdict.
  void startWithoutSensor() {
    desktop.reportButton.setTitle(kTitle);
    desktop.reportButton.setEnabled(false);
    // Status -2 on the very first reading is what keeps reporting on. After a good first reading
    // report() would send nothing, and the tests below would have no hand-off to look at.
    readings = {{-2, {}}};
    start();
    tick();
  }
};

TEST_F(ReportHandOff, ButtonWaitsForTheFirstVerdict) {
  desktop.reportButton.setEnabled(false);
  readings = {{-2, {}}};
  start();
  controller->report();  // a click can't happen yet; if it came, it must send nothing
  EXPECT_TRUE(desktop.openedUrls.empty());
  EXPECT_FALSE(desktop.reportButton.isEnabled());
  tick();
  EXPECT_TRUE(desktop.reportButton.isEnabled());
  EXPECT_TRUE(controller->isReportEnabled());
}

struct NotTakenCase {
  const char* name;
  bool clipboardWorks;
  const char* noticePart;
};

// Takes the start-up steps from ReportHandOff and adds only the parameter, so both clipboard cases
// run the same body.
class ReportNotTaken : public ReportHandOff, public ::testing::WithParamInterface<NotTakenCase> {};

TEST_P(ReportNotTaken, KeepsTheButtonLogsWhyAndLeavesTheTextToPaste) {
  desktop.openUrlSucceeds = false;
  desktop.clipboardWorks = GetParam().clipboardWorks;
  startWithoutSensor();
  // The log is compared line for line below, so whatever start() and the first tick wrote has to
  // go first.
  desktop.clearJournal();
  controller->report();
  ASSERT_EQ(desktop.openedUrls.size(), 1u);
  EXPECT_THAT(
      desktop.logLines(),
      ElementsAre(desktop.openedUrls[0], "Error report not sent: xdg-open exited with status 3"));
  EXPECT_EQ(desktop.reportButton.title(), kTitle);
  EXPECT_TRUE(desktop.reportButton.isEnabled());
  EXPECT_TRUE(controller->isReportEnabled());
  // Without a working clipboard there is no copy to compare. That case rests on the notice, which
  // then sends the user to the debug panel.
  if (GetParam().clipboardWorks) {
    EXPECT_EQ(desktop.clipboard, desktop.debugBox.stringValue());
  }
  EXPECT_THAT(desktop.notice(Notice::kReport), HasSubstr(GetParam().noticePart));
  EXPECT_THAT(desktop.notice(Notice::kReport), HasSubstr("reports@lumiwand.example"));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Clipboard, ReportNotTaken,
                         ::testing::Values(NotTakenCase{"Available", true, "on the clipboard"},
                                           NotTakenCase{"Missing", false,
                                                        "copy its text from the debug panel"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ReportHandOff, ASecondTryAfterAFailureIsThankedAndClearsTheNotice) {
  desktop.openUrlSucceeds = false;
  startWithoutSensor();
  controller->report();
  desktop.openUrlSucceeds = true;
  controller->report();
  // The count runs over both tries: one address from the refused report, one from the accepted
  // one.
  EXPECT_EQ(desktop.openedUrls.size(), 2u);
  EXPECT_EQ(desktop.reportButton.title(), "Thank you!");
  EXPECT_FALSE(desktop.reportButton.isEnabled());
  EXPECT_FALSE(controller->isReportEnabled());
  EXPECT_EQ(desktop.notice(Notice::kReport), "");
}

TEST_F(ReportHandOff, WhileTheDesktopDecidesTheButtonWaitsAndNothingIsSentTwice) {
  desktop.holdHandOffs = true;
  startWithoutSensor();
  controller->report();
  EXPECT_FALSE(desktop.reportButton.isEnabled());
  EXPECT_EQ(desktop.reportButton.title(), kTitle);
  // The click answers at once, before any mail program has said a word.
  EXPECT_EQ(desktop.notice(Notice::kReport), "Handing the report to your mail program\u2026");
  // Calling report() directly bypasses the disabled button, so the controller itself has to refuse
  // while an answer is pending.
  controller->report();
  EXPECT_EQ(desktop.openedUrls.size(), 1u);
  ASSERT_EQ(desktop.pendingHandOffs.size(), 1u);
  desktop.pendingHandOffs[0](HandOff{true, {}});
  EXPECT_EQ(desktop.reportButton.title(), "Thank you!");
  EXPECT_EQ(desktop.notice(Notice::kReport), "");
}

TEST_F(ReportHandOff, AnAnswerAfterTheControllerIsGoneIsDropped) {
  desktop.holdHandOffs = true;
  startWithoutSensor();
  controller->report();
  controller.reset();
  ASSERT_EQ(desktop.pendingHandOffs.size(), 1u);
  // A failure is the telling answer here: handled by a live controller, it would put the report's
  // text on the clipboard, which must stay unset.
  desktop.pendingHandOffs[0](HandOff{false, "gone"});
  EXPECT_EQ(desktop.reportButton.title(), kTitle);
  EXPECT_FALSE(desktop.clipboard.has_value());
}

}  // namespace
}  // namespace lumiwand::testing
