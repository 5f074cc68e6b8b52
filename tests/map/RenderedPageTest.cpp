// One page with something of every kind, painted through the image window as
// the map control shows it, and probed where only pixels tell: the raster's
// colour, the plain and the pattern fill, a pen's width, the band a fill mark
// is clipped to, captions, the grid's dots and the compass rose.
#include "map/MapDocument.h"
#include "map/MapPage.h"
#include "map/MapWindow.h"
#include "platform/Cp1251.h"

#include "GuiApp.h"
#include "RasterPixels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <string>

namespace {

constexpr TColorRef Back = 0x404040;

TMapObject& Polygon(TMapObjects& layer, std::initializer_list<TMapPoint> points, int width,
                    TColorRef color)
{
    TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
    o.LineWidth() = static_cast<uint8_t>(width);
    for (const TMapPoint& p : points)
        o.AddPoint(p.X, p.Y);
    o.SetColor(color);
    return o;
}

class RenderedPageTest : public ::testing::Test {
protected:
    RenderedPageTest()
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Page->BackBrush = TBrushSpec{TBrushStyle::Solid, Back};
        Page->GridStep = 100;
        Page->GridFlags = 0;  // lines without labels
        Page->SetWindow(&Window, 0, 0, 240, 160);

        // Library: a 4 x 2 pattern with pixels (0, 0) and (2, 1) set.
        TMapObjects& lib = *Doc.LibraryLayer;
        TMapObject& pattern = *lib.Get(lib.Add(ObjectRaster));
        pattern.SetSize(4, 2);
        SetRasterPixel(pattern, 0, 0);
        SetRasterPixel(pattern, 2, 1);

        TMapObjects& layer = *Page->GetLayer(Page->AddLayer());
        TMapObject& raster = *layer.Get(layer.Add(ObjectRaster));
        raster.SetSize(8, 8);
        raster.SetX(10);
        raster.SetY(10);
        SetRasterPixel(raster, 2, 2);
        raster.SetColor(0x00FF00);

        TMapObject& red = Polygon(layer, {{30, 10}, {60, 10}, {60, 40}, {30, 40}}, 0, 0x0000FF);
        red.Values.SetValue(ObjectCaptionID, Cp1251(u8"ЖЖЖ"));
        red.CaptionDY = 35;
        red.CaptionHeight = 20;
        red.SetLabelColor(0x808000);

        TMapObject& patterned =
            Polygon(layer, {{110, 10}, {150, 10}, {150, 40}, {110, 40}}, 0, 0x00FFFF);
        patterned.SymbolColor = 0xFF0000;
        patterned.SetLibraryIndex(0);

        Polygon(layer, {{10, 130}, {90, 130}}, 5, 0xFF00FF);

        // A network line with a fill mark 8 high but laid out 1 high: its
        // copies are cut to the band of 1 + 2 pixels round the line.
        const int mark = Doc.Marks->Add();
        Doc.Marks->Get(mark)->AddPrimitive(MarkRectangle, 0, -4, 10, 4, 0, 0, 0, 0, -1, 0x00FF00,
                                           0);
        TMapComms& level = *Page->Levels->Get(Page->Levels->Add());
        TMapComm& line = *level.Get(level.Add(0));
        line.AddNode(10, 100);
        line.AddNode(150, 100);
        line.SetFill(mark);
        TMapComm& captioned = *level.Get(level.Add(0));
        captioned.AddNode(170, 20);
        captioned.AddNode(230, 20);
        captioned.Color = 0xFFFFFF;
        captioned.Values.SetValue(CommCaptionID, Cp1251(u8"ЖЖ"));
        captioned.Label().Color = 0x0080FF;
        captioned.Label().FontSize = 16;
        captioned.Label().Alignment = 0x08;  // centre along, down across
    }

    // The colour at a pixel; a failure writes the image and names it.
    QColor At(int x, int y) { return Window.Image.pixelColor(x, y); }
    void Expect(int x, int y, TColorRef color, const char* what)
    {
        if (At(x, y) != ColorToQColor(color))
            Fail(std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                 ") is " + At(x, y).name().toStdString());
    }
    void Fail(const std::string& what)
    {
        const QString file = QDir::current().absoluteFilePath("RenderedPageTest.png");
        Window.Image.save(file);
        ADD_FAILURE() << what << "; image written to " << file.toStdString();
    }
    int Count(int x0, int y0, int x1, int y1, TColorRef color)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == ColorToQColor(color);
        return n;
    }

    TMapDocument Doc;
    TMapPage* Page = nullptr;
    TImageWindow Window;
};

TEST_F(RenderedPageTest, EveryKindShowsWhereItShould)
{
    Page->Paint();
    ASSERT_EQ(Window.Image.size(), QSize(240, 160));

    Expect(5, 5, Back, "background");
    Expect(12, 12, 0x00FF00, "set raster pixel");
    Expect(13, 12, Back, "clear raster pixel");
    Expect(45, 25, 0x0000FF, "polygon fill");
    // The pattern starts at the polygon's first point (110, 10).
    Expect(114, 12, 0xFF0000, "pattern set pixel");
    Expect(115, 12, 0x00FFFF, "pattern clear pixel");
    Expect(116, 13, 0xFF0000, "pattern set pixel of the second row");
    // A 5-unit polyline at zoom 100 is 5 pixels wide.
    if (Count(50, 120, 51, 140, 0xFF00FF) != 5)
        Fail("polyline width " + std::to_string(Count(50, 120, 51, 140, 0xFF00FF)));
    // The fill mark: rows 99 and 100 of the band show it, the rest of the
    // mark (rows 96 to 103) is clipped away.
    Expect(40, 99, 0x00FF00, "fill mark inside its band");
    Expect(40, 100, 0x00FF00, "fill mark inside its band");
    Expect(40, 97, Back, "fill mark outside its band");
    Expect(40, 102, Back, "fill mark outside its band");
    // Captions below their anchors.
    if (Count(30, 45, 90, 70, 0x808000) == 0)
        Fail("no pixel of the object's caption");
    if (Count(170, 20, 235, 45, 0x0080FF) == 0)
        Fail("no pixel of the line's caption");
    if (Count(30, 0, 90, 44, 0x808000) + Count(170, 0, 235, 19, 0x0080FF) != 0)
        Fail("caption pixels above their anchors");
    // The grid line at x = 100 is dotted (3 on, 3 off, transparent gaps); the
    // one at x = 0 is major, its gaps filled black.
    Expect(100, 54, 0x000000, "minor grid dot");
    Expect(100, 51, Back, "minor grid gap");
    Expect(0, 51, 0x000000, "major grid gap");
    // The compass rose in the bottom-right corner, red south of the equator.
    Expect(240 - 52 + 23, 160 - 52 + 23, 0x0000FF, "compass rose centre");
}

}  // namespace
