// A document changed through every public operation that moves, adds or
// removes something answers exactly as its twin that asks no index (every
// layer with PlainObjectSearch, every level set with PlainNodeSearch, every
// level with PlainLineSearch), after every step: the same written bytes, the
// same hit tests of objects and lines, the same drawing of the levels and the
// same automatic links.
#include "map/MapDocument.h"
#include "platform/RecordingDC.h"

#include "GuiApp.h"
#include "RichDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// Random choices drawn from a generator that both documents are given in the
// same state, so that they take the same steps.
class TChooser {
public:
    explicit TChooser(std::mt19937& rng) : FRng(rng) {}
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(FRng); }
    bool Chance(int percent) { return Rand(0, 99) < percent; }
    int Pick(int count) { return Rand(0, count - 1); }
    // Few distinct points, so that nodes meet and objects overlap; now and
    // then far out, or at the ends of the range.
    int32_t Coord()
    {
        if (Chance(3))
            return Chance(50) ? Min32 + Rand(0, 40) : Max32 - Rand(0, 40);
        if (Chance(10))
            return Rand(-100000, 100000);
        return 16 * Rand(-12, 12);
    }

private:
    std::mt19937& FRng;
};

// A document with two marks and a template line in the element library, and
// one page.
std::unique_ptr<TMapDocument> MakeDocument()
{
    auto doc = std::make_unique<TMapDocument>();
    for (int s : {16, 40}) {
        TMapMark& mark = *doc->Marks->Get(doc->Marks->Add());
        mark.AddPrimitive(MarkRectangle, 0, 0, s, s / 2, 0, 0, 0, 0, 0, 0, 1);
    }
    TMapObjects& lib = *doc->LibraryLayer;
    lib.Get(lib.Add(ObjectPolygon))->AddPoint(0, 0);
    lib.Get(0)->AddPoint(30, 20);
    TMapObject& marks = *lib.Get(lib.Add(ObjectMark));
    marks.Marks->Get(marks.Marks->Add())
        ->AddPrimitive(MarkEllipse, 0, 0, 24, 12, 0, 0, 0, 0, 0, 0, 1);
    TMapComms& templates = *doc->ElementLibrary->Get(doc->ElementLibrary->Add());
    TMapComm& device = *templates.Get(templates.Add(0));
    device.AddNode(0, 0);
    device.AddNode(16, 0);
    device.AddNode(16, 16);
    device.SetMark(1);
    doc->Pages->Add();
    return doc;
}

// The level sets of the document: the element library's, then every page's.
std::vector<TMapCommLevels*> LevelSetsOf(TMapDocument& doc)
{
    std::vector<TMapCommLevels*> sets{doc.ElementLibrary.get()};
    for (int p = 0; p < doc.Pages->Count(); ++p)
        sets.push_back(doc.Pages->Get(p)->Levels.get());
    return sets;
}

// The plain walks everywhere in the twin, also in what the last step made.
void UsePlainWalks(TMapDocument& doc)
{
    doc.LibraryLayer->PlainObjectSearch = true;
    for (int p = 0; p < doc.Pages->Count(); ++p) {
        TMapPage& page = *doc.Pages->Get(p);
        for (int l = 0; l < page.LayerCount(); ++l)
            page.GetLayer(l)->PlainObjectSearch = true;
    }
    for (TMapCommLevels* levels : LevelSetsOf(doc)) {
        levels->PlainNodeSearch = true;
        for (int l = 0; l < levels->Count(); ++l)
            levels->Get(l)->PlainLineSearch = true;
    }
}

