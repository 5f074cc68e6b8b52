// The spatial index of a layer against the plain search: the same answers for
// layers of every kind of object, changed in every way after they were added.
#include "map/MapDocument.h"
#include "map/MapObjects.h"
#include "platform/Numeric.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// A document whose library layer holds a polyline (0), a mark object with
// marks of three sizes (1) and a raster (2), and random layers on it.
class LayerIndexTest : public ::testing::Test {
protected:
    LayerIndexTest()
    {
        TMapObjects& lib = *Doc.LibraryLayer;
        TMapObject& line = *lib.Get(lib.Add(ObjectPolygon));
        line.AddPoint(0, 0);
        line.AddPoint(40, 30);
        line.LineWidth() = 2;
        TMapObject& marks = *lib.Get(lib.Add(ObjectMark));
        for (int s : {10, 20, 300})
            marks.Marks->Get(marks.Marks->Add())
                ->AddPrimitive(MarkRectangle, 0, 0, s, s / 2, 0, 0, 0, 0, 0, 0, 1);
        TMapObject& raster = *lib.Get(lib.Add(ObjectRaster));
        raster.SetSize(8, 4);
        raster.Bits = {0x0F000000u, 0xF0000000u, 0x0F000000u, 0xF0000000u};
    }

    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }
    bool Chance(int percent) { return Rand(0, 99) < percent; }
    // Mostly a crowded area around the origin, sometimes the ends of the range.
    int32_t Coord()
    {
        if (Chance(4))
            return Chance(50) ? Min32 + Rand(0, 100) : Max32 - Rand(0, 100);
        return Rand(-1500, 1500);
    }

    // Gives a new object of the layer a shape of its kind.
    void Shape(TMapObject& o)
    {
        switch (o.Kind) {
        case ObjectRaster:
            o.SetSize(Rand(1, 70), Rand(1, 20));
            for (uint32_t& w : o.Bits)
                w = static_cast<uint32_t>(Rng());
            o.SetX(Coord());
            o.SetY(Coord());
            break;
        case ObjectPolygon: {
            const int widths[] = {0, 0, 0, 1, 3, 7, 8, 15};
            o.LineWidth() = static_cast<uint8_t>(widths[Rand(0, 7)]);
            const int32_t cx = Coord(), cy = Coord();
            const int spread = Chance(10) ? 2000 : 200;
            for (int k = Rand(1, 6); k > 0; --k) {
                const int64_t x = int64_t(cx) + Rand(-spread, spread);
                const int64_t y = int64_t(cy) + Rand(-spread, spread);
                o.AddPoint(ClampToInt32(x), ClampToInt32(y));
            }
            if (Chance(3)) {  // across the whole range
                o.AddPoint(Min32, Coord());
                o.AddPoint(Max32, Coord());
            }
            break;
        }
        case ObjectReference:
            o.SetX(Coord());
            o.SetY(Coord());
            o.SetLibraryIndex(Rand(0, 3));  // 3 names nothing
            o.SetColor(uint32_t(Chance(20) ? 0xFF : Rand(0, 3)) << 24);
            break;
        default:
            for (int k = Rand(0, 2); k > 0; --k) {
                TMapMark& mark = *o.Marks->Get(o.Marks->Add());
                mark.AddPrimitive(MarkEllipse, 0, 0, Rand(1, 60), Rand(1, 60), 0, 0, 0, 0, 0, 0, 1);
            }
            o.SetColor(uint32_t(Chance(20) ? 0xFF : Rand(0, 1)) << 24);
            o.SetX(Coord());
            o.SetY(Coord());
            break;
        }
    }

    void AddRandom(TMapObjects& layer, int index)
    {
        const int kind = Rand(ObjectRaster, ObjectMark);
        if (index < 0) {
            index = layer.Add(kind);
        } else {
            layer.Insert(index, kind);
        }
        Shape(*layer.Get(index));
    }

    // The index and the plain search agree at the point.
    void ExpectSame(TMapObjects& layer, int32_t x, int32_t y)
    {
        layer.PlainObjectSearch = true;
        const int plain = layer.ObjectAt(x, y);
        layer.PlainObjectSearch = false;
        const int indexed = layer.ObjectAt(x, y);
        ASSERT_EQ(indexed, plain) << "at " << x << ", " << y;
        Hits += plain >= 0;
        ++Queries;
    }

    // At random points, and at the corners of the bounds of the object (a
    // random one when none is given) and just outside them.
    void Probe(TMapObjects& layer, const TMapObject* object = nullptr)
    {
        for (int q = 0; q < 3; ++q)
            ExpectSame(layer, Coord(), Coord());
        if (layer.Count() == 0)
            return;
        const TMapObject& o = object ? *object : *layer.Get(Rand(0, layer.Count() - 1));
        const int64_t x1 = int64_t(o.X) + o.Width, y1 = int64_t(o.Y) + o.Height;
        for (int64_t x : {int64_t(o.X) - 1, int64_t(o.X), (o.X + x1) / 2, x1, x1 + 1})
            for (int64_t y : {int64_t(o.Y) - 1, int64_t(o.Y), (o.Y + y1) / 2, y1, y1 + 1})
                ExpectSame(layer, ClampToInt32(x), ClampToInt32(y));
    }

    TMapDocument Doc;
    std::mt19937 Rng;
    int Hits = 0;
    int Queries = 0;
};

