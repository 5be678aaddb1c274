#include "engine/batch_plan.h"

#include <gtest/gtest.h>

namespace {

// The machine is shared so that every core works, none twice over; a small machine runs one
// encoder that threads well alone, never slower than one after another.
TEST(BatchPlan, TheJobCountFollowsTheCoresAndTheEncoder) {
    const struct {
        int nCores;
        const char* encoder;
        int nJobs;
        int nThreads;
    } cases[] = {
        {16, "libx264", 4, 4}, {2, "libx264", 1, 2}, {1, "libx264", 1, 1}, {16, "libvpx-vp9", 8, 2},
        {16, "mpeg4", 16, 1},  {16, "", 16, 1},      {0, "libx264", 1, 1},
    };
    for (const auto& c : cases) {
        int nThreads = 0;
        EXPECT_EQ(CBatchPlan::ChooseJobCount(c.nCores, c.encoder, nThreads), c.nJobs)
            << c.nCores << " " << c.encoder;
        EXPECT_EQ(nThreads, c.nThreads) << c.nCores << " " << c.encoder;
    }
}

} // namespace