// Gives an object a shape of its kind.
void Shape(TChooser& c, TMapObject& o)
{
    switch (o.Kind) {
    case ObjectRaster:
        o.SetSize(c.Rand(1, 40), c.Rand(1, 20));
        for (uint32_t& w : o.Bits)
            w = uint32_t(c.Rand(Min32, Max32));
        o.SetX(c.Coord());
        o.SetY(c.Coord());
        break;
    case ObjectPolygon:
        o.LineWidth() = uint8_t(c.Chance(50) ? 0 : c.Rand(1, 12));
        for (int k = c.Rand(1, 5); k > 0; --k)
            o.AddPoint(c.Coord(), c.Coord());
        break;
    case ObjectReference:
        o.SetX(c.Coord());
        o.SetY(c.Coord());
        o.SetLibraryIndex(c.Rand(0, 2));  // 2 names nothing
        o.SetColor(c.Chance(20) ? 0xFF000000u : 0);
        break;
    default:
        o.Marks->Get(o.Marks->Add())
            ->AddPrimitive(MarkRectangle, 0, 0, c.Rand(1, 50), c.Rand(1, 50), 0, 0, 0, 0, 0, 0, 1);
        o.SetColor(0);
        o.SetX(c.Coord());
        o.SetY(c.Coord());
        break;
    }
}

// Changes one object through one of its operations.
void EditObject(TChooser& c, TMapObject& o)
{
    const int n = o.PointCount();
    switch (c.Rand(0, 11)) {
    case 0: o.SetX(c.Coord()); break;
    case 1: o.SetY(c.Coord()); break;
    case 2: o.SetWidth(c.Chance(10) ? -c.Rand(1, 50) : c.Rand(0, 300)); break;
    case 3: o.SetHeight(c.Rand(0, 300)); break;
    case 4: o.AddPoint(c.Coord(), c.Coord()); break;
    case 5: o.InsertPoint(c.Rand(-1, n + 1), c.Coord(), c.Coord()); break;
    case 6: o.SetPoint(c.Rand(-1, n), c.Coord(), c.Coord()); break;
    case 7: o.DeletePoint(c.Rand(-1, n)); break;
    case 8: {
        std::vector<TMapPoint> points(size_t(c.Rand(0, 4)));
        for (TMapPoint& p : points)
            p = {c.Coord(), c.Coord()};
        o.SetPoints(points);
        break;
    }
    case 9: o.SetSize(c.Rand(0, 60), c.Rand(0, 30)); break;
    case 10: o.SetColor(uint32_t(c.Rand(0, 2)) << 24); break;
    default: o.SetLibraryIndex(c.Rand(-1, 2)); break;
    }
}

// Changes one line or one of its nodes.
void EditLine(TChooser& c, TMapComm& line)
{
    const int n = line.NodeCount();
    TMapCommNode* node = n > 0 ? line.GetNode(c.Pick(n)) : nullptr;
    const int op = c.Rand(0, 99);
    if (op < 25 || !node)
        line.AddNode(c.Coord(), c.Coord());
    else if (op < 40)
        line.InsertNode(c.Rand(0, n), c.Coord(), c.Coord());
    else if (op < 60)
        line.MoveNode(c.Pick(n), c.Coord(), c.Coord());
    else if (op < 70)
        line.DeleteNode(c.Pick(n));
    else if (op < 78)
        node->SetX(c.Coord());  // moves it without placing it
    else if (op < 82)
        node->SetY(c.Coord());
    else if (op < 92) {
        // A coupled node takes the object under it, and keeps it while it
        // stays over that object.
        node->Flags() |= NodeCoupled;
        node->FindObject();
        line.MoveNode(c.Pick(n), node->X, node->Y);
    } else
        line.SetMark(c.Rand(-1, 2));
}

