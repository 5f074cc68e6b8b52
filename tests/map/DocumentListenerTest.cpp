// What a document's listeners are told before its pages, layers, objects,
// levels and lines go, for every way they can go.
#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TNotices = std::vector<std::string>;

// Two pages "P0" and "P1", each with two layers L0, L1 of two objects O0, O1
// and two levels V0, V1 of two lines C0, C1; the library layer "lib" with two
// objects and the element library "lib" with two levels of two lines. Every
// element is known by its label, and each label by a test of whether the
// element is still where it was put.
class TLabelledDocument {
public:
    // Members are initialised in the order they are declared, so Doc already holds the document
    // when FDoc copies its raw pointer.
    TLabelledDocument() : Doc(std::make_unique<TMapDocument>()), FDoc(Doc.get())
    {
        // Names grow from the outside in: the first object in the second layer of the first page
        // is known as "object P0.L1.O0".
        for (int p = 0; p < 2; ++p) {
            TMapPage& page = *Doc->Pages->Get(Doc->Pages->Add());
            const std::string name = "P" + std::to_string(p);
            // The lookup goes through FDoc because Doc is already null while Doc.reset() runs the
            // document's destructor, which still sends notices. The capture refers to the page
            // itself and not to a variable of this loop, so it stays good after the pass ends.
            Label(&page, "page " + name, [this, &page] {
                for (int i = 0; i < FDoc->Pages->Count(); ++i)
                    if (FDoc->Pages->Get(i) == &page)
                        return true;
                return false;
            });
            for (int l = 0; l < 2; ++l) {
                TMapObjects& layer = *page.GetLayer(page.AddLayer());
                AddObjects(layer, name + ".L" + std::to_string(l));
                Label(&layer, "layer " + name + ".L" + std::to_string(l),
                      [&page, &layer] { return page.IndexOfLayer(&layer) >= 0; });
            }
            AddLevels(*page.Levels, name);
        }
        AddObjects(*Doc->LibraryLayer, "lib");
        // The library layer hangs directly on the document and is in no list it could be looked up
        // in, so it is never marked as gone.
        Label(Doc->LibraryLayer.get(), "layer lib", [] { return true; });
        AddLevels(*Doc->ElementLibrary, "lib");
    }

    // The label of an element told, marked when it is no longer whole.
    std::string Told(const void* element) const
    {
        // The test runs now, inside the notice. An element told only after it had left its list
        // would come out as "object P1.L0.O0 (gone)" and fail the comparison. The tests read the
        // element or its holder, so Told must be asked while both still exist.
        const auto it = FLabels.find(element);
        if (it == FLabels.end())
            return "unknown";
        return it->second.first + (it->second.second() ? "" : " (gone)");
    }

    std::unique_ptr<TMapDocument> Doc;
    // The document also while Doc lets go of it.
    TMapDocument* const FDoc;

private:
    void Label(const void* element, std::string label, std::function<bool()> inPlace)
    {
        FLabels[element] = {std::move(label), std::move(inPlace)};
    }
    void AddObjects(TMapObjects& layer, const std::string& name)
    {
        for (int o = 0; o < 2; ++o) {
            TMapObject& object = *layer.Get(layer.Add(ObjectPolygon));
            object.AddPoint(10 * o, 0);
            // Checked both ways: the position the object gives for itself has to be the place
            // where the layer holds this very object.
            Label(&object, "object " + name + ".O" + std::to_string(o), [&layer, &object] {
                const int at = object.LayerPosition();
                return layer.Get(at) == &object;
            });
        }
    }
    void AddLevels(TMapCommLevels& levels, const std::string& name)
    {
        for (int v = 0; v < 2; ++v) {
            TMapComms& level = *levels.Get(levels.Add());
            const std::string levelName = name + ".V" + std::to_string(v);
            Label(&level, "level " + levelName,
                  [&levels, &level] { return levels.IndexOf(&level) >= 0; });
            // The level number is not part of the coordinates, so C1 of V0 and C1 of V1 both run
            // from (100, 0) to (100, 50).
            for (int c = 0; c < 2; ++c) {
                TMapComm& line = *level.Get(level.Add(0));
                // Linked to the line of the other level at the same point.
                line.AddNode(100 * c, 0);
                line.AddNode(100 * c, 50);
                Label(&line, "line " + levelName + ".C" + std::to_string(c),
                      [&level, &line] { return level.GetIndex(&line).second >= 0; });
            }
        }
    }

