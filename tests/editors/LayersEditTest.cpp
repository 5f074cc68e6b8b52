/*
 * Drives an editor of map layers and line levels through its menus, mouse, keyboard and page
 * changes, then compares the page, the lists on screen and the events fired. The fixture builds a
 * page, Show hands it to the editor and Run triggers a menu item by its caption. Dialogs are
 * mostly answered by a stub library that shares the global QorStubRecord: a test loads a reply or
 * result first, runs the command, then reads back what the stub was given. Event handlers append
 * to Fired, so a test clears it before the step whose events it compares.
 */
#include "map/controls/MapLayersEdit.h"

#include "map/MapDocument.h"
#include "map/controls/ElementList.h"
#include "platform/Cp1251.h"

#include "EditorTestKit.h"
#include "ModalDriver.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// The dialog layout expected for new layers. The first number of each EDIT is the byte where its
// field starts in the 512-byte record: the key at 0, the name at 256, the same places the replies
// below are written to. The string is compared whole after conversion to code page 1251, so even
// the missing space between an EDIT and the LABEL after it counts.
const char* const kKeyNameTemplate =
    "{OKBUTTON(1,115,60,70,20,0,Ok) LABEL(10,10,0,0,0,Идентификатор: ) "
    "EDIT(0,100,10,170,0,0,0)LABEL(10,30,0,0,0,Имя: ) EDIT(256,100,30,170,0,0,0) }";

// Gives the stored bytes unconverted, in code page 1251, so expected Cyrillic names must go
// through Cp1251 before they are compared. The index is not checked here.
std::string LayerName(const TMapPage* page, int i)
{
    return page->GetLayer(i)->Values.GetValue(LayerNameID);
}

std::vector<std::string> LayerNames(const TMapPage* page)
{
    std::vector<std::string> names;
    for (int i = 0; i < page->LayerCount(); ++i)
        names.push_back(LayerName(page, i));
    return names;
}

// The texts a list shows, row by row.
std::vector<std::string> Shown(const TElementListBox* list)
{
    std::vector<std::string> texts;
    // Reads the list's own model and not the page, so a list that was not refreshed after a
    // command differs from LayerNames. Converting to code page 1251 lets the two be compared byte
    // for byte.
    for (int i = 0; i < list->Count(); ++i)
        texts.push_back(ToCp1251(list->Model()->index(i).data().toString()));
    return texts;
}

// Matches the whole caption and returns the first hit. Both menus have an item "Свойства", so the
// menu passed in decides which one is meant. The action also serves as the expected sender of
// events that a command fires.
QAction* Item(QMenu* menu, const char* caption)
{
    for (QAction* action : menu->actions())
        if (action->text() == W(caption))
            return action;
    // A wrong caption fails the test without stopping it, and callers get null; Run then triggers
    // nothing.
    ADD_FAILURE() << "no menu item " << caption;
    return nullptr;
}

// A page with the named layers (the second holding objects when asked) and
// levels, shown in an editor that records its events.
class LayersEditTest : public testing::Test {
protected:
    // The editor has no page yet at this point; a test fills Page first and then calls Show, so
    // that the lists are built from finished data.
    LayersEditTest()
    {
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Edit.OnMapVisibleChange = [this](QObject* s) { Fired.push_back({"MapVisible", s}); };
        Edit.OnCommsVisibleChange = [this](QObject* s) { Fired.push_back({"CommsVisible", s}); };
        Edit.OnEditChange = [this](QObject* s) { Fired.push_back({"EditChange", s}); };
    }
    // The global pointer outlives the fixture. Left on Edit, it would lead the next test to a
    // destroyed editor; a pointer to some other editor is left alone.
    ~LayersEditTest() override
    {
        if (MapLayersEdit == &Edit)
            MapLayersEdit = nullptr;
    }