// One step of a random history of the document.
void Step(TChooser& c, TMapDocument& doc)
{
    TMapPages& pages = *doc.Pages;
    if (pages.Count() == 0 || c.Chance(1)) {
        pages.Add();
        return;
    }
    TMapPage& page = *pages.Get(c.Pick(pages.Count()));
    TMapCommLevels& levels = *page.Levels;
    const int layers = page.LayerCount();
    const int op = c.Rand(0, 99);
    if (op < 1 && pages.Count() > 1) {
        pages.Delete(c.Pick(pages.Count()));
    } else if (op < 8 || layers == 0) {
        switch (c.Rand(0, 4)) {
        case 0: page.AddLayer(); break;
        case 1: page.InsertLayer(c.Rand(0, layers)); break;
        case 2: page.DeleteLayer(c.Pick(layers + 1)); break;
        case 3: page.MoveLayerUp(c.Pick(layers + 1)); break;
        default: page.MoveLayerDown(c.Pick(layers + 1)); break;
        }
    } else if (op < 45) {
        TMapObjects& layer = *page.GetLayer(c.Pick(layers));
        const int n = layer.Count();
        if (n == 0 || c.Chance(30)) {
            const int kind = c.Rand(ObjectRaster, ObjectMark);
            int at = n;
            if (c.Chance(50)) {
                layer.Add(kind);
            } else {
                at = c.Rand(0, n);
                layer.Insert(at, kind);
            }
            Shape(c, *layer.Get(at));
        } else if (c.Chance(15)) {
            layer.Delete(c.Pick(n));
        } else {
            EditObject(c, *layer.Get(c.Pick(n)));
        }
    } else if (op < 48) {
        // The library changes under the references; their bounds do not.
        TMapObject& shown = *doc.LibraryLayer->Get(c.Pick(2));
        shown.AddPoint(c.Coord(), c.Coord());
        shown.SetColor(uint32_t(c.Rand(0, 1)) << 24);
    } else if (op < 54 || levels.Count() == 0) {
        switch (c.Rand(0, 2)) {
        case 0: levels.Add(); break;
        case 1: levels.Insert(c.Rand(0, levels.Count())); break;
        default: levels.Delete(c.Rand(0, levels.Count())); break;
        }
    } else {
        TMapComms& level = *levels.Get(c.Pick(levels.Count()));
        const int n = level.Count();
        if (n == 0 || op < 62) {
            TMapComm& line = *level.Get(level.Add(0));
            if (c.Chance(20))
                line.SetMark(c.Rand(0, 1));
            for (int k = c.Rand(1, 4); k > 0; --k)
                line.AddNode(c.Coord(), c.Coord());
        } else if (op < 66) {
            level.AddCopy(*doc.ElementLibrary->Get(0)->Get(0), c.Coord(), c.Coord());
        } else if (op < 70) {
            level.Delete(c.Pick(n));
        } else {
            EditLine(c, *level.Get(c.Pick(n)));
        }
    }
}

std::vector<TCommLink> Links(const TMapCommNode& node)
{
    std::vector<TCommLink> links;
    for (int i = 0; i < node.LinkCount(); ++i)
        links.push_back(*node.GetLink(i));
    return links;
}

struct TTally {
    int Hits = 0, Queries = 0, Links = 0, Probes = 0, LineHits = 0, LineQueries = 0, Drawn = 0,
        Views = 0;
};

// The two level sets find the same lines at random points and at the edges of
// a line's box, and draw the same calls for a random view, often one that
// starts or ends at the edge of a line's box.
void ExpectSameLines(TChooser& c, TMapCommLevels& fast, TMapCommLevels& plain, TTally& tally)
{
    ASSERT_EQ(fast.Count(), plain.Count());
    for (int l = 0; l < fast.Count(); ++l) {
        const TMapComms& a = *fast.Get(l);
        const TMapComms& b = *plain.Get(l);
        std::vector<std::pair<int64_t, int64_t>> points;
        for (int k = 0; k < 3; ++k)
            points.push_back({c.Coord(), c.Coord()});
        if (a.Count() > 0) {
            const TMapComm& line = *a.Get(c.Pick(a.Count()));
            const int64_t x1 = int64_t(line.X) + line.Width, y1 = int64_t(line.Y) + line.Height;
            for (int64_t x : {int64_t(line.X) - 1, int64_t(line.X), (line.X + x1) / 2, x1, x1 + 1})
                for (int64_t y : {int64_t(line.Y) - 1, int64_t(line.Y), (line.Y + y1) / 2, y1})
                    points.push_back({x, y});
            // On a node, where a line is hit most often.
            if (line.NodeCount() > 0) {
                const TMapCommNode& node = *line.GetNode(c.Pick(line.NodeCount()));
                points.push_back({node.X, node.Y});
            }
        }
        for (auto [x, y] : points) {
            const int32_t px = int32_t(std::clamp<int64_t>(x, Min32, Max32));
            const int32_t py = int32_t(std::clamp<int64_t>(y, Min32, Max32));
            const TMapComm* hit = a.CommAt(px, py);
            const TMapComm* other = b.CommAt(px, py);
            ASSERT_EQ(hit ? hit->Index() : -1, other ? other->Index() : -1)
                << "level " << l << " at " << px << ", " << py;
            tally.LineHits += hit != nullptr;
            ++tally.LineQueries;
        }
    }
    if (fast.Count() == 0)
        return;
    const int zoom = c.Chance(10) ? c.Rand(-20, 0) : c.Chance(5) ? (1 << 24) + 1 : c.Rand(1, 400);
    const int w = c.Chance(10) ? -c.Rand(0, 50) : c.Rand(1, 400);
    const int h = c.Rand(1, 300);
    int64_t ox = c.Coord(), oy = c.Coord();
    const TMapComms& level = *fast.Get(c.Pick(fast.Count()));
    if (level.Count() > 0 && c.Chance(60) && zoom > 0) {
        const TMapComm& line = *level.Get(c.Pick(level.Count()));
        const int64_t spanX = int64_t(w) * 100 / zoom, spanY = int64_t(h) * 100 / zoom;
        ox = c.Chance(50) ? int64_t(line.X) + line.Width + c.Rand(-1, 1)
                          : int64_t(line.X) - spanX + c.Rand(-1, 1);
        oy = c.Chance(50) ? int64_t(line.Y) + line.Height + c.Rand(-1, 1)
                          : int64_t(line.Y) - spanY + c.Rand(-1, 1);
    }
    TRecordingDC drawn[2];
    fast.Draw(drawn[0], ox, oy, w, h, zoom);
    plain.Draw(drawn[1], ox, oy, w, h, zoom);
    ASSERT_EQ(drawn[0].Calls, drawn[1].Calls)
        << "zoom " << zoom << " view " << ox << "," << oy << " " << w << "x" << h;
    tally.Drawn += !drawn[0].Calls.empty();
    ++tally.Views;
}

