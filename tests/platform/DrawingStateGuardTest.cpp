/*
 * Checks that a TDrawingStateGuard gives a device context back the pen, brush, background mode and
 * colour, text colour and font it had when the guard was made. Scribble changes all six and
 * ExpectState compares them with a second context that was never scribbled on. What the guard does
 * not cover is read from the calls the recording context keeps.
 */
#include "platform/RecordingDC.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void Scribble(TDeviceContext& dc)
{
    dc.SetPen({TPenStyle::Dash, 3, 0x0000FF});
    dc.SetBrush({TBrushStyle::None, 0x00FF00});
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetBkColor(0x123456);
    dc.SetTextColor(0x654321);
    dc.SetFont({24, 900});
}

void ExpectState(const TDeviceContext& dc, const TDeviceContext& expected)
{
    EXPECT_EQ(dc.Pen(), expected.Pen());
    EXPECT_EQ(dc.Brush(), expected.Brush());
    EXPECT_EQ(dc.BkMode(), expected.BkMode());
    EXPECT_EQ(dc.BkColor(), expected.BkColor());
    EXPECT_EQ(dc.TextColor(), expected.TextColor());
    EXPECT_EQ(dc.Font(), expected.Font());
}

TEST(DrawingStateGuard, PutsTheStateBackHoweverTheScopeEnds)
{
    TRecordingDC dc;
    dc.SetPen({TPenStyle::Solid, 1, 0xABCDEF});
    // Setting the pen alone is enough, as the other five values of dc are still those of a new
    // context.
    TRecordingDC before;
    before.SetPen(dc.Pen());

    {
        const TDrawingStateGuard keep(dc);
        Scribble(dc);
    }
    ExpectState(dc, before);

    EXPECT_THROW(
        {
            const TDrawingStateGuard keep(dc);
            Scribble(dc);
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    ExpectState(dc, before);
    EXPECT_TRUE(dc.Calls.empty());  // restoring draws nothing
}

TEST(DrawingStateGuard, RestoresEarlyAndLeavesPositionTransformAndBrushOrigin)
{
    TRecordingDC dc;
    TRecordingDC fresh;
    {
        TDrawingStateGuard keep(dc);
        Scribble(dc);
        keep.Restore();
        ExpectState(dc, fresh);
        // The guard must restore again at the end of the scope, although Restore was already
        // called.
        Scribble(dc);
        dc.MoveTo(5, 6);
        dc.SetBrushOrigin(7, 8);
        dc.SetWorldTransform({0, 1, -1, 0, 10, 20});
    }
    ExpectState(dc, fresh);
    // What each drawing sets before it draws stays as it was set.
    EXPECT_EQ(dc.WorldTransform(), (TXForm{0, 1, -1, 0, 10, 20}));
    dc.LineTo(9, 9);
    ASSERT_EQ(dc.Calls.size(), 2u);  // the transform, then the line
    // MoveTo and SetBrushOrigin add no call of their own, so the kept position and origin show
    // only in the line's record.
    EXPECT_EQ(dc.Calls[1].Points.front(), (TPoint{5, 6}));
    EXPECT_EQ(dc.Calls[1].BrushOrigin, (TPoint{7, 8}));
}

}  // namespace
