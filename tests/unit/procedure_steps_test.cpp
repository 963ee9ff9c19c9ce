// The steps are well formed: each timer is one step's, within the dialog's
// timers, each chain runs from its first step to an end, and each branch of
// the link goes on within the link.
#include "app/resource.h"
#include "radio/procedure_steps.h"
#include "radio/result_steps.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

namespace
{

TEST(ProcedureSteps, EveryChainReachesItsEndThroughStepsOfItsOwn)
{
    std::set<unsigned> timers;
    std::vector<ChainStep> steps(std::begin(kReadSteps), std::end(kReadSteps));
    steps.insert(steps.end(), std::begin(kProgramSteps), std::end(kProgramSteps));
    for (const ChainStep& s : steps) {
        EXPECT_TRUE(timers.insert(s.timer).second) << "timer " << s.timer << " twice";
        EXPECT_GE(s.timer, kFirstTimer);
        EXPECT_LE(s.timer, kLastTimer);
        EXPECT_TRUE(s.next == 0 || FindChainStep(s.next) != nullptr) << s.timer;
        EXPECT_FALSE(s.request != nullptr && s.programs != 0) << s.timer; // one frame a step
    }
    // The other steps' timers are their own too.
    std::vector<unsigned> others = {kStartTestTimer};
    for (const SerialRate& r : kSerialRates)
        others.push_back(r.switchTimer);
    for (const LinkStep& s : kLinkSteps) {
        others.push_back(s.timer);
        // Each branch goes on to a step of the link, or ends it.
        for (const LinkBranch& b : {s.found, s.missed, s.spent}) {
            EXPECT_TRUE(b.next == 0 || LinkStepOf(b.next).timer == b.next) << s.timer;
            EXPECT_TRUE(b.opens < static_cast<int>(kSerialRates.size())) << s.timer;
        }
        EXPECT_TRUE(s.found.next != 0 || s.found.ends != LinkEnd::None) << s.timer;
    }
    for (const ResultStep& r : kResults)
        others.push_back(r.timer);
    for (unsigned t : others) {
        EXPECT_TRUE(timers.insert(t).second) << "timer " << t << " twice";
        EXPECT_LE(t, kLastTimer);
    }
    // Programming ends in the read's last step, a reply window after its read-back is judged.
    EXPECT_EQ(kProgramDuration, ProgramStepAt(kReadBackTimer) + kReplyWindow);
    EXPECT_EQ(kReadDuration, ReadStepAt(kReadBackTimer) + kReplyWindow);
    EXPECT_EQ(ReadStepAt(kReadStartTimer), kFirstStepDelay);
}

} // namespace
