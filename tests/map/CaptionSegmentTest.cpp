#include "map/CaptionSegment.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(CaptionSegment, ByKindOfLineAndLabelNode)
{
    const std::vector<TPoint> nodes = {{-7, -9}, {100, 50}, {0, 50}, {0, 80}};
    const struct {
        bool markLine;
        int nodeIndex;
        int64_t width, height;
        std::optional<TCaptionSegment> expected;
    } cases[] = {
        // Polylines run left to right; with equal x from the later node.
        {false, 0, 0, 0, TCaptionSegment{{-7, -9}, {100, 50}}},
        {false, 1, 0, 0, TCaptionSegment{{0, 50}, {100, 50}}},
        {false, 2, 0, 0, TCaptionSegment{{0, 80}, {0, 50}}},
        // No segment after the last node.
        {false, 3, 0, 0, std::nullopt},
        {false, 9, 0, 0, std::nullopt},
        // Mark lines go through the middle of the box at node 0, the halves
        // toward zero; any node index but 0 gives the vertical.
        {true, 0, 31, 21, TCaptionSegment{{-7, 1}, {24, 1}}},
        {true, 1, 31, 21, TCaptionSegment{{8, -9}, {8, 12}}},
        {true, 9, -3, -3, TCaptionSegment{{-8, -9}, {-8, -12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mark line " << c.markLine << " node " << c.nodeIndex);
        int asked = 0;
        const auto segment = CaptionSegment(c.markLine, c.nodeIndex, c.width, c.height,
                                            [&](int k) -> std::optional<TPoint> {
                                                ++asked;
                                                if (k < 0 || k >= static_cast<int>(nodes.size()))
                                                    return std::nullopt;
                                                return nodes[k];
                                            });
        ASSERT_EQ(segment.has_value(), c.expected.has_value());
        if (segment) {
            EXPECT_EQ(segment->From, c.expected->From);
            EXPECT_EQ(segment->To, c.expected->To);
        }
        // A mark line needs node 0 only.
        EXPECT_EQ(asked, c.markLine ? 1 : 2);
    }
}

TEST(CaptionSegment, MarkLineWithoutNodesHasNone)
{
    const auto none = [](int) -> std::optional<TPoint> { return std::nullopt; };
    EXPECT_FALSE(CaptionSegment(true, 0, 10, 10, none));
    EXPECT_FALSE(CaptionSegment(true, 1, 10, 10, none));
}

}  // namespace
