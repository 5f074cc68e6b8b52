#include "map/MapMarks.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"

#include <gtest/gtest.h>

namespace {

using K = TDrawCall::TKind;

TPenSpec SolidPen(int width, TColorRef color) { return {TPenStyle::Solid, width, color}; }

}  // namespace

TEST(MapMarkDraw, PointsScaleAfterTheOffsetIsAdded)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkRectangle, 3, 5, 9, 9, 0, 0, 0, 0, 0x0000FF, 0x00FF00, 2);
    TRecordingDC dc;
    m.Draw(dc, 10, 20, 50);
    ASSERT_EQ(dc.Calls.size(), 1u);
    const TDrawCall& c = dc.Calls[0];
    EXPECT_EQ(c.Kind, K::Rectangle);
    EXPECT_EQ(c.Points, (std::vector<TPoint>{{6, 12}, {9, 14}}));  // (13, 25) * 0.5, cut
    EXPECT_EQ(c.Pen, SolidPen(1, 0x0000FF));
    EXPECT_EQ(c.Brush, (TBrushSpec{TBrushStyle::Solid, 0x00FF00}));
    // Negative products are cut toward zero too.
    dc.Calls.clear();
    m.Draw(dc, -10, -20, 50);
    EXPECT_EQ(dc.Calls[0].Points[0], (TPoint{-3, -7}));
}

TEST(MapMarkDraw, ThinLinesByMode)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkLine, 0, 0, 10, 0, 0, 0, 0, 0, 0x123456, -1, 1);
    m.AddPrimitive(MarkRectangle, 0, 0, 10, 10, 0, 0, 0, 0, 0x123456, -1, 1);
    struct Case {
        int mode;
        float zoom;
        TPenStyle linePen;
        int lineWidth;
    };
    for (const Case c :
         {Case{MarkModeObject, 50, TPenStyle::None, 0}, Case{MarkModeLine, 50, TPenStyle::Solid, 0},
          Case{MarkModeObject, 150, TPenStyle::Solid, 1},
          Case{MarkModeObject, 200, TPenStyle::Solid, 2}}) {
        TRecordingDC dc;
        m.DrawEx(dc, 0, 0, c.zoom, c.mode);
        ASSERT_EQ(dc.Calls.size(), 2u);
        EXPECT_EQ(dc.Calls[0].Kind, K::LineTo);
        EXPECT_EQ(dc.Calls[0].Pen.Style, c.linePen) << c.mode << " " << c.zoom;
        if (c.linePen != TPenStyle::None) {
            EXPECT_EQ(dc.Calls[0].Pen.Width, c.lineWidth);
        }
        // A rectangle keeps its thinnest outline in both modes; its brush is hollow.
        EXPECT_EQ(dc.Calls[1].Pen, SolidPen(c.lineWidth, 0x123456));
        EXPECT_EQ(dc.Calls[1].Brush.Style, TBrushStyle::None);
    }
}

TEST(MapMarkDraw, EveryKindAndTheStateAfter)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkEllipse, 0, 0, 4, 2, 0, 0, 0, 0, -1, 0xFF, 1);
    m.AddPrimitive(MarkQuadrangle, 0, 0, 4, 0, 4, 4, 0, 4, 0, 0, 1);
    m.AddPrimitive(MarkTriangle, 0, 0, 4, 0, 0, 4, 9, 9, 0, 0, 1);
    m.AddPrimitive(MarkArc, 0, 0, 4, 4, 4, 2, 2, 0, 0, -1, 1);
    m.AddPrimitive(0, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 1);  // another kind: nothing
    TRecordingDC dc;
    const TPenSpec before = SolidPen(7, 0xABCDEF);
    dc.SetPen(before);
    m.Draw(dc, 1, 1, 100);
    ASSERT_EQ(dc.Calls.size(), 4u);
    EXPECT_EQ(dc.Calls[0].Kind, K::Ellipse);
    EXPECT_EQ(dc.Calls[0].Pen.Style, TPenStyle::None);
    EXPECT_EQ(dc.Calls[1].Kind, K::Polygon);
    EXPECT_EQ(dc.Calls[1].Points.size(), 4u);
    EXPECT_EQ(dc.Calls[2].Points, (std::vector<TPoint>{{1, 1}, {5, 1}, {1, 5}}));
    EXPECT_EQ(dc.Calls[3].Kind, K::Arc);
    EXPECT_EQ(dc.Calls[3].Points, (std::vector<TPoint>{{1, 1}, {5, 5}, {5, 3}, {3, 1}}));
    EXPECT_EQ(dc.Pen(), before);  // the primitive's pen is released

    TRecordingDC none;
    lib.Get(lib.Add())->Draw(none, 0, 0, 100);
    EXPECT_TRUE(none.Calls.empty());
}

TEST(MapMarkDraw, PaintsOnAnImage)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkRectangle, 0, 0, 10, 10, 0, 0, 0, 0, 0x000000, 0x0000FF, 1);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TPainterDC dc(image);
        m.Draw(dc, 2, 2, 100);
    }
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::black));   // outline
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(255, 0, 0));   // fill
    EXPECT_EQ(QColor(image.pixel(12, 5)), QColor(Qt::white));  // right edge excluded
}

TEST(MapMarkDraw, HugeOffsetsSaturate)
{
    TMapMarks lib;
    TMapMark& m = *lib.Get(lib.Add());
    m.AddPrimitive(MarkLine, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, 0, 0, 0, 0,
                   INT32_MAX);
    TRecordingDC dc;
    m.DrawEx(dc, INT64_MAX / 2, INT64_MIN / 2, 1e30f, MarkModeLine);
    ASSERT_EQ(dc.Calls.size(), 1u);
    EXPECT_EQ(dc.Calls[0].Points[0].X, INT64_MAX);
    EXPECT_EQ(dc.Calls[0].Points[0].Y, INT64_MIN);
}