    // Names carry the index that AddLayer returned, so three layers on a fresh page become L0, L1
    // and L2, and expected orders can be read off the names. withObjects is compared with that
    // index; the default -1 matches none, which leaves the layers empty.
    void MakeLayers(int count, int withObjects = -1)
    {
        for (int i = 0; i < count; ++i) {
            const int k = Page->AddLayer();
            Page->GetLayer(k)->Values.SetValue(LayerNameID, "L" + std::to_string(k));
            if (k == withObjects)
                Page->GetLayer(k)->Add(ObjectPolygon);
        }
    }
    // The same for levels, named V0, V1 and so on; the level whose index equals withLines gets one
    // line.
    void MakeLevels(int count, int withLines = -1)
    {
        for (int i = 0; i < count; ++i) {
            const int k = Page->Levels->Add();
            Page->Levels->Get(k)->Values.SetValue(LevelNameID, "V" + std::to_string(k));
            if (k == withLines)
                Page->Levels->Get(k)->Add(0);
        }
    }
    // The indexes are written before SetPage because the editor takes its selection from them at
    // that moment. They go into the page unchecked, so a test may pass one that is out of range on
    // purpose.
    void Show(int currentLayer, int currentLevel = -1)
    {
        Page->CurrentLayerIndex = currentLayer;
        Page->Levels->CurrentIndex = currentLevel;
        Edit.SetPage(Page);
    }
    // Triggers the action directly, without opening the menu. The signal is delivered before
    // trigger returns, so a test can check the page, the stub record and Fired on the next line.
    void Run(QMenu* menu, const char* caption)
    {
        if (QAction* action = Item(menu, caption))
            action->trigger();
    }
    // Mouse tests need this first, since rows have dependable positions once the window is laid
    // out. The ASSERT leaves this helper and not the test that called it.
    void ShowWindow()
    {
        Edit.set_Visible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.Form()));
    }
    // The point is in viewport coordinates, so mouse events aimed at it must be sent to the list's
    // viewport and not to the list.
    QPoint At(TElementListBox* list, int row)
    {
        return list->visualRect(list->Model()->index(row)).center();
    }

    // Members are destroyed in reverse order, so Edit goes while Doc and its page still exist. The
    // dialog folder comes first so that it is in place before the editor is built.
    TDialogFolder Dialogs;
    TMapDocument Doc;
    TMapPage* Page = nullptr;
    TMapLayersEdit Edit;
    std::vector<TFired> Fired;
};

TEST_F(LayersEditTest, NewWindowAndItsParts)
{
    QWidget* form = Edit.Form();
    EXPECT_EQ(form->windowTitle(), W("Слои"));
    EXPECT_EQ(form->geometry(), QRect(10, 50, 200, 300));
    EXPECT_FALSE(Edit.get_Visible());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    ASSERT_EQ(Edit.Tabs()->count(), 2);
    EXPECT_EQ(Edit.Tabs()->tabText(0), W("Слои"));
    EXPECT_EQ(Edit.Tabs()->tabText(1), W("Коммуникации"));
    std::vector<QString> items;
    for (QMenu* menu : {Edit.LayerMenu(), Edit.LevelMenu()})
        for (QAction* a : menu->actions())
            items.push_back(a->text());
    // The captions of both menus are pooled in one vector, five of the layer menu and then three
    // of the level menu, which is why "Свойства" stands in it twice.
    EXPECT_EQ(items, (std::vector<QString>{W("Новый слой"), W("Удалить слой"), W("Свойства"),
                                           W("Вверх"), W("Вниз"), W("Новый уровень"),
                                           W("Удалить уровень"), W("Свойства")}));
    EXPECT_FALSE(Edit.ReadOnly());
    EXPECT_EQ(Edit.LayerList()->PopupMenu, Edit.LayerMenu());
    EXPECT_EQ(Edit.LevelList()->PopupMenu, Edit.LevelMenu());
    EXPECT_EQ(Edit.Page(), nullptr);
    EXPECT_EQ(Edit.Levels(), nullptr);

    // Moving keeps the size; the close box only hides.
    Edit.SetBounds(300, 400);
    EXPECT_EQ(form->geometry(), QRect(300, 400, 200, 300));
    ShowWindow();
    form->close();
    EXPECT_FALSE(Edit.get_Visible());
    EXPECT_EQ(Edit.Form(), form);
}

TEST_F(LayersEditTest, SetPageFiresNothingAndWritesNoCurrentIndex)
{
    MakeLayers(3);
    MakeLevels(2);
    // Layer and level are judged separately. Layer 7 of three selects no row, yet the page must
    // still hold 7 afterwards; layer 2 with level 5 selects row 2 in one list and none in the
    // other.
    const struct {
        int Layer, Level, ShownLayer, ShownLevel;
    } cases[] = {{1, 0, 1, 0}, {-1, 1, -1, 1}, {7, -1, -1, -1}, {2, 5, 2, -1}};
    for (const auto& c : cases) {
        Show(c.Layer, c.Level);
        EXPECT_EQ(Edit.LayerList()->ItemIndex(), c.ShownLayer) << c.Layer;
        EXPECT_EQ(Edit.LevelList()->ItemIndex(), c.ShownLevel) << c.Level;
        EXPECT_EQ(Page->CurrentLayerIndex, c.Layer);
        EXPECT_EQ(Page->Levels->CurrentIndex, c.Level);
    }
    // Fired is not cleared inside the loop, so this covers all the SetPage calls above.
    EXPECT_TRUE(Fired.empty());
    EXPECT_EQ(Shown(Edit.LayerList()), (std::vector<std::string>{"L0", "L1", "L2"}));
    EXPECT_EQ(Shown(Edit.LevelList()), (std::vector<std::string>{"V0", "V1"}));
    EXPECT_EQ(Edit.Levels(), Page->Levels.get());

    Edit.SetPage(nullptr);
    EXPECT_EQ(Edit.LayerList()->Count(), 0);
    EXPECT_EQ(Edit.LevelList()->Count(), 0);
    EXPECT_EQ(Edit.Levels(), nullptr);
    EXPECT_TRUE(Fired.empty());
}

