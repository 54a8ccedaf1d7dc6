// The test-side game writer: where it refuses what a game cannot hold.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game_writer.h"

namespace {

TEST(GameWriter, ToneDividersHaveTenBits)
{
    // 1023 is the largest divider: six bits in byte 2, four in byte 3.
    EXPECT_EQ(gw::toneNote(300, 1023, 5), gw::hex("2C 01 3F 8F 95"));
    EXPECT_EQ(gw::toneNote(1, 0, 15), gw::hex("01 00 00 80 9F"));
    // A larger one would be cut to other bits and play another note.
    EXPECT_THROW(gw::toneNote(1, 1024, 0), std::invalid_argument);
    EXPECT_THROW(gw::toneNote(1, 1141, 0), std::invalid_argument);
}

}  // namespace