// The two documents answer alike: bytes, hit tests at random points and at
// the edges of an object's bounds, and the links a node placed at a random
// point (often where nodes stand) makes.
void ExpectSame(TChooser& c, TMapDocument& fast, TMapDocument& plain, TTally& tally)
{
    ASSERT_EQ(MapBytes(fast), MapBytes(plain));
    const auto layersOf = [](TMapDocument& doc) {
        std::vector<TMapObjects*> layers{doc.LibraryLayer.get()};
        for (int p = 0; p < doc.Pages->Count(); ++p)
            for (int l = 0; l < doc.Pages->Get(p)->LayerCount(); ++l)
                layers.push_back(doc.Pages->Get(p)->GetLayer(l));
        return layers;
    };
    const std::vector<TMapObjects*> a = layersOf(fast), b = layersOf(plain);
    ASSERT_EQ(a.size(), b.size());
    for (size_t l = 0; l < a.size(); ++l) {
        std::vector<std::pair<int64_t, int64_t>> points;
        for (int k = 0; k < 3; ++k)
            points.push_back({c.Coord(), c.Coord()});
        if (a[l]->Count() > 0) {
            const TMapObject& o = *a[l]->Get(c.Pick(a[l]->Count()));
            const int64_t x1 = int64_t(o.X) + o.Width, y1 = int64_t(o.Y) + o.Height;
            for (int64_t x : {int64_t(o.X) - 1, int64_t(o.X), (o.X + x1) / 2, x1, x1 + 1})
                for (int64_t y : {int64_t(o.Y), (o.Y + y1) / 2, y1 + 1})
                    points.push_back({x, y});
        }
        for (auto [x, y] : points) {
            const int32_t px = int32_t(std::clamp<int64_t>(x, Min32, Max32));
            const int32_t py = int32_t(std::clamp<int64_t>(y, Min32, Max32));
            const int hit = a[l]->ObjectAt(px, py);
            ASSERT_EQ(hit, b[l]->ObjectAt(px, py)) << "layer " << l << " at " << px << ", " << py;
            tally.Hits += hit >= 0;
            ++tally.Queries;
        }
    }

    const std::vector<TMapCommLevels*> fastSets = LevelSetsOf(fast), plainSets = LevelSetsOf(plain);
    ASSERT_EQ(fastSets.size(), plainSets.size());
    for (size_t s = 0; s < fastSets.size(); ++s) {
        ExpectSameLines(c, *fastSets[s], *plainSets[s], tally);
        if (::testing::Test::HasFatalFailure())
            return;
    }

    TMapPage& fastPage = *fast.Pages->Get(0);
    TMapPage& plainPage = *plain.Pages->Get(0);
    if (fastPage.Levels->Count() == 0)
        return;
    const int level = c.Pick(fastPage.Levels->Count());
    int32_t x = c.Coord(), y = c.Coord();
    const TMapComms& lv = *fastPage.Levels->Get(level);
    if (lv.Count() > 0 && c.Chance(70)) {
        const TMapComm& line = *lv.Get(c.Pick(lv.Count()));
        if (line.NodeCount() > 0) {
            const TMapCommNode& at = *line.GetNode(c.Pick(line.NodeCount()));
            x = at.X;
            y = at.Y;
        }
    }
    std::vector<TCommLink> made[2];
    int i = 0;
    for (TMapPage* page : {&fastPage, &plainPage}) {
        TMapComms& probeLevel = *page->Levels->Get(level);
        TMapComm& probe = *probeLevel.Get(probeLevel.Add(0));
        probe.AddNode(x, y);
        made[i++] = Links(*probe.GetNode(0));
    }
    ASSERT_EQ(made[0], made[1]) << "a node placed at " << x << ", " << y;
    ASSERT_EQ(MapBytes(fast), MapBytes(plain));
    for (TMapPage* page : {&fastPage, &plainPage}) {
        TMapComms& probeLevel = *page->Levels->Get(level);
        probeLevel.Delete(probeLevel.Count() - 1);
    }
    tally.Links += int(made[0].size());
    ++tally.Probes;
}