TEST_F(LayersEditTest, UserSelectionTabsAndDoubleClicks)
{
    MakeLayers(3);
    MakeLevels(2);
    Show(0, 0);
    ShowWindow();
    TElementListBox* layers = Edit.LayerList();
    QTest::mouseClick(layers->viewport(), Qt::LeftButton, {}, At(layers, 2));
    EXPECT_EQ(Page->CurrentLayerIndex, 2);
    // The sender is the tab widget and not the list that was clicked; a handler cannot tell the
    // list from the sender.
    EXPECT_EQ(Fired, (std::vector<TFired>{{"EditChange", Edit.Tabs()}}));

    // The keyboard changes the selection as well.
    Fired.clear();
    // Keys go to the list itself, whereas mouse events go to its viewport.
    QTest::keyClick(layers, Qt::Key_Up);
    EXPECT_EQ(Page->CurrentLayerIndex, 1);
    EXPECT_EQ(Fired, (std::vector<TFired>{{"EditChange", Edit.Tabs()}}));

    // A double click on another item: its first click selects it.
    Fired.clear();
    QTest::mouseDClick(layers->viewport(), Qt::LeftButton, {}, At(layers, 0));
    EXPECT_EQ(Page->CurrentLayerIndex, 0);
    EXPECT_FALSE(Page->GetLayer(0)->Visible);
    EXPECT_TRUE(Page->GetLayer(1)->Visible);
    EXPECT_FALSE(layers->Model()->index(0).data(TElementListModel::VisibleRole).toBool());
    // The order matters: the selection moves to row 0 first, then that layer is hidden. The
    // visibility event names the list as its sender.
    EXPECT_EQ(Fired, (std::vector<TFired>{{"EditChange", Edit.Tabs()}, {"MapVisible", layers}}));

    Fired.clear();
    Edit.Tabs()->setCurrentIndex(1);
    // Changing the tab counts as an edit change although no index in the page has moved.
    EXPECT_EQ(Fired, (std::vector<TFired>{{"EditChange", Edit.Tabs()}}));
    TElementListBox* levels = Edit.LevelList();
    Fired.clear();
    // Level 0 is current from Show(0, 0), so this double click both moves the index to 1 and hides
    // level 1, and two events follow.
    QTest::mouseDClick(levels->viewport(), Qt::LeftButton, {}, At(levels, 1));
    EXPECT_EQ(Page->Levels->CurrentIndex, 1);
    EXPECT_FALSE(Page->Levels->Get(1)->Visible);
    EXPECT_EQ(Fired, (std::vector<TFired>{{"EditChange", Edit.Tabs()}, {"CommsVisible", levels}}));

    // A press below the last item changes nothing.
    Fired.clear();
    // The list holds two levels, so y 250 lies below both rows.
    QTest::mouseClick(levels->viewport(), Qt::LeftButton, {}, QPoint(20, 250));
    EXPECT_EQ(Page->Levels->CurrentIndex, 1);
    EXPECT_TRUE(Fired.empty());
}

TEST_F(LayersEditTest, RightClickOpensTheMenuWithoutMovingTheSelection)
{
    MakeLayers(3);
    Show(0);
    ShowWindow();
    TElementListBox* layers = Edit.LayerList();
    for (const bool readOnly : {false, true}) {
        Edit.SetReadOnly(readOnly);
        EXPECT_EQ(Edit.ReadOnly(), readOnly);
        QTest::mouseClick(layers->viewport(), Qt::RightButton, {}, At(layers, 2));
        // The simulated right click does not bring a context menu event with it, so one is sent by
        // hand. It needs the position twice, in viewport and in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, At(layers, 2),
                                layers->viewport()->mapToGlobal(At(layers, 2)));
        QApplication::sendEvent(layers->viewport(), &event);
        EXPECT_EQ(Edit.LayerMenu()->isVisible(), !readOnly) << readOnly;
        // Without this the menu opened in the writable round would still be visible in the
        // read-only round and spoil its check.
        Edit.LayerMenu()->hide();
        EXPECT_EQ(layers->ItemIndex(), 0);
        EXPECT_EQ(Page->CurrentLayerIndex, 0);
    }
    EXPECT_TRUE(Fired.empty());

    // Read-only leaves double clicks at work.
    QTest::mouseDClick(layers->viewport(), Qt::LeftButton, {}, At(layers, 0));
    EXPECT_FALSE(Page->GetLayer(0)->Visible);
    // Row 0 was already selected, so the double click brings no EditChange, just the visibility
    // event.
    EXPECT_EQ(Fired, (std::vector<TFired>{{"MapVisible", layers}}));
}

