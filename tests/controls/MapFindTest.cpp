// The find window: its choices, the search by name or caption without regard
// to case, the layer choice, the results and their double click, and letting
// go of what goes.

#include "map/controls/MapFind.h"
#include "map/controls/MapSearch.h"

#include "ControlFixtures.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <memory>
#include <vector>

namespace {

// Layer 0 "Дома": a name in capitals, an object listed by its caption, one
// that does not match. Layer 1 "Сети", hidden: a match. A level whose line
// carries the text in its caption (lines are never searched).
class MapFindFixture : public ::testing::Test {
protected:
    // Layers and objects are appended in a fixed order, and the tests rely on the indexes: "Дома"
    // is layer 0, "Сети" layer 1, Captioned is object 1 of layer 0. A search for "ленина" over all
    // layers therefore gives Named, Captioned, Hidden, in that order.
    void SetUp() override
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        TMapObjects& houses = *Page->GetLayer(Page->AddLayer());
        houses.Values.SetValue(LayerNameID, Cp1251(u8"Дома"));
        // The reference to the first layer is still used after this second AddLayer, so the
        // fixture needs a layer to keep its address while others are added.
        TMapObjects& nets = *Page->GetLayer(Page->AddLayer());
        nets.Values.SetValue(LayerNameID, Cp1251(u8"Сети"));
        nets.Visible = false;
        Named = &AddSquare(houses, 0, 0, 10);
        Named->Values.SetValue(ObjectNameID, Cp1251(u8"Улица ЛЕНИНА"));
        // The caption differs from the name, so a hit on "x" shows that the caption is searched
        // even when there is a name, while the listed text is still the name.
        Named->Values.SetValue(ObjectCaptionID, "x");
        Captioned = &AddSquare(houses, 1000, 2000, 10);
        Captioned->Values.SetValue(ObjectCaptionID, Cp1251(u8"ленина 5"));
        // The offset is added to the object's position when a result is focused: 1000 + 5 and 2000
        // + 7 give the point (1005, 2007) that the double click test expects.
        Captioned->CaptionDX = 5;
        Captioned->CaptionDY = 7;
        Other = &AddSquare(houses, 50, 50, 10);
        Other->Values.SetValue(ObjectNameID, Cp1251(u8"Другое"));
        Hidden = &AddSquare(nets, 70, 70, 10);
        Hidden->Values.SetValue(ObjectNameID, Cp1251(u8"Ленина"));
        TMapComms& level = *Page->Levels->Get(Page->Levels->Add());
        level.Values.SetValue(LevelNameID, "10 kV");
        // This caption would be a fourth hit for "ленина" if lines were searched; the expected
        // count of three guards against that.
        AddLine(level, {{0, 0}, {100, 100}}).Values.SetValue(CommCaptionID, Cp1251(u8"Ленина"));
        Find = std::make_unique<TMapFind>();
        Find->OnFocused = [this](QObject* sender, int64_t x, int64_t y) {
            EXPECT_EQ(sender, nullptr);
            Focused.push_back({x, y});
        };
    }

    // Reads the lines the window shows, apart from the Results pointers, so a test can catch the
    // two getting out of step.
    std::vector<QString> Lines(const TMapFind& find)
    {
        std::vector<QString> lines;
        for (int i = 0; i < find.ResultCount(); ++i)
            lines.push_back(find.ResultLine(i));
        return lines;
    }
    std::vector<QString> Lines(const QComboBox& box)
    {
        std::vector<QString> lines;
        for (int i = 0; i < box.count(); ++i)
            lines.push_back(box.itemText(i));
        return lines;
    }

    // Doc is declared before Find and so destroyed after it; in this fixture the window goes
    // first. DocumentThatGoes covers the opposite order.
    TMapDocument Doc;
    TMapPage* Page = nullptr;
    TMapObject *Named = nullptr, *Captioned = nullptr, *Other = nullptr, *Hidden = nullptr;
    std::unique_ptr<TMapFind> Find;
    std::vector<std::pair<int64_t, int64_t>> Focused;
};

