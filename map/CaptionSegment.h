#pragma once
// The segment a network line's caption is laid along, for the drawing (in
// pixels) and for the mobile export (in map units from a block's corner).

#include "platform/DeviceContext.h"

#include <cstdint>
#include <optional>

struct TCaptionSegment {
    TPoint From;
    TPoint To;
};

// The caption's segment of a line whose label names node `nodeIndex`:
// - a polyline: from that node to the next, run left to right (from the next
//   node when both have the same x);
// - a mark line, node index 0: the horizontal through the middle of its box,
//   from node 0's (x, y + height / 2) to (x + width, y + height / 2);
// - a mark line, any other node index: the vertical through the middle, from
//   node 0's (x + width / 2, y) to (x + width / 2, y + height).
// Halves truncate toward zero. nodeAt(k) gives node k's position in the
// caller's units (std::optional<TPoint>), nothing when the line has no node k;
// width and height are the mark's box in the same units. Nothing when a node
// the segment needs is missing (a label node past the last segment, a mark
// line without nodes). The caller tells whether the line is a mark line.
template <class NodeAt>
std::optional<TCaptionSegment> CaptionSegment(bool markLine, int nodeIndex, int64_t width,
                                              int64_t height, NodeAt&& nodeAt)
{
    if (!markLine) {
        const std::optional<TPoint> p = nodeAt(nodeIndex);
        const std::optional<TPoint> q = nodeAt(nodeIndex + 1);
        if (!p || !q)
            return std::nullopt;
        if (p->X < q->X)
            return TCaptionSegment{*p, *q};
        return TCaptionSegment{*q, *p};
    }
    const std::optional<TPoint> corner = nodeAt(0);
    if (!corner)
        return std::nullopt;
    if (nodeIndex == 0) {
        const int64_t y = corner->Y + height / 2;
        return TCaptionSegment{{corner->X, y}, {corner->X + width, y}};
    }
    const int64_t x = corner->X + width / 2;
    return TCaptionSegment{{x, corner->Y}, {x, corner->Y + height}};
}