TEST_F(LayersEditTest, NewLayerAsksForKeyAndNameAndInsertsAfterTheSelection)
{
    // The new layer lands at the selected index plus one: 1 gives 2, and no selection, -1, gives
    // 0, the front of the page. The proposed name counts the new layer in, so a page of three
    // proposes Layer4.
    const struct {
        int Selected;
        const char* Reply;  // the name typed in the dialog; none: confirmed as proposed
        int Index;
        std::vector<std::string> Names;
    } cases[] = {
        {1, "Здания", 2, {"L0", "L1", "Здания", "L2"}},
        {-1, nullptr, 0, {"Layer4", "L0", "L1", "L2"}},
    };
    for (const auto& c : cases) {
        TMapDocument doc;
        Page = doc.Pages->Get(doc.Pages->Add());
        MakeLayers(3);
        // A layer of the proposed name changes nothing of the proposal.
        Page->GetLayer(0)->Values.SetValue(LayerNameID, "Layer4");
        Page->GetLayer(0)->Values.SetValue(LayerNameID, "L0");
        Show(c.Selected);
        // Starts the record afresh, so that the entry name and texts checked below come from this
        // pass's dialog.
        QorStubRecord = TStubRecord{};
        // Two fields of 256 bytes. The zero fill supplies the terminators, since the copies below
        // bring over the characters alone.
        std::string reply(512, '\0');
        std::memcpy(reply.data(), "ID_NEW_LAYER", 12);
        // The reply has to be in the dialog's code page: "Здания" takes 6 bytes in 1251 but 12 in
        // UTF-8, and typed.size() sets the length copied.
        const std::string typed = c.Reply ? Cp1251(c.Reply) : "Layer4";
        std::memcpy(reply.data() + 256, typed.data(), typed.size());
        StubRecordReply(reply, 512);
        Fired.clear();

        Run(Edit.LayerMenu(), "Новый слой");
        EXPECT_STREQ(QorStubRecord.Entry, "_ParamDialog");
        EXPECT_EQ(std::string(QorStubRecord.Texts[0]), Cp1251("Параметры нового слоя"));
        EXPECT_EQ(std::string(QorStubRecord.Texts[1]), Cp1251(kKeyNameTemplate));
        EXPECT_EQ(QorStubRecord.Width, 300);
        EXPECT_EQ(QorStubRecord.Height, 120);
        // RecordSeen is what the dialog was handed, not what it gave back. In the first case it
        // holds Layer4 although "Здания" is the reply.
        EXPECT_STREQ(QorStubRecord.RecordSeen, "ID_NEW_LAYER");
        EXPECT_STREQ(QorStubRecord.RecordSeen + 256, "Layer4");

        std::vector<std::string> expected;
        for (const auto& n : c.Names)
            expected.push_back(Cp1251(n.c_str()));
        EXPECT_EQ(LayerNames(Page), expected);
        EXPECT_EQ(Page->GetLayer(c.Index)->Values.GetValue(LayerKeyID), "ID_NEW_LAYER");
        EXPECT_EQ(Shown(Edit.LayerList()), expected);
        EXPECT_EQ(Edit.LayerList()->ItemIndex(), c.Index);
        EXPECT_EQ(Page->CurrentLayerIndex, c.Index);
        // Adding a layer moves the current index without telling the handlers.
        EXPECT_TRUE(Fired.empty());
        // doc ends with this pass, so the editor is taken off its page first. The other loops that
        // build a document per pass do the same.
        Edit.SetPage(nullptr);
    }
}