TEST_F(LayerIndexTest, AnswersAsThePlainSearchWhileTheLayerChanges)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Rng.seed(seed);
        TMapObjects layer(&Doc, nullptr);
        for (int step = 0; step < 400; ++step) {
            const int n = layer.Count();
            const int op = Rand(0, 99);
            if (op < 30 || n == 0) {
                AddRandom(layer, -1);
            } else if (op < 40) {
                AddRandom(layer, Rand(0, n));
            } else if (op < 50) {
                // Sometimes one that waits to be re-entered.
                const int i = Rand(0, n - 1);
                if (Chance(50))
                    layer.Get(i)->SetX(Coord());
                layer.Delete(i);
            } else if (op < 55) {
                // Changed twice between two searches: re-entered once, at the next.
                TMapObject& o = *layer.Get(Rand(0, n - 1));
                o.SetX(Coord());
                o.SetHeight(Rand(0, 400));
            } else if (op < 95) {
                // A pointer kept across a search, then changed through it.
                TMapObject* o = layer.Get(Rand(0, n - 1));
                Probe(layer);
                if (op < 65) {
                    o->AddPoint(Coord(), Coord());
                } else if (op < 80) {
                    o->SetX(ClampToInt32(int64_t(o->X) + Rand(-300, 300)));
                    o->SetY(Chance(10) ? Coord() : ClampToInt32(int64_t(o->Y) + Rand(-300, 300)));
                    if (Chance(10))
                        o->SetWidth(Rand(-5, 500));  // negative: bounds no point lies in
                } else if (op < 85) {
                    o->SetColor(uint32_t(Rand(0, 3)) << 24);  // marks change size
                } else if (op < 90) {
                    o->SetSize(Rand(0, 50), Rand(0, 50));  // rasters only
                    for (uint32_t& w : o->Bits)
                        w = static_cast<uint32_t>(Rng());
                } else {
                    o->SetLibraryIndex(Rand(0, 3));  // references take the size
                }
                Probe(layer, o);
            } else {
                // The library changes under the references; their bounds do not.
                Doc.LibraryLayer->Get(0)->AddPoint(Rand(0, 200), Rand(0, 200));
                Doc.LibraryLayer->Get(2)->Bits[Rand(0, 3)] ^= 0x81000000u;
            }
            Probe(layer);
        }
        for (int i = 0; i < layer.Count(); ++i)
            ASSERT_EQ(layer.Get(i)->LayerPosition(), i);
    }
    // The layers are crowded enough for the answers to mean something.
    EXPECT_GT(Hits, Queries / 10);
}