TEST_F(MapFindFixture, WindowAndChoices)
{
    QWidget& form = *Find->Form();
    EXPECT_EQ(form.windowTitle(), U(u8"Поиск объекта"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.minimumSize(), QSize(300, 270));
    EXPECT_EQ(form.geometry(), QRect(10, 50, 300, 270));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(Find->Tabs->tabText(0), U(u8"Критерии поиска"));
    EXPECT_EQ(Find->Tabs->tabText(1), U(u8"Результаты"));
    EXPECT_EQ(Find->LayerBox->geometry().topLeft(), QPoint(140, 120));
    EXPECT_EQ(Find->LevelBox->geometry().topLeft(), QPoint(140, 140));
    EXPECT_EQ(Find->FindButton->text(), U(u8"Найти"));

    Find->SetPage(Page);
    // The line for all layers comes first, so line n of the box stands for layer n - 1. Hidden
    // layers are listed too.
    EXPECT_EQ(Lines(*Find->LayerBox),
              (std::vector<QString>{U(u8"Все слои"), U(u8"Дома"), U(u8"Сети")}));
    EXPECT_EQ(Lines(*Find->LevelBox), (std::vector<QString>{U(u8"Все уровни"), "10 kV"}));
    EXPECT_EQ(Find->LayerBox->currentIndex(), 0);

    // None empties the results and keeps the choice lines.
    Find->SearchMemo->setPlainText(U(u8"ленина"));
    // The search runs although the window was never shown; SetPage alone is enough to prepare it.
    Find->FindClick();
    ASSERT_FALSE(Find->Results.empty());
    Find->SetPage(nullptr);
    EXPECT_TRUE(Find->Results.empty());
    EXPECT_EQ(Find->ResultCount(), 0);
    // One line for all layers plus two layers make 3, and one line for all levels plus one level
    // make 2.
    EXPECT_EQ(Find->LayerBox->count(), 3);
    EXPECT_EQ(Find->LevelBox->count(), 2);
}

TEST_F(MapFindFixture, Searches)
{
    const struct {
        const char* Name;
        QString Memo;
        // This is an index in the layer box, not a layer index: 0 takes all layers, 1 takes layer
        // 0, 2 takes layer 1, and -1 leaves the box without a choice.
        int LayerChoice;
        std::vector<TMapObject*> Found;
        std::vector<QString> Listed;
    } cases[] = {
        {"capitals find small letters, hidden layers too, layer 0 first",
         U(u8"ЛЕНИНА"),
         0,
         {Named, Captioned, Hidden},
         {U(u8"Улица ЛЕНИНА"), U(u8"ленина 5"), U(u8"Ленина")}},
        {"other lines are ignored", U(u8"улица\nдругое"), 0, {Named}, {U(u8"Улица ЛЕНИНА")}},
        {"the third line searches layer 1 only", U(u8"ленина"), 2, {Hidden}, {U(u8"Ленина")}},
        {"the second line searches layer 0 only",
         U(u8"ленина"),
         1,
         {Named, Captioned},
         {U(u8"Улица ЛЕНИНА"), U(u8"ленина 5")}},
        {"nothing chosen searches nothing", U(u8"ленина"), -1, {}, {}},
        {"an empty first line finds nothing", U(u8"\nленина"), 0, {}, {}},
        {"a character outside the code page finds nothing", U(u8"ленина中"), 0, {}, {}},
        {"a caption of one letter", "X", 0, {Named}, {U(u8"Улица ЛЕНИНА")}},
    };
    // Show also gives the window its page, so no SetPage is needed. All cases share this window,
    // so each search has to replace the results of the one before.
    Find->Show(Page, 10, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Find->SearchMemo->setPlainText(c.Memo);
        Find->LayerBox->setCurrentIndex(c.LayerChoice);
        // Going back to the first tab makes the later check for tab 1 meaningful: a search
        // switches to the results even when it finds nothing.
        Find->Tabs->setCurrentIndex(0);
        Find->FindClick();
        EXPECT_EQ(Find->Results, c.Found);
        EXPECT_EQ(Lines(*Find), c.Listed);
        EXPECT_EQ(Find->Tabs->currentIndex(), 1);
    }
    // A memo without lines does nothing: the list stays as it was.
    Find->SearchMemo->setPlainText(U(u8"ленина"));
    Find->LayerBox->setCurrentIndex(0);
    Find->FindClick();
    // A cleared memo is not the same as one whose first line is empty: "\nленина" above empties
    // the results and switches the tab, while this click leaves the three hits and tab 0.
    Find->SearchMemo->clear();
    Find->Tabs->setCurrentIndex(0);
    Find->FindClick();
    EXPECT_EQ(Find->ResultCount(), 3);
    EXPECT_EQ(Find->Tabs->currentIndex(), 0);
    Find->Form()->hide();
}

TEST_F(MapFindFixture, DoubleClickGivesTheCaptionAnchor)
{
    Find->SetPage(Page);
    Find->SearchMemo->setPlainText(U(u8"ленина"));
    Find->FindClick();
    // No line selected: nothing.
    Find->SelectResult(-1);
    Find->ResultsDblClick();
    EXPECT_TRUE(Focused.empty());
    // Result 1 is Captioned, the object with a caption offset, so a focus on the bare position
    // (1000, 2000) would fail here.
    Find->SelectResult(1);
    Find->ResultsDblClick();
    ASSERT_EQ(Focused.size(), 1u);
    EXPECT_EQ(Focused[0], (std::pair<int64_t, int64_t>(1005, 2007)));
    // Through the list's own double click.
    emit Find->ResultList->doubleClicked(Find->ResultList->model()->index(1, 0));
    EXPECT_EQ(Focused.size(), 2u);
}

TEST_F(MapFindFixture, FoundObjectsThatGoLeaveTheResults)
{
    Find->SetPage(Page);
    Find->SearchMemo->setPlainText(U(u8"ленина"));
    Find->FindClick();
    ASSERT_EQ(Find->Results.size(), 3u);
    // The captioned object goes: its line goes with it.
    Page->GetLayer(0)->Delete(1);
    // Captioned is destroyed by now, so the window must have dropped its pointer by itself; no new
    // search has run.
    EXPECT_EQ(Find->Results, (std::vector<TMapObject*>{Named, Hidden}));
    EXPECT_EQ(Lines(*Find), (std::vector<QString>{U(u8"Улица ЛЕНИНА"), U(u8"Ленина")}));
    // The whole layer.
    Page->DeleteLayer(1);
    EXPECT_EQ(Find->Results, (std::vector<TMapObject*>{Named}));
    // The remaining result must still work after its neighbours have gone, which brings the count
    // of focus calls to 1.
    Find->SelectResult(0);
    Find->ResultsDblClick();
    EXPECT_EQ(Focused.size(), 1u);
    // The page: the window has no page any more.
    Doc.Pages->Delete(0);
    EXPECT_EQ(Find->Page(), nullptr);
    EXPECT_TRUE(Find->Results.empty());
    // Nothing is left to focus, so the count stays at 1. Page and Named point to destroyed objects
    // from here on and must not be used.
    Find->ResultsDblClick();
    EXPECT_EQ(Focused.size(), 1u);
}

TEST_F(MapFindFixture, DocumentThatGoes)
{
    auto doc = std::make_unique<TMapDocument>();
    TMapPage& page = *doc->Pages->Get(doc->Pages->Add());
    AddSquare(*page.GetLayer(page.AddLayer()), 0, 0, 5).Values.SetValue(ObjectNameID, "a");
    Find->SetPage(&page);
    Find->SearchMemo->setPlainText("a");
    Find->FindClick();
    ASSERT_EQ(Find->Results.size(), 1u);
    // The document goes while the window still holds its page and a result; both must be cleared
    // without a call from the test.
    doc.reset();
    EXPECT_EQ(Find->Page(), nullptr);
    EXPECT_TRUE(Find->Results.empty());
}

TEST_F(MapFindFixture, ShowPlacesTheWindow)
{
    Find->Show(Page, 200, -5);
    EXPECT_EQ(Find->Form()->pos(), QPoint(200, -5));
    EXPECT_EQ(Find->Form()->size(), QSize(300, 270));
    EXPECT_TRUE(Find->get_Visible());
    EXPECT_EQ(Find->Page(), Page);
    EXPECT_TRUE(Find->SearchMemo->toPlainText().isEmpty());
    EXPECT_EQ(Find->Tabs->currentIndex(), 0);
    Find->Show(Page, -1, -1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window's 300 by 270 is taken from the screen size and the rest halved.
    EXPECT_EQ(Find->Form()->pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 270) / 2));
    // Only both negative centre it.
    Find->Show(Page, -1, 40);
    EXPECT_EQ(Find->Form()->pos(), QPoint(-1, 40));
    Find->Form()->hide();
}

TEST(MapSearch, ContainsLowered)
{
    // An empty needle is never found, unlike with std::string::find. In "aab" the match at the
    // first letter breaks off, so the search has to start again from the second. Ё lies outside
    // the А-Я block of code page 1251, so lowering by that block's offset alone would miss it.
    const struct {
        const char8_t* Text;
        const char8_t* Needle;
        bool Found;
    } cases[] = {
        {u8"Улица ЛЕНИНА", u8"ленина", true},
        {u8"ЁЛКА", u8"ёлка", true},
        {u8"abc", u8"abcd", false},
        {u8"abc", u8"", false},
        {u8"aab", u8"ab", true},
        {u8"", u8"a", false},
    };
    // The cast is for the failure message only: C++20 streams do not accept char8_t text.
    for (const auto& c : cases)
        EXPECT_EQ(ContainsLowered(Cp1251(c.Text), Cp1251(c.Needle)), c.Found)
            << reinterpret_cast<const char*>(c.Text);
}

}  // namespace