TEST_F(LayersEditTest, NewLevelAndProperties)
{
    MakeLayers(2);
    MakeLevels(2);
    Show(1, 0);
    // No reply is loaded here, so the proposals themselves are stored. With two levels and level 0
    // selected, the name is Level3 and the place is index 1.
    Run(Edit.LevelMenu(), "Новый уровень");
    EXPECT_EQ(std::string(QorStubRecord.Texts[0]), Cp1251("Параметры нового уровня"));
    ASSERT_EQ(Page->Levels->Count(), 3);
    EXPECT_EQ(Page->Levels->Get(1)->Values.GetValue(LevelKeyID), "ID_NEW_LEVEL");
    EXPECT_EQ(Page->Levels->Get(1)->Values.GetValue(LevelNameID), "Level3");
    EXPECT_EQ(Page->Levels->CurrentIndex, 1);
    EXPECT_EQ(Edit.LevelList()->ItemIndex(), 1);

    // The properties of an existing layer: the same caption, its texts, and
    // what comes back is stored.
    Page->GetLayer(1)->Values.SetValue(LayerKeyID, "ROADS");
    std::string reply(512, '\0');
    std::memcpy(reply.data(), "STREETS", 7);
    std::memcpy(reply.data() + 256, "Streets", 7);
    QorStubRecord = TStubRecord{};
    StubRecordReply(reply, 512);
    // Works on layer 1, current since Show(1, 0); adding a level did not touch the layer
    // selection.
    Run(Edit.LayerMenu(), "Свойства");
    EXPECT_EQ(std::string(QorStubRecord.Texts[0]), Cp1251("Параметры нового слоя"));
    EXPECT_STREQ(QorStubRecord.RecordSeen, "ROADS");
    EXPECT_STREQ(QorStubRecord.RecordSeen + 256, "L1");
    EXPECT_EQ(Page->GetLayer(1)->Values.GetValue(LayerKeyID), "STREETS");
    EXPECT_EQ(LayerName(Page, 1), "Streets");
    EXPECT_EQ(Shown(Edit.LayerList())[1], "Streets");
    EXPECT_TRUE(Fired.empty());

    // Nothing selected: no dialog.
    Show(-1, -1);
    // A fresh record sets the call count back, so the 0 expected below belongs to these two
    // commands alone.
    QorStubRecord = TStubRecord{};
    Run(Edit.LayerMenu(), "Свойства");
    Run(Edit.LevelMenu(), "Свойства");
    EXPECT_EQ(QorStubRecord.Calls, 0);
}

TEST_F(LayersEditTest, LongNamesAreCutForTheDialogOnly)
{
    MakeLayers(1);
    const std::string longName(300, 'n'), longKey(400, 'k');
    Page->GetLayer(0)->Values.SetValue(LayerKeyID, longKey);
    Page->GetLayer(0)->Values.SetValue(LayerNameID, longName);
    Show(0);
    QorStubRecord.RecordSize = 512;
    Run(Edit.LayerMenu(), "Свойства");
    // A field has room for 255 bytes and a zero, so the key of 400 and the name of 300 both arrive
    // cut to 255. Comparing all 256 bytes checks the terminator as well.
    EXPECT_EQ(std::string(QorStubRecord.RecordSeen, 256), std::string(255, 'k') + '\0');
    EXPECT_EQ(std::string(QorStubRecord.RecordSeen + 256, 256), std::string(255, 'n') + '\0');
    // Confirmed unchanged: the whole texts stay.
    EXPECT_EQ(Page->GetLayer(0)->Values.GetValue(LayerKeyID), longKey);
    EXPECT_EQ(LayerName(Page, 0), longName);

    // Edited: what was typed.
    std::string reply(512, '\0');
    // The key comes back exactly as it was shown, cut, while the name differs. The stored key must
    // keep its 400 bytes, which shows that the two fields are compared with their shown texts one
    // by one.
    reply.replace(0, 255, std::string(255, 'k'));
    reply.replace(256, 5, "short");
    StubRecordReply(reply, 512);
    Run(Edit.LayerMenu(), "Свойства");
    EXPECT_EQ(Page->GetLayer(0)->Values.GetValue(LayerKeyID), longKey);
    EXPECT_EQ(LayerName(Page, 0), "short");

    // A field that comes back without its zero is read as 255 bytes.
    StubRecordReply(std::string(512, 'x'), 512);
    Run(Edit.LayerMenu(), "Свойства");
    EXPECT_EQ(LayerName(Page, 0), std::string(255, 'x'));
}