TEST_F(LayerIndexTest, LayerReadFromAChunkAnswersAsThePlainSearch)
{
    Rng.seed(99);
    TMapObjects source(&Doc, nullptr);
    for (int i = 0; i < 300; ++i)
        AddRandom(source, -1);
    const auto bytes = Written(source);

    // Read into a layer that was searched before: nothing of its old index stays.
    TMapObjects layer(&Doc, nullptr);
    for (int i = 0; i < 50; ++i)
        AddRandom(layer, -1);
    layer.ObjectAt(0, 0);
    TFileBuffer f(bytes);
    ASSERT_EQ(layer.ReadFromFile(f, 0), bytes.size());
    ASSERT_EQ(layer.Count(), source.Count());
    for (int i = 0; i < 400; ++i)
        Probe(layer);
    EXPECT_GT(Hits, Queries / 10);

    // An object of the searched layer reads the chunk of another object of its
    // kind, whole or cut short (a raster then keeps the position it read).
    for (int i = 0; i < 200; ++i) {
        const TMapObject& from = *source.Get(Rand(0, source.Count() - 1));
        TMapObject* o = layer.Get(Rand(0, layer.Count() - 1));
        if (o->Kind != from.Kind)
            continue;
        Probe(layer);
        auto chunk = Written(from);
        if (Chance(30))
            chunk.resize(static_cast<size_t>(Rand(20, 40)));
        TFileBuffer one(chunk);
        o->ReadFromFile(one, 0);
        Probe(layer, o);
    }

    // Reading the same layer again over its built index.
    TFileBuffer again(bytes);
    ASSERT_EQ(layer.ReadFromFile(again, 0), bytes.size());
    for (int i = 0; i < 100; ++i)
        Probe(layer);
}

// A crowd of objects in one cell, built whole, moves away one by one and
// gathers again elsewhere: the cell's list grows and shrinks through every
// size, the room it leaves is taken again or given back, and the points and
// views keep the plain answers throughout.
TEST_F(LayerIndexTest, CrowdsThatMoveAwayAndGatherAnswerAsThePlainSearch)
{
    Rng.seed(5);
    TMapObjects source(&Doc, nullptr);
    constexpr int crowd = 5000;
    for (int i = 0; i < crowd; ++i) {
        TMapObject& o = *source.Get(source.Add(ObjectRaster));
        o.SetSize(Rand(1, 3), Rand(1, 3));
        for (uint32_t& w : o.Bits)
            w = ~0u;
        o.SetX(Rand(0, 2));
        o.SetY(Rand(0, 2));
    }
    for (int i = 0; i < 200; ++i)
        AddRandom(source, -1);
    const auto bytes = Written(source);
    TMapObjects layer(&Doc, nullptr);
    TFileBuffer f(bytes);
    ASSERT_EQ(layer.ReadFromFile(f, 0), bytes.size());

    std::vector<TMapObject*> plain, indexed;
    // The view query against the test an object's drawing passes.
    const auto expectSameView = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        plain.clear();
        for (int i = 0; i < layer.Count(); ++i) {
            TMapObject* o = layer.Get(i);
            if (o->X <= x1 && int64_t(o->X) + o->Width >= x0 && o->Y <= y1 &&
                int64_t(o->Y) + o->Height >= y0)
                plain.push_back(o);
        }
        layer.ObjectsToDraw(x0, y0, x1, y1, indexed);
        ASSERT_EQ(indexed, plain) << "view " << x0 << "," << y0 << " to " << x1 << "," << y1;
    };
    const auto check = [&] {
        // Where the crowd was built, and where it gathers.
        for (int q = 0; q < 5; ++q) {
            ExpectSame(layer, Rand(-1, 4), Rand(-1, 4));
            ExpectSame(layer, 1000 + Rand(-1, 4), -1000 + Rand(-1, 4));
        }
        Probe(layer);
        expectSameView(-10, -10, 10, 10);
        expectSameView(990, -1010, 1010, -990);
        expectSameView(Coord(), Coord(), Coord(), Coord());
        const int32_t x = Coord(), y = Coord();
        expectSameView(x, y, int64_t(x) + Rand(0, 3000), int64_t(y) + Rand(0, 3000));
    };
    check();
    for (int round = 0; round < 2; ++round) {
        // Away from the crowd, into cells of their own...
        for (int i = 0; i < crowd; ++i) {
            TMapObject& o = *layer.Get(i);
            o.SetX(Rand(-1500, 1500) * 16);
            o.SetY(Rand(-1500, 1500) * 16);
            if (i % 100 == 0)
                check();
            if (HasFatalFailure())
                return;
        }
        // ...and together again in another cell, some of them deleted.
        for (int i = crowd - 1; i >= 0; --i) {
            if (i % 7 == 0 && round == 1) {
                layer.Delete(i);
                continue;
            }
            TMapObject& o = *layer.Get(i);
            o.SetX(1000 + Rand(0, 2));
            o.SetY(-1000 + Rand(0, 2));
            if (i % 100 == 0)
                check();
            if (HasFatalFailure())
                return;
        }
        check();
    }
    EXPECT_GT(Hits, Queries / 10);
}

}  // namespace