    // Keyed by bare address and owning nothing. Entries stay after their elements are freed, so a
    // key may point to nothing later on.
    std::map<const void*, std::pair<std::string, std::function<bool()>>> FLabels;
};

// Writes down every notice with the label of what it names.
class TRecorder : public TMapDocumentListener {
public:
    // The labelled document is kept by reference and has to outlive the recorder, so declare it
    // first.
    explicit TRecorder(const TLabelledDocument& doc) : FDoc(doc) {}
    TNotices Notices;

    void PageDeleting(TMapDocument&, TMapPage& page) override
    {
        // The label becomes text at once, because the page no longer exists when the notices are
        // compared.
        Notices.push_back(FDoc.Told(&page));
    }
    void LayerDeleting(TMapDocument&, TMapObjects& layer) override
    {
        Notices.push_back(FDoc.Told(&layer));
    }
    void ObjectDeleting(TMapDocument&, TMapObject& object) override
    {
        Notices.push_back(FDoc.Told(&object));
    }
    void LevelDeleting(TMapDocument&, TMapComms& level) override
    {
        Notices.push_back(FDoc.Told(&level));
    }
    void LineDeleting(TMapDocument&, TMapComm& line) override
    {
        Notices.push_back(FDoc.Told(&line));
    }
    void ContentDeleting(TMapDocument& document) override
    {
        // Compared with the raw pointer, since the owning one is already null while the destructor
        // sends this notice.
        Notices.push_back(&document == FDoc.FDoc ? "content" : "content of another");
    }

private:
    const TLabelledDocument& FDoc;
};