TEST_F(LayersEditTest, LayerDeletions)
{
    const std::string warning = Cp1251("Невозможно удалить единственный слой!");
    const std::string question = Cp1251("Удаляется слой, содержащий объекты! Продолжить?");
    // Answer 1 confirms and 2 refuses. The layer count is looked at before the selection: a page
    // without layers gets the warning though nothing is selected. Empty layers go without a
    // question, hence their answer of 2, which would refuse if asked. Where objects need a
    // question and the library is missing, the layer stays even with answer 1 prepared.
    const struct {
        const char* Name;
        int Layers, WithObjects, Selected;
        TDialogs Dialogs;
        int Answer;
        std::string Box;  // the box's text; empty: no box
        bool Deleted;
    } cases[] = {
        {"one layer", 1, -1, 0, TDialogs::Stub, 1, warning, false},
        {"no layers", 0, -1, -1, TDialogs::Stub, 1, warning, false},
        {"one layer, no library", 1, -1, 0, TDialogs::Missing, 1, "", false},
        {"empty layer", 3, -1, 1, TDialogs::Stub, 2, "", true},
        {"empty layer, no library", 3, -1, 1, TDialogs::Missing, 2, "", true},
        {"objects, yes", 3, 1, 1, TDialogs::Stub, 1, question, true},
        {"objects, no", 3, 1, 1, TDialogs::Stub, 2, question, false},
        {"objects, no library", 3, 1, 1, TDialogs::Missing, 1, "", false},
        {"nothing selected", 3, -1, -1, TDialogs::Stub, 1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Replaces the fixture's folder for one pass. The call count checked below starts from
        // zero in each pass, though the loop does not reset QorStubRecord itself.
        TDialogFolder dialogs(c.Dialogs);
        TMapDocument doc;
        Page = doc.Pages->Get(doc.Pages->Add());
        MakeLayers(c.Layers, c.WithObjects);
        Show(c.Selected);
        QorStubRecord.Result = c.Answer;
        Fired.clear();
        Run(Edit.LayerMenu(), "Удалить слой");
        EXPECT_EQ(QorStubRecord.Calls, c.Box.empty() ? 0 : 1);
        if (!c.Box.empty()) {
            EXPECT_STREQ(QorStubRecord.Entry, "_QorDlgBox1");
            // The warning and the question go through the same entry point and differ in message,
            // button captions and icon; the title and the colours are shared.
            const bool warns = c.Box == warning;
            EXPECT_EQ(std::string(QorStubRecord.Texts[0]), Cp1251("Удаление слоя"));
            EXPECT_EQ(std::string(QorStubRecord.Texts[1]), c.Box);
            EXPECT_EQ(std::string(QorStubRecord.Texts[2]), Cp1251(warns ? "OK" : "Да"));
            EXPECT_EQ(std::string(QorStubRecord.Texts[3]), Cp1251(warns ? "Отмена" : "Нет"));
            EXPECT_EQ(std::string(QorStubRecord.Texts[4]), warns ? "ICONWARNING" : "ICONQUESTION");
            EXPECT_EQ(QorStubRecord.Colors[0], 255u);
            EXPECT_EQ(QorStubRecord.Colors[1], 0x8000000Fu);
        }
        EXPECT_EQ(Page->LayerCount(), c.Deleted ? c.Layers - 1 : c.Layers);
        // The rows that delete all have layer 1 of three selected, so the result can be written
        // out once: L0 and L2 stay and the selection drops to 0.
        if (c.Deleted) {
            EXPECT_EQ(LayerNames(Page), (std::vector<std::string>{"L0", "L2"}));
            EXPECT_EQ(Page->CurrentLayerIndex, 0);
            EXPECT_EQ(Shown(Edit.LayerList()), LayerNames(Page));
            EXPECT_EQ(Fired, (std::vector<TFired>{
                                 {"MapVisible", Item(Edit.LayerMenu(), "Удалить слой")}}));
        } else {
            EXPECT_EQ(Page->CurrentLayerIndex, c.Selected);
            EXPECT_TRUE(Fired.empty());
        }
        Edit.SetPage(nullptr);
    }
}

TEST_F(LayersEditTest, LevelDeletions)
{
    // Unlike layers, the only level may be deleted, without any box, which leaves -1 as the
    // current index. Deleting level 0 of three leaves index 1 current, not 0. Levels that hold
    // lines are asked about first, with 1 for yes and 2 for no.
    const struct {
        const char* Name;
        int Levels, WithLines, Selected, Answer;
        bool Asked, Deleted;
        int Current;
    } cases[] = {
        {"the only level", 1, -1, 0, 1, false, true, -1},
        {"level 0 of three, lines, yes", 3, 0, 0, 1, true, true, 1},
        {"level 0 of three, lines, no", 3, 0, 0, 2, true, false, 0},
        {"nothing selected", 3, -1, -1, 1, false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMapDocument doc;
        Page = doc.Pages->Get(doc.Pages->Add());
        MakeLayers(1);
        MakeLevels(c.Levels, c.WithLines);
        Show(0, c.Selected);
        QorStubRecord = TStubRecord{};
        QorStubRecord.Result = c.Answer;
        Fired.clear();
        Run(Edit.LevelMenu(), "Удалить уровень");
        EXPECT_EQ(QorStubRecord.Calls, c.Asked ? 1 : 0);
        if (c.Asked) {
            EXPECT_EQ(std::string(QorStubRecord.Texts[0]), Cp1251("Удаление уровня коммуникаций"));
            EXPECT_EQ(std::string(QorStubRecord.Texts[1]),
                      Cp1251("Удаляется уровень, содержащий объекты! Продолжить?"));
            EXPECT_EQ(std::string(QorStubRecord.Texts[4]), "ICONQUESTION");
        }
        EXPECT_EQ(Page->Levels->Count(), c.Deleted ? c.Levels - 1 : c.Levels);
        EXPECT_EQ(Page->Levels->CurrentIndex, c.Current);
        EXPECT_EQ(Edit.LevelList()->Count(), Page->Levels->Count());
        if (c.Deleted)
            EXPECT_EQ(Fired, (std::vector<TFired>{
                                 {"CommsVisible", Item(Edit.LevelMenu(), "Удалить уровень")}}));
        else
            EXPECT_TRUE(Fired.empty());
        Edit.SetPage(nullptr);
    }
}

TEST_F(LayersEditTest, UpAndDownFireAlsoAtTheEnds)
{
    // "Вверх" raises the index and "Вниз" lowers it: layer 0 moved up becomes layer 1 and gives
    // L1, L0, L2. At either end the order stays but the event still fires. With no selection the
    // commands differ: "Вниз" writes -1 into the page and fires, "Вверх" leaves the page's 5 alone
    // and is silent.
    const struct {
        const char* Command;
        int Selected, Current;
        std::vector<std::string> Names;
        bool Fires;
    } cases[] = {
        {"Вверх", 0, 1, {"L1", "L0", "L2"}, true},  {"Вверх", 2, 2, {"L0", "L1", "L2"}, true},
        {"Вниз", 2, 1, {"L0", "L2", "L1"}, true},   {"Вниз", 0, 0, {"L0", "L1", "L2"}, true},
        {"Вниз", -1, -1, {"L0", "L1", "L2"}, true}, {"Вверх", -1, 5, {"L0", "L1", "L2"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + std::to_string(c.Selected));
        TMapDocument doc;
        Page = doc.Pages->Get(doc.Pages->Add());
        MakeLayers(3);
        Show(c.Selected);
        // Written after Show, so the list has no selection while the page holds 5. That tells a
        // command that writes the index from one that returns early.
        if (c.Selected < 0)
            Page->CurrentLayerIndex = 5;
        Fired.clear();
        Run(Edit.LayerMenu(), c.Command);
        EXPECT_EQ(LayerNames(Page), c.Names);
        EXPECT_EQ(Page->CurrentLayerIndex, c.Current);
        EXPECT_EQ(Shown(Edit.LayerList()), c.Names);
        if (c.Fires)
            EXPECT_EQ(Fired,
                      (std::vector<TFired>{{"MapVisible", Item(Edit.LayerMenu(), c.Command)}}));
        else
            EXPECT_TRUE(Fired.empty());
        Edit.SetPage(nullptr);
    }
}

// Two editors show one page. Commands run in Edit, and the one behind the global MapLayersEdit
// must follow, although it is read-only.
TEST_F(LayersEditTest, TheModelsEditorShowsWhatACommandWrote)
{
    MakeLayers(2);
    TMapLayersEdit installed;
    installed.SetReadOnly(true);
    MapLayersEdit = &installed;
    installed.SetPage(Page);
    Show(0);
    std::string reply(512, '\0');
    std::memcpy(reply.data() + 256, "Renamed", 7);
    StubRecordReply(reply, 512);
    Run(Edit.LayerMenu(), "Свойства");
    EXPECT_EQ(Shown(installed.LayerList()), (std::vector<std::string>{"Renamed", "L1"}));
    Run(Edit.LayerMenu(), "Новый слой");
    EXPECT_EQ(installed.LayerList()->Count(), 3);
    // installed is a local and dies at the end of the test; the fixture's destructor clears the
    // pointer just for its own editor.
    MapLayersEdit = nullptr;
}

TEST_F(LayersEditTest, LetsGoOfAPageThatGoes)
{
    MakeLayers(2, 1);
    MakeLevels(1);
    Show(1, 0);
    ShowWindow();
    // The page goes while the editor still shows it. From here on the fixture's Page must not be
    // used.
    Doc.Pages->Delete(0);
    EXPECT_EQ(Edit.Page(), nullptr);
    EXPECT_EQ(Edit.Levels(), nullptr);
    EXPECT_EQ(Edit.LayerList()->Count(), 0);
    // Clicks and commands on the empty editor do nothing.
    QTest::mouseDClick(Edit.LayerList()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    for (const char* c : {"Новый слой", "Удалить слой", "Свойства", "Вверх", "Вниз"})
        Run(Edit.LayerMenu(), c);
    for (const char* c : {"Новый уровень", "Удалить уровень", "Свойства"})
        Run(Edit.LevelMenu(), c);
    // A command that still held the deleted page could open its dialog; no call means that each
    // stopped before that.
    EXPECT_EQ(QorStubRecord.Calls, 0);
    EXPECT_TRUE(Fired.empty());

    // The whole document going.
    auto doc = std::make_unique<TMapDocument>();
    TMapPage* page = doc->Pages->Get(doc->Pages->Add());
    page->AddLayer();
    Edit.SetPage(page);
    doc.reset();
    EXPECT_EQ(Edit.Page(), nullptr);
    Run(Edit.LayerMenu(), "Новый слой");
    EXPECT_EQ(QorStubRecord.Calls, 0);
}

TEST_F(LayersEditTest, AParentControlOwnsTheWindowToo)
{
    // Both orders of destruction are tried, because Qt deletes the form together with its parent
    // and the editor must cope with finding it gone.
    for (const bool parentFirst : {true, false}) {
        auto parent = std::make_unique<QWidget>();
        auto edit = std::make_unique<TMapLayersEdit>(parent.get());
        EXPECT_EQ(edit->Form()->parentWidget(), parent.get());
        EXPECT_FALSE(edit->Form()->isWindow());
        // Each round adds to the same page, so the second round shows two layers; the number plays
        // no part here.
        MakeLayers(1);
        edit->SetPage(Page);
        if (parentFirst) {
            parent.reset();
            EXPECT_EQ(edit->Form(), nullptr);
            // The editor still takes pages and commands without its window.
            edit->SetPage(Page);
            edit->set_Visible(true);
            EXPECT_FALSE(edit->get_Visible());
        }
        edit.reset();
        // With the parent still alive, the editor must have taken its form along, so no tab widget
        // remains. With the parent gone the value is 0 by itself, and the point is that the reset
        // above got through.
        EXPECT_EQ(parent ? parent->findChildren<QTabWidget*>().size() : 0, 0);
    }
}

TEST_F(LayersEditTest, TheRealDialogs)
{
    TDialogFolder real(TDialogs::Real);
    MakeLayers(2, 1);
    Show(0);
    ShowWindow();
    // The driver is set up before Run because Run blocks in the modal dialog until something
    // answers it. Edit 1 is the name field; the key keeps its proposal.
    TModalDriver typing([](QWidget* dialog) {
        Type(Edits(dialog).at(1), W("Дороги"));
        Click(Button(dialog, W("Ok")));
    });
    Run(Edit.LayerMenu(), "Новый слой");
    EXPECT_TRUE(typing.Ran());
    EXPECT_EQ(LayerNames(Page), (std::vector<std::string>{"L0", Cp1251("Дороги"), "L1"}));
    EXPECT_EQ(Page->CurrentLayerIndex, 1);

    // The new layer went in at index 1 and pushed L1, the layer with an object, to index 2. That
    // object is what brings up the question.
    Show(2);
    TModalDriver answering([](QWidget* box) { Click(Button(box, W("Да"))); });
    Run(Edit.LayerMenu(), "Удалить слой");
    EXPECT_TRUE(answering.Ran());
    EXPECT_EQ(LayerNames(Page), (std::vector<std::string>{"L0", Cp1251("Дороги")}));
    EXPECT_TRUE(real.Messages.empty());
}

TEST(ElementItem, DrawsTheTextAndTheEyeMark)
{
    TRecordingMenuCanvas canvas;
    canvas.SetBrushColor(0xC0C0C0);
    DrawElementItem(canvas, {0, 40, 200, 60}, W("Здания"), true);
    DrawElementItem(canvas, {0, 60, 200, 80}, W("Дороги"), false);
    // Calls are compared in order: text, then the mark's frame, the two lines and the circle.
    // Positions follow the item's rectangle: the text starts 40 right and 2 down, so y 40 gives 42
    // and y 60 gives 62. The hidden item gets its text and no mark.
    EXPECT_EQ(canvas.Calls,
              (std::vector<std::string>{
                  "TextRect (0,40)-(200,60) at (40,42) \"Здания\" font 0x000000 brush 0xC0C0C0",
                  "Rectangle (3,43)-(18,57) pen 0x0000FF 1 brush 0xC0C0C0",
                  "Polyline (15,45) (5,50) (15,55) pen 0x0000FF 1",
                  "Ellipse (11,47)-(15,53) pen 0x0000FF 1 brush 0xC0C0C0",
                  "TextRect (0,60)-(200,80) at (40,62) \"Дороги\" font 0x000000 brush 0xC0C0C0",
              }));
}

TEST_F(LayersEditTest, PictureWithTheOpenMenu)
{
    MakeLayers(3);
    Page->GetLayer(1)->Visible = false;
    MakeLevels(1);
    Show(2, 0);
    ShowWindow();
    QTest::qWait(20);
    // popup returns at once, whereas exec would hold the test until the menu closed.
    Edit.LayerMenu()->popup(Edit.Form()->mapToGlobal(QPoint(60, 80)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.LayerMenu()));
    // The window and its menu in one picture, the menu where it opened.
    QImage picture(320, 340, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, Edit.Form()->grab());
    // Both positions are screen coordinates, so their difference places the menu relative to the
    // window.
    painter.drawPixmap(Edit.LayerMenu()->pos() - Edit.Form()->pos(), Edit.LayerMenu()->grab());
    painter.end();
    // The test demands that the file is written; the pixels are not compared with anything.
    EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath("LayersEdit_Menu.png"), "PNG"));
    Edit.LayerMenu()->hide();
}

}  // namespace