TEST(IndexedDocument, AnswersAsThePlainWalksAfterEveryChange)
{
    TTally tally;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto fast = MakeDocument();
        auto plain = MakeDocument();
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            UsePlainWalks(*plain);
            const std::mt19937 start = rng;
            for (TMapDocument* doc : {fast.get(), plain.get()}) {
                rng = start;
                TChooser c(rng);
                Step(c, *doc);
            }
            UsePlainWalks(*plain);
            TChooser c(rng);
            ExpectSame(c, *fast, *plain, tally);
            if (HasFatalFailure())
                return;
        }
    }
    // The histories are crowded enough for the answers to mean something.
    EXPECT_GT(tally.Hits, tally.Queries / 10);
    EXPECT_GT(tally.Links, tally.Probes / 2);
    EXPECT_GT(tally.LineHits, tally.LineQueries / 20);
    EXPECT_GT(tally.Drawn, tally.Views / 4);
}

// A load builds the indices in bulk (the layers' spatial index at the end of
// each layer, the nodes entered as their line is read): the loaded document
// answers as its twin from the same bytes with the plain walks, and goes on
// doing so through the same changes.
TEST(IndexedDocument, AnswersAsThePlainWalksAfterALoad)
{
    TTally tally;
    // A document with layers, levels and lines, made by a random history.
    auto made = MakeDocument();
    std::mt19937 history(99);
    for (int step = 0; step < 200; ++step) {
        TChooser c(history);
        Step(c, *made);
    }
    TFileBuffer saved;
    ASSERT_TRUE(made->WriteMap(saved));
    const std::vector<uint8_t> bytes = saved.Bytes();
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::unique_ptr<TMapDocument> docs[2];
        for (auto& doc : docs) {
            doc = std::make_unique<TMapDocument>();
            TFileBuffer file(bytes);
            ASSERT_EQ(doc->ReadMap(file), MapFileOK);
        }
        TMapDocument& fast = *docs[0];
        TMapDocument& plain = *docs[1];
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(step);
            UsePlainWalks(plain);
            TChooser check(rng);
            ExpectSame(check, fast, plain, tally);
            if (HasFatalFailure())
                return;
            const std::mt19937 start = rng;
            for (TMapDocument* doc : {&fast, &plain}) {
                rng = start;
                TChooser c(rng);
                Step(c, *doc);
            }
        }
    }
    EXPECT_GT(tally.Hits, tally.Queries / 10);
    EXPECT_GT(tally.LineHits, tally.LineQueries / 20);
}

}  // namespace