// The notices of an element and all it holds, in the order they are sent.
TNotices Cat(std::initializer_list<TNotices> parts)
{
    TNotices all;
    for (const TNotices& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
TNotices Layer(const std::string& name)
{
    // A holder is told before what it holds; Level and Page keep the same rule.
    return {"layer " + name, "object " + name + ".O0", "object " + name + ".O1"};
}
TNotices Level(const std::string& name)
{
    return {"level " + name, "line " + name + ".C0", "line " + name + ".C1"};
}
TNotices Page(const std::string& name)
{
    // A page makes 13 notices: its own, then three for each of its two layers and three for each
    // of its two levels.
    return Cat({{"page " + name},
                Layer(name + ".L0"),
                Layer(name + ".L1"),
                Level(name + ".V0"),
                Level(name + ".V1")});
}
TNotices Content()
{
    // 36 notices in all: one for the content, 13 for each page, six for the library levels and
    // three for the library layer, which comes last.
    return Cat(
        {{"content"}, Page("P0"), Page("P1"), Level("lib.V0"), Level("lib.V1"), Layer("lib")});
}

std::vector<uint8_t> Written(const std::function<uint32_t(TFileBuffer&)>& write)
{
    // The number that write returns is dropped. The writers called as statements return 0 just to
    // fit the signature.
    TFileBuffer file;
    write(file);
    return file.Bytes();
}

TEST(DocumentListener, EveryWayToDeleteTellsWhatGoesInOrder)
{
    TMapDocument empty;
    // The bytes read over a filled document come from empty ones, so whatever a reader tells is
    // about the old content.
    const std::vector<uint8_t> emptyMap = Written([&](TFileBuffer& f) {
        empty.WriteMap(f);
        return 0;
    });
    const std::vector<uint8_t> emptyLibrary = Written([&](TFileBuffer& f) {
        WriteElementLibrary(empty, f);
        return 0;
    });
    // Only the marks are written, with no levels behind them. Reading this takes another path
    // through ReadElementLibrary than emptyLibrary does, as the order expected below shows.
    const std::vector<uint8_t> marksOnly =
        Written([&](TFileBuffer& f) { return empty.Marks->WriteToFile(f, 0); });
    const std::vector<uint8_t> emptyLayer =
        Written([&](TFileBuffer& f) { return TMapObjects(nullptr, nullptr).WriteToFile(f, 0); });
    const std::vector<uint8_t> emptyLevel =
        Written([&](TFileBuffer& f) { return TMapComms(nullptr, nullptr).WriteToFile(f, 0); });
    const std::vector<uint8_t> emptyLevels =
        Written([&](TFileBuffer& f) { return TMapCommLevels(nullptr, nullptr).WriteToFile(f, 0); });
    const std::vector<uint8_t> emptyPages =
        Written([&](TFileBuffer& f) { return empty.Pages->WriteToFile(f, 0); });

    const auto page = [](TMapDocument& d, int i) { return d.Pages->Get(i); };
    // Each call builds its own buffer, so the same bytes can serve several cases.
    const auto read = [](const std::vector<uint8_t>& bytes, auto&& reader) {
        TFileBuffer file(bytes);
        reader(file);
    };
    // Expected is the whole list: a missing, extra or misplaced notice fails the case, and an
    // empty list means silence.
    struct TCase {
        const char* Name;
        std::function<void(TMapDocument&)> Delete;
        TNotices Expected;
    };
    // The lambdas capture by reference, so the byte vectors and the two helpers above have to be
    // declared before this table and live as long.
    const TCase cases[] = {
        {"page", [&](TMapDocument& d) { d.Pages->Delete(1); }, Page("P1")},
        {"layer", [&](TMapDocument& d) { page(d, 0)->DeleteLayer(1); }, Layer("P0.L1")},
        {"object",
         [&](TMapDocument& d) { page(d, 1)->GetLayer(0)->Delete(0); },
         {"object P1.L0.O0"}},
        {"level", [&](TMapDocument& d) { page(d, 0)->Levels->Delete(0); }, Level("P0.V0")},
        {"line",
         [&](TMapDocument& d) { page(d, 1)->Levels->Get(1)->Delete(1); },
         {"line P1.V1.C1"}},
        {"library object", [&](TMapDocument& d) { d.LibraryLayer->Delete(1); }, {"object lib.O1"}},
        {"element library level", [&](TMapDocument& d) { d.ElementLibrary->Delete(1); },
         Level("lib.V1")},
        {"element library line",
         [&](TMapDocument& d) { d.ElementLibrary->Get(0)->Delete(0); },
         {"line lib.V0.C0"}},
        // The readers empty their lists before they read, from the back or the front.
        {"a layer read over",
         [&](TMapDocument& d) {
             // The layer itself stays, so only its objects are told, the last one first.
             read(emptyLayer, [&](TFileBuffer& f) { page(d, 0)->GetLayer(0)->ReadFromFile(f, 0); });
         },
         {"object P0.L0.O1", "object P0.L0.O0"}},
        {"a library layer read over",
         [&](TMapDocument& d) {
             read(emptyLayer, [&](TFileBuffer& f) { d.LibraryLayer->ReadFromFile(f, 0); });
         },
         {"object lib.O1", "object lib.O0"}},
        {"a level read over",
         [&](TMapDocument& d) {
             read(emptyLevel,
                  [&](TFileBuffer& f) { page(d, 1)->Levels->Get(0)->ReadFromFile(f, 0); });
         },
         {"line P1.V0.C1", "line P1.V0.C0"}},
        {"a level set read over",
         [&](TMapDocument& d) {
             // Here the levels go from the front, and the lines of each level from the front too,
             // unlike the single level read over above.
             read(emptyLevels, [&](TFileBuffer& f) { page(d, 1)->Levels->ReadFromFile(f, 0); });
         },
         Cat({Level("P1.V0"), Level("P1.V1")})},
        {"the page list read over",
         [&](TMapDocument& d) {
             // Replacing the page list alone sends no "content" notice; ReadMap does, and it
             // covers the libraries as well.
             read(emptyPages, [&](TFileBuffer& f) { d.Pages->ReadFromFile(f, 0); });
         },
         Cat({Page("P0"), Page("P1")})},
        {"a map read over the document",
         [&](TMapDocument& d) { read(emptyMap, [&](TFileBuffer& f) { d.ReadMap(f); }); },
         Content()},
        {"an element library read",
         [&](TMapDocument& d) {
             read(emptyLibrary, [&](TFileBuffer& f) { ReadElementLibrary(d, f); });
         },
         Cat({Level("lib.V0"), Level("lib.V1")})},
        {"an element library without levels",
         [&](TMapDocument& d) {
             read(marksOnly, [&](TFileBuffer& f) { ReadElementLibrary(d, f); });
         },
         Cat({Level("lib.V1"), Level("lib.V0")})},
        // Refused deletions tell nothing.
        {"no such page",
         [&](TMapDocument& d) { EXPECT_THROW(d.Pages->Delete(2), EListError); },
         {}},
        {"no such object",
         [&](TMapDocument& d) { EXPECT_THROW(page(d, 0)->GetLayer(0)->Delete(2), EListError); },
         {}},
        {"no such layer, level or line",
         [&](TMapDocument& d) {
             // These three ignore a bad index without throwing, while the page list and a layer
             // answer theirs with EListError.
             page(d, 0)->DeleteLayer(2);
             page(d, 0)->Levels->Delete(-1);
             page(d, 0)->Levels->Get(0)->Delete(2);
         },
         {}},
        {"a map that is no map",
         [&](TMapDocument& d) {
             // Not even "content" may be told, so the bytes have to be refused before the old
             // content is let go.
             read({1, 2, 3, 4, 5, 6, 7, 8}, [&](TFileBuffer& f) { d.ReadMap(f); });
         },
         {}},
    };
    // Each case deletes from its document, so each gets a newly filled one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLabelledDocument labelled;
        TRecorder recorder(labelled);
        labelled.Doc->AddListener(&recorder);
        c.Delete(*labelled.Doc);
        EXPECT_EQ(recorder.Notices, c.Expected);
        // The recorder is destroyed before labelled, so without this the document's destructor
        // would send its notices to a dead listener.
        labelled.Doc->RemoveListener(&recorder);
    }

    SCOPED_TRACE("the destructor");
    TLabelledDocument labelled;
    TRecorder recorder(labelled);
    labelled.Doc->AddListener(&recorder);
    // Only the document goes; the labels in labelled stay and can still be asked during the
    // destructor. No RemoveListener follows, as there is no document left to call.
    labelled.Doc.reset();
    EXPECT_EQ(recorder.Notices, Content());
}

// A listener that acts on the list of listeners inside a notice.
class TActor : public TMapDocumentListener {
public:
    // All actors share one log, so it shows the order between listeners and not just what each one
    // heard.
    TActor(std::string name, TNotices& log) : FName(std::move(name)), FLog(log) {}
    std::function<void()> OnFirst;

    void ObjectDeleting(TMapDocument&, TMapObject&) override
    {
        FLog.push_back(FName);
        // OnFirst is emptied before it is called, so the action runs once and later notices only
        // add the name.
        if (OnFirst)
            std::exchange(OnFirst, nullptr)();
    }

private:
    std::string FName;
    TNotices& FLog;
};

TEST(DocumentListener, ListenersMayComeAndGoInsideANotice)
{
    TLabelledDocument labelled;
    TMapDocument& doc = *labelled.Doc;
    // Only objects are deleted from this layer, so the reference stays valid. Its two objects
    // allow exactly the two deletions below.
    TMapObjects& layer = *doc.Pages->Get(0)->GetLayer(0);
    TNotices log;
    // Declared after labelled and so destroyed before it: each actor has to be off the list by the
    // end of the test.
    TActor a("a", log), b("b", log), c("c", log), d("d", log);
    doc.AddListener(&a);
    doc.AddListener(&b);
    doc.AddListener(&a);  // kept once
    doc.AddListener(&c);
    doc.RemoveListener(&d);  // not there: nothing
    // a removes itself and c and adds d; b, already told, removes itself and adds c again.
    a.OnFirst = [&] {
        // The list goes from a, b, c to b, d while the notice is still being sent.
        doc.RemoveListener(&a);
        doc.RemoveListener(&c);
        doc.AddListener(&d);
    };
    b.OnFirst = [&] {
        // The list ends as d, c. Both joined during this notice, so neither hears it, though c was
        // on the list when it began.
        doc.RemoveListener(&b);
        doc.AddListener(&c);
    };
    layer.Delete(0);
    EXPECT_EQ(log, (TNotices{"a", "b"}));
    log.clear();
    // The former second object has moved to index 0. The notice follows the new order of joining,
    // d before c.
    layer.Delete(0);
    EXPECT_EQ(log, (TNotices{"d", "c"}));

    // One that removes itself while a layer is told hears nothing more of it.
    log.clear();
    doc.RemoveListener(&c);
    doc.RemoveListener(&d);
    TActor e("e", log);
    doc.AddListener(&e);
    e.OnFirst = [&] { doc.RemoveListener(&e); };
    // The layer holds two objects, but e leaves on the first and must not hear of the second. Its
    // log has no entry for the layer itself, as TActor records objects only.
    doc.Pages->Get(1)->DeleteLayer(0);
    // The page's second layer is now at index 0; deleting from it shows that e stays off the list
    // for later notices too.
    doc.Pages->Get(1)->GetLayer(0)->Delete(0);
    EXPECT_EQ(log, (TNotices{"e"}));
}

}  // namespace
