// Every radio procedure hands its outcome to the observer when it ends: which
// steps judged what, and the values the radio reported or acknowledged.
#include "radio_session.h"

#include <string>
#include <tuple>
#include <vector>

namespace
{

// Collects the outcome of each procedure that ends after Observe() is called. Most tests call it
// after OpenAndLink(), so the link's own outcome is not recorded and the pressed procedure is
// outcomes[0]; a test that wants the link observes before opening.
class OutcomeTest : public RadioSession
{
  protected:
    void Observe()
    {
        // The outcome is copied into the vector, so it can still be checked after later procedures
        // have run.
        h.dlg.SetOutcomeObserver([this](const ProcedureOutcome& o) { outcomes.push_back(o); });
    }
    // Presses and lets the procedure run to its end on the virtual clock.
    void PressAndFinish(int id)
    {
        Press(id);
        // The wait is programming's full length whichever button was pressed, so the shorter
        // procedures must end within it too.
        host.AdvanceTo(pressedAt + kProgramDuration);
    }
    std::vector<ProcedureOutcome> outcomes;
};

TEST_F(OutcomeTest, LinkAndReadReportTheRadiosValues)
{
    RadioState state;
    state.serialBaud = 19200;
    state.channel = 3;
    state.airBaudCode = kAirBaud19200;
    StartWith(RadioModel(state));
    Observe();
    ClickOpen();
    // The search reaches 19200 only at that rate's place in its order, so the wait is built from
    // the rate's index, then the pause and the link check that follow.
    host.AdvanceTo(openedAt + LinkFoundAt(SerialRateIndex(19200)) + kLinkNextStepDelay + kLinkCheckDuration);
    ASSERT_EQ(outcomes.size(), 1u);
    const ProcedureOutcome& link = outcomes[0];
    EXPECT_EQ(link.procedure, Procedure::Link);
    EXPECT_TRUE(link.Succeeded());
    EXPECT_EQ(link.values.serialBaud, 19200);
    ASSERT_NE(link.Find(Step::LinkCheck), nullptr);

    PressAndFinish(IDC_READ);
    ASSERT_EQ(outcomes.size(), 2u);
    const ProcedureOutcome& read = outcomes[1];
    EXPECT_EQ(read.procedure, Procedure::Read);
    EXPECT_TRUE(read.Succeeded());
    ASSERT_EQ(read.steps.size(), 4u);
    EXPECT_EQ(read.values.channel, 3);
    EXPECT_EQ(read.values.airBaud, 19200);
    ASSERT_TRUE(read.values.frequenciesMhz.has_value());
    // The array counts from 0: [0] is channel 1 and [7] is channel 8. The test sets no frequency,
    // so these are the model's defaults.
    EXPECT_DOUBLE_EQ((*read.values.frequenciesMhz)[0], 463.125);
    EXPECT_DOUBLE_EQ((*read.values.frequenciesMhz)[7], 466.625);
    EXPECT_EQ(h.dlg.LastOutcome().procedure, Procedure::Read);
}

// Programming with channel 4's acknowledgement lost: the radio holds the
// other seven as acknowledged, and the read-back says what it reports.
TEST_F(OutcomeTest, ProgrammingTellsWhichChannelsTheRadioAcknowledged)
{
    StartWith();
    OpenAndLink();
    Observe();
    for (int k = 1; k <= 8; ++k)
        host.Type(IDC_FREQ1 + k - 1, k == 2 ? "463.13" : "464.0000");
    // Silent for channel 4's frame only.
    const int64_t at = host.Now();
    // Both switches are scheduled before the press, counted from the same moment. The silence
    // spans half a reply window on either side of step 31, so the neighbouring channels still get
    // their answers.
    host.At(at + ProgramStepAt(31) - kReplyWindow / 2, [this] { radio->model.Faults().silent = true; });
    host.At(at + ProgramStepAt(31) + kReplyWindow / 2, [this] { radio->model.Faults().silent = false; });
    PressAndFinish(IDC_SET);
    ASSERT_EQ(outcomes.size(), 1u);
    const ProcedureOutcome& o = outcomes[0];
    EXPECT_EQ(o.procedure, Procedure::Program);
    EXPECT_FALSE(o.Succeeded());
    ASSERT_NE(o.FirstFailure(), nullptr);
    EXPECT_EQ(o.FirstFailure()->step, Step::ProgramChannel);
    // A step's index is the channel number, counted from 1, while programmedMhz counts from 0:
    // channel 4 is index 4 here and [3] below.
    EXPECT_EQ(o.FirstFailure()->index, 4);
    EXPECT_FALSE(o.values.programmedMhz[3].has_value());
    EXPECT_EQ(o.values.programmedMhz[1], 463.125); // the value on the grid that went out
    EXPECT_EQ(o.values.programmedMhz[7], 464.0);
    // A lost acknowledgement does not stop the procedure: the read-back still runs and is judged
    // on its own, although the outcome as a whole failed.
    ASSERT_NE(o.Find(Step::ReadFrequencies), nullptr);
    EXPECT_EQ(o.Find(Step::ReadFrequencies)->verdict, Verdict::Ok);
}

// One button with the selection it needs and the step its outcome must contain. A selector of -1
// means the button takes no selection, and index is a list position counted from 0.
struct SwitchOutcome {
    const char* name;
    int selector;
    int index;
    int button;
    Procedure procedure;
    Step step;
    int stepIndex;
};

// For the channel row, list position 5 is channel 6, which is also the index its step is filed
// under.
const SwitchOutcome kSwitchOutcomes[] = {
    {"RadioBaud", IDC_RADIO_BAUD, 1, IDC_SWITCH_RADIO_BAUD, Procedure::SwitchRadioBaud, Step::SetRadioBaud,
     0},
    {"Channel", IDC_CHANNEL, 5, IDC_SWITCH_CHANNEL, Procedure::SwitchChannel, Step::SwitchChannel, 6},
    {"AirBaud", IDC_AIR_BAUD, 1, IDC_SWITCH_AIR_BAUD, Procedure::SwitchAirBaud, Step::SetAirBaud, 0},
    {"StartTest", -1, 0, IDC_START_TEST, Procedure::StartTest, Step::StartTest, 2},
};

// Each switch runs twice, once with the radio answering and once with it silent.
class SwitchOutcomeTest : public OutcomeTest,
                          public ::testing::WithParamInterface<std::tuple<SwitchOutcome, bool>>
{
};

TEST_P(SwitchOutcomeTest, TheAcknowledgedValueOrNone)
{
    const auto& [c, silent] = GetParam();
    StartWith();
    OpenAndLink();
    Observe();
    // Set only after the link is up; a radio silent from the start would never get as far as the
    // press.
    radio->model.Faults().silent = silent;
    if (c.selector >= 0) host.Select(c.selector, c.index);
    PressAndFinish(c.button);
    ASSERT_EQ(outcomes.size(), 1u);
    const ProcedureOutcome& o = outcomes[0];
    EXPECT_EQ(o.procedure, c.procedure);
    EXPECT_EQ(o.Succeeded(), !silent);
    const StepOutcome* judged = o.Find(c.step, c.stepIndex);
    ASSERT_NE(judged, nullptr);
    EXPECT_EQ(judged->verdict, silent ? Verdict::NoReply : Verdict::Ok);
    const RadioValues& v = o.values;
    // The left side is true as soon as one of the four values is set, so a silent radio must leave
    // all of them unset: a value that was only requested is not reported.
    EXPECT_EQ(v.serialBaud || v.channel || v.airBaud || v.testMode, !silent);
    if (c.procedure == Procedure::SwitchChannel && !silent) EXPECT_EQ(v.channel, 6);
    if (c.procedure == Procedure::SwitchRadioBaud && !silent) EXPECT_EQ(v.serialBaud, 19200);
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchOutcomeTest,
                         ::testing::Combine(::testing::ValuesIn(kSwitchOutcomes), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Silent" : "Answering");
                         });

TEST_F(OutcomeTest, ClosingThePortCutsTheReadShort)
{
    StartWith();
    OpenAndLink();
    Observe();
    Press(IDC_READ);
    // One millisecond before the read-back step is due, so the last two of the read's four steps
    // never run.
    host.AdvanceTo(pressedAt + ReadStepAt(kReadBackTimer) - 1); // probe and channel judged
    host.Click(IDC_OPEN_CLOSE);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].ending, Ending::PortClosed);
    EXPECT_EQ(outcomes[0].steps.size(), 2u);
    // The radio has no fault set here, so it is the early ending that must keep the outcome from
    // counting as a success.
    EXPECT_FALSE(outcomes[0].Succeeded());
}

} // namespace
