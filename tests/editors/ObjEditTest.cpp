/*
 * Checks an editor that shows one map object or one line in two grids of names and values and
 * writes the cells back on Enter. A test hands over the object, Type puts text into a cell of the
 * grid's model, Enter commits, and then the object's fields, the cells and Fired are compared. The
 * fixture's document supplies the objects, and its library objects and marks fill the pick lists.
 * Messages about bad input are collected in Dialogs.Messages, so a test can demand one or demand
 * that none came.
 */
#include "map/controls/MapObjEdit.h"

#include "map/MapDocument.h"
#include "map/controls/ValueListGrid.h"
#include "platform/Cp1251.h"

#include "EditorTestKit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Returns UTF-8, so the Cyrillic literals in the expectations are compared as they stand, without
// Cp1251.
std::vector<std::string> Column(const TValueListGrid* grid, int column)
{
    std::vector<std::string> texts;
    for (int r = 0; r < grid->Model()->Count(); ++r)
        texts.push_back(grid->Model()->index(r, column).data().toString().toStdString());
    return texts;
}

// The items of a pick-list row.
std::vector<std::string> Items(const TValueListGrid* grid, int row)
{
    std::vector<std::string> items;
    // A row without a pick list is a failure, while a row with an empty one simply gives an empty
    // result. Tests that expect no items depend on this difference.
    if (row >= grid->Model()->Count() || !grid->Model()->Row(row).PickList) {
        ADD_FAILURE() << "no pick list in row " << row;
        return items;
    }
    for (const QString& item : *grid->Model()->Row(row).PickList)
        items.push_back(item.toStdString());
    return items;
}

// A page with a layer of one object of each kind, a level with a line of five
// nodes, two library objects of one name and one of another, and three marks.
class ObjEditTest : public testing::Test {
protected:
    ObjEditTest()
    {
        // The order fixes the indexes that tests rely on: library objects 0 and 1 share the name
        // "Опора" and 2 is "ТП"; among the marks below, "Разъединитель" is 1 and "Выключатель" is
        // 2.
        for (const char* name : {"Опора", "Опора", "ТП"}) {
            TMapObjects& library = *Doc.LibraryLayer;
            library.Get(library.Add(ObjectPolygon))->Values.SetValue(ObjectNameID, Cp1251(name));
        }
        for (const char* name : {"Нет", "Разъединитель", "Выключатель"})
            Doc.Marks->Get(Doc.Marks->Add())->Values.SetValue(MarkNameID, Cp1251(name));
        Page = Doc.Pages->Get(Doc.Pages->Add());
        Layer = Page->GetLayer(Page->AddLayer());
        // The parameter name contains "=" so that a grid which split its rows at that sign would
        // be caught.
        Layer->ObjectParams->Add(7, "a=b", ParamInteger, "");
        // Object() uses the kind as an index into the layer, so this list must stay in the order
        // of the kinds' numeric values.
        for (int kind : {ObjectRaster, ObjectPolygon, ObjectReference, ObjectMark}) {
            TMapObject* o = Layer->Get(Layer->Add(kind));
            o->CompleteValues();
            o->Values.SetValue(ObjectNameID, "object " + std::to_string(kind));
        }
        TMapComms* level = Page->Levels->Get(Page->Levels->Add());
        Line = level->Get(level->Add(0));
        // Five nodes, so that a label's node number has a range to be clamped to; LineCommits
        // expects 3 as its upper end.
        for (int k = 0; k < 5; ++k)
            Line->AddNode(100 * k, 50);
        Edit.OnPropertyChange = [this](QObject* s) { Fired.push_back({"PropertyChange", s}); };
        Edit.OnVisibleChange = [this](QObject* s) { Fired.push_back({"VisibleChange", s}); };
    }

    TMapObject* Object(int kind) { return Layer->Get(kind); }
    TValueListGrid* Props() { return Edit.PropertiesGrid(); }
    // The user's edit of a property or parameter cell.
    void Type(TValueListGrid* grid, int row, const char* text)
    {
        // Stops before setData is given an invalid index. The text goes straight into the model,
        // with no cell editor opened.
        ASSERT_LT(row, grid->Model()->Count());
        grid->Model()->setData(grid->Model()->index(row, 1), W(text), Qt::EditRole);
    }
    // The key goes to the grid itself. A commit takes in both grids whichever one receives it, so
    // the default suits most tests.
    void Enter(TValueListGrid* grid = nullptr)
    {
        QTest::keyClick(grid ? grid : Props(), Qt::Key_Return);
    }

    TDialogFolder Dialogs;
    TMapDocument Doc;
    TMapPage* Page = nullptr;
    TMapObjects* Layer = nullptr;
    TMapComm* Line = nullptr;
    TMapObjEdit Edit;
    std::vector<TFired> Fired;
};

TEST_F(ObjEditTest, TheWindow)
{
    QWidget* form = Edit.Form();
    EXPECT_EQ(form->windowTitle(), W("Редактор свойств"));
    EXPECT_EQ(form->geometry(), QRect(10, 50, 200, 300));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Edit.get_Visible());
    const auto* tabs = form->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), W("Параметры"));
    EXPECT_EQ(tabs->tabText(1), W("Свойства"));
    const auto title = [](TValueListGrid* g, int c) {
        return g->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    EXPECT_EQ(title(Edit.ParamsGrid(), 0), W("Параметр"));
    EXPECT_EQ(title(Edit.ParamsGrid(), 1), W("Значение"));
    EXPECT_EQ(title(Props(), 0), W("Свойство"));
    EXPECT_EQ(title(Props(), 1), W("Значение"));
    EXPECT_EQ(Props()->horizontalHeader()->sectionSize(0), 100);

    // Every show and hide the program makes is told; the close box hides.
    Edit.Show();
    Edit.Show();
    form->close();
    Edit.set_Visible(true);
    Edit.Hide();
    // Four events for five steps: both calls of Show count, although the second changes nothing,
    // and so do set_Visible and Hide, while the close box brings none. The sender is null.
    EXPECT_EQ(Fired, (std::vector<TFired>{{"VisibleChange", nullptr},
                                          {"VisibleChange", nullptr},
                                          {"VisibleChange", nullptr},
                                          {"VisibleChange", nullptr}}));
    Edit.SetBounds(20, 30, 240, 320);
    EXPECT_EQ(form->geometry(), QRect(20, 30, 240, 320));
}

TEST_F(ObjEditTest, RowsOfEachKindAndOfALine)
{
    Object(ObjectPolygon)->SetColor(0x00ABCDEF);
    Object(ObjectPolygon)->SymbolColor = 0x0000FF;
    Object(ObjectPolygon)->LineWidth() = 3;
    // Angles are stored in tenths of a degree and shown in whole degrees, cut toward zero: -455
    // appears as -45.
    Object(ObjectPolygon)->CaptionAngle = -455;
    Object(ObjectPolygon)->SetLibraryIndex(2);
    Object(ObjectReference)->SetLibraryIndex(7);  // names no library object
    Object(ObjectMark)->Marks->Add();
    Object(ObjectMark)->Marks->Add();
    Object(ObjectMark)->Marks->Add();
    // For a mark object the top byte selects the mark: 0x02 is the third of the three added above.
    // The grid then shows 0x02000000, without the lower 24 bits.
    Object(ObjectMark)->SetColor(0x02123456);
    const std::vector<std::string> common = {"Цвет", "Цвет подписи", "Ориентация подписи",
                                             "Размер подписи"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> keys = common;
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    // All kinds share the first four rows; the polygon adds three and the reference one. Library
    // index 2 shows as "ТП", while index 7, beyond the three library objects, shows an empty cell.
    const struct {
        int Kind;
        std::vector<std::string> Keys, Values;
    } cases[] = {
        {ObjectRaster, common, {"0x00FFFFFF", "0x00000000", "0", "16"}},
        {ObjectPolygon,
         with({"Заливка", "Цвет символов", "Толщина линии"}),
         {"0x00ABCDEF", "0x00000000", "-45", "16", "ТП", "0x000000FF", "3"}},
        {ObjectReference, with({"Значок"}), {"0xFFFFFFFF", "0x00000000", "0", "16", ""}},
        {ObjectMark, common, {"0x02000000", "0x00000000", "0", "16"}},
    };
    for (const auto& c : cases) {
        Edit.SetMapObject(Object(c.Kind));
        EXPECT_EQ(Column(Props(), 0), c.Keys) << c.Kind;
        EXPECT_EQ(Column(Props(), 1), c.Values) << c.Kind;
        // The parameters: the names whole, "=" and all.
        EXPECT_EQ(Column(Edit.ParamsGrid(), 0),
                  (std::vector<std::string>{"ObjectKey", "ObjectName", "Caption", "a=b"}));
        EXPECT_EQ(Column(Edit.ParamsGrid(), 1)[1], "object " + std::to_string(c.Kind));
    }
    Edit.SetMapObject(Object(ObjectReference));
    EXPECT_EQ(Items(Props(), ObjLibraryRow), (std::vector<std::string>{"Опора", "Опора", "ТП"}));

    Line->Color = 0x00FF8000;
    Line->SetLineWidth(4);
    // The alignment packs two values: the low two bits are horizontal, the next two vertical. 0x3
    // | 0x8 is therefore 3 across, which has no caption, and 2 down, shown as "Вниз".
    Line->Label() = {0x000000FF, 2, 0x3 | 0x8, 20};
    Line->SetFill(1);
    Edit.SetMapComm(Line);
    // The editor holds one thing at a time; taking a line lets go of the object.
    EXPECT_EQ(Edit.MapObject(), nullptr);
    EXPECT_EQ(
        Column(Props(), 0),
        (std::vector<std::string>{"Цвет линии", "Толщина линии", "Цвет подписи", "Размер подписи",
                                  "Номер узла подписи", "Выравнивание горизонтальное",
                                  "Выравнивание вертикальное", "Заливка"}));
    // An alignment of 3 shows an empty cell.
    EXPECT_EQ(Column(Props(), 1), (std::vector<std::string>{"0x00FF8000", "4", "0x000000FF", "20",
                                                            "2", "", "Вниз", "Разъединитель"}));
    // Alignments must be picked from the list, while the fill also accepts typed text, so a fill
    // name may turn out to match no mark.
    EXPECT_TRUE(Props()->Model()->Row(CommAlignHRow).ReadOnlyPick);
    EXPECT_FALSE(Props()->Model()->Row(CommFillRow).ReadOnlyPick);
    EXPECT_EQ(Items(Props(), CommFillRow),
              (std::vector<std::string>{"Нет", "Разъединитель", "Выключатель"}));

    Edit.SetMapComm(nullptr);
    EXPECT_EQ(Props()->Model()->Count(), 0);
    EXPECT_EQ(Edit.ParamsGrid()->Model()->Count(), 0);
    EXPECT_TRUE(Fired.empty());
}

TEST_F(ObjEditTest, ObjectCommitsWriteTheChangedRows)
{
    Object(ObjectMark)->Marks->Add();
    Object(ObjectMark)->Marks->Add();
    Object(ObjectMark)->Marks->Add();
    Object(ObjectMark)->SetColor(0x02000000);
    Object(ObjectPolygon)->CaptionAngle = -455;
    // The limits: a width of 300 becomes 255 and -5 becomes 0. An angle of 30 is stored as 300
    // tenths, and one whose tenfold would overflow stays at 2147483647. "$FF" is read as
    // hexadecimal and a leading space is accepted. A library name is looked up from the start, so
    // "Опора" gives 0, and an unknown name gives -1.
    const struct {
        const char* Name;
        int Kind, Row;
        const char* Text;
        // Widened to 64 bits, so that unsigned colours and negative indexes fit one column of
        // expected values.
        std::function<int64_t(TMapObject&)> Read;
        int64_t Expected;
    } cases[] = {
        {"width clamped", ObjectPolygon, ObjLineWidthRow, "300",
         [](TMapObject& o) { return o.LineWidth(); }, 255},
        {"width below 0", ObjectPolygon, ObjLineWidthRow, "-5",
         [](TMapObject& o) { return o.LineWidth(); }, 0},
        {"colour", ObjectPolygon, ObjColorRow, "0x00123456",
         [](TMapObject& o) { return o.GetColor(); }, 0x123456},
        {"mark kept", ObjectMark, ObjColorRow, "0x00ABCDEF",
         [](TMapObject& o) { return o.MarkIndex; }, 2},
        {"angle", ObjectPolygon, ObjCaptionAngleRow, "30",
         [](TMapObject& o) { return o.CaptionAngle; }, 300},
        {"angle saturated", ObjectPolygon, ObjCaptionAngleRow, "2147483647",
         [](TMapObject& o) { return o.CaptionAngle; }, 2147483647},
        {"symbol colour", ObjectPolygon, ObjSymbolColorRow, "$FF",
         [](TMapObject& o) { return o.SymbolColor; }, 255},
        {"duplicate name: the first", ObjectReference, ObjLibraryRow, "Опора",
         [](TMapObject& o) { return o.LibraryIndex; }, 0},
        {"name not in the list", ObjectPolygon, ObjLibraryRow, "нет такого",
         [](TMapObject& o) { return o.LibraryIndex; }, -1},
        {"caption size", ObjectRaster, ObjCaptionSizeRow, " 24",
         [](TMapObject& o) { return o.CaptionHeight; }, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMapObject& object = *Object(c.Kind);
        Edit.SetMapObject(&object);
        Fired.clear();
        Type(Props(), c.Row, c.Text);
        Enter();
        EXPECT_EQ(c.Read(object), c.Expected);
        // One commit fires one event, with a null sender, however the value was clamped.
        EXPECT_EQ(Fired, (std::vector<TFired>{{"PropertyChange", nullptr}}));
    }
    EXPECT_TRUE(Dialogs.Messages.empty());

    // An unchanged angle keeps its tenths, whatever else changes.
    TMapObject& polygon = *Object(ObjectPolygon);
    polygon.CaptionAngle = -455;
    Edit.SetMapObject(&polygon);
    Type(Props(), ObjCaptionSizeRow, "30");
    Enter();
    // Writing back the shown -45 would have stored -450 and lost the half degree.
    EXPECT_EQ(polygon.CaptionAngle, -455);
    EXPECT_EQ(polygon.CaptionHeight, 30);
    // Typed back to what was shown: no change either.
    Type(Props(), ObjCaptionAngleRow, "7");
    Type(Props(), ObjCaptionAngleRow, "-45");
    Enter();
    EXPECT_EQ(polygon.CaptionAngle, -455);
}

TEST_F(ObjEditTest, ARowThatIsNoNumberStopsTheCommit)
{
    TMapObject& polygon = *Object(ObjectPolygon);
    polygon.SetColor(0x00112233);
    Edit.SetMapObject(&polygon);
    // Row 1 of the parameters is the object's name and row 3 the integer parameter "a=b".
    Type(Edit.ParamsGrid(), 1, "renamed");
    Type(Edit.ParamsGrid(), 3, "not a number");
    Type(Props(), ObjColorRow, "");
    Type(Props(), ObjLineWidthRow, "9");
    // Enter is pressed in the parameters grid, yet the bad colour in the other grid stops the
    // commit. The width, typed in a later row, is not written either, and no event fires.
    Enter(Edit.ParamsGrid());
    EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"'' is not a valid integer value"}));
    EXPECT_TRUE(Fired.empty());
    // The parameters were written before; a numeric one keeps its number.
    EXPECT_EQ(polygon.Values.GetValue(ObjectNameID), "renamed");
    EXPECT_EQ(polygon.Values.GetValue(7), "0");
    EXPECT_EQ(polygon.GetColor(), 0x00112233u);
    EXPECT_EQ(polygon.LineWidth(), 0);

    // Mended, the rest goes through.
    Type(Props(), ObjColorRow, "0x000000FF");
    // The 9 typed earlier is still in its cell, so this commit writes the width along with the
    // mended colour.
    Enter();
    EXPECT_EQ(polygon.GetColor(), 0x000000FFu);
    EXPECT_EQ(polygon.LineWidth(), 9);
    EXPECT_EQ(Fired, (std::vector<TFired>{{"PropertyChange", nullptr}}));
}

TEST_F(ObjEditTest, LineCommits)
{
    // 0x10 lies outside both alignment fields; it is set to show that commits leave other bits
    // alone.
    Line->Label().Alignment = 0x3 | 0x10;
    // The cases run in order on one line and build on each other: the vertical one sets 0x4, and
    // the last one expects it to be there still. Stored and shown values can differ: a font size
    // of 300 keeps its low 8 bits, 300 - 256 = 44, and a width is stored as 255, while both cells
    // go on showing 300. A node number is corrected in the cell too: 9 becomes 3, two less than
    // the five nodes.
    const struct {
        const char* Name;
        int Row;
        const char* Text;
        std::function<int64_t(TMapComm&)> Read;
        int64_t Expected;
        const char* Shown;
    } cases[] = {
        {"colour, all 32 bits", CommColorRow, "0xFF000000",
         [](TMapComm& l) { return int32_t(l.Color); }, -16777216, "0xFF000000"},
        {"width clamped", CommWidthRow, "300", [](TMapComm& l) { return l.LineWidth; }, 255, "300"},
        {"font size: low 8 bits", CommLabelSizeRow, "300",
         [](TMapComm& l) { return l.Label().FontSize; }, 44, "300"},
        {"node above the range", CommLabelNodeRow, "9",
         [](TMapComm& l) { return l.Label().NodeIndex; }, 3, "3"},
        {"node below it", CommLabelNodeRow, "-2", [](TMapComm& l) { return l.Label().NodeIndex; },
         0, "0"},
        {"vertical alignment", CommAlignVRow, "Вверх",
         [](TMapComm& l) { return l.Label().Alignment; }, 0x3 | 0x4 | 0x10, "Вверх"},
        {"fill", CommFillRow, "Выключатель", [](TMapComm& l) { return l.FillMark; }, 2,
         "Выключатель"},
        {"fill not in the list", CommFillRow, "?", [](TMapComm& l) { return l.FillMark; }, -1, "?"},
        {"horizontal alignment", CommAlignHRow, "По левому краю",
         [](TMapComm& l) { return l.Label().Alignment; }, 0x1 | 0x4 | 0x10, "По левому краю"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit.SetMapComm(Line);
        Type(Props(), c.Row, c.Text);
        Enter();
        EXPECT_EQ(c.Read(*Line), c.Expected);
        EXPECT_EQ(Column(Props(), 1)[size_t(c.Row)], c.Shown);
    }
    // A line of one node: the node number is 0 whatever is typed.
    TMapComm* shortLine = Line->Level->Get(Line->Level->Add(0));
    shortLine->AddNode(1, 1);
    Edit.SetMapComm(shortLine);
    Type(Props(), CommLabelNodeRow, "5");
    Enter();
    EXPECT_EQ(shortLine->Label().NodeIndex, 0);
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(ObjEditTest, EnterFiresWithNothingShownAndCommitsAnOpenEditor)
{
    // No object has been set yet, and the event fires all the same.
    Enter(Edit.ParamsGrid());
    EXPECT_EQ(Fired, (std::vector<TFired>{{"PropertyChange", nullptr}}));

    TMapObject& polygon = *Object(ObjectPolygon);
    Edit.SetMapObject(&polygon);
    Edit.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.Form()));
    // The properties are on the second tab, which has to be in front before a cell editor can be
    // opened and typed into.
    Edit.Form()->findChild<QTabWidget*>()->setCurrentIndex(1);
    Fired.clear();
    TValueListGrid* grid = Props();
    grid->setFocus();
    grid->setCurrentIndex(grid->Model()->index(ObjLineWidthRow, 1));
    grid->edit(grid->currentIndex());
    // The open cell editor is a child of the grid's viewport, not of the grid directly.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "12");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(polygon.LineWidth(), 12);
    // Return was pressed inside the cell editor. It must store the text, commit the object and
    // fire once, not once for the cell and again for the grid.
    EXPECT_EQ(Fired, (std::vector<TFired>{{"PropertyChange", nullptr}}));
    QApplication::processEvents();
    SavePicture(Edit.Form(), "ObjEdit_Polygon.png");
}

TEST_F(ObjEditTest, LetsGoOfWhatGoes)
{
    Edit.SetMapObject(Object(ObjectPolygon));
    // The kind serves as the index here. Afterwards the later objects move down by one, so
    // Object() no longer fits the kinds behind the polygon; the raster at index 0 is not affected.
    Layer->Delete(ObjectPolygon);
    EXPECT_EQ(Edit.MapObject(), nullptr);
    EXPECT_EQ(Props()->Model()->Count(), 0);

    Edit.SetMapObject(Object(ObjectRaster));
    // Layer, its objects and Line go with the page, so the fixture's pointers to them must not be
    // used after this.
    Doc.Pages->Delete(0);
    EXPECT_EQ(Edit.MapObject(), nullptr);
    Enter();
    EXPECT_EQ(Fired, (std::vector<TFired>{{"PropertyChange", nullptr}}));

    // A line of the element library, and the whole document.
    auto doc = std::make_unique<TMapDocument>();
    // A line of the element library belongs to no page, so its release has to reach the editor by
    // way of the library.
    TMapComms* level = doc->ElementLibrary->Get(doc->ElementLibrary->Add());
    Edit.SetMapComm(level->Get(level->Add(0)));
    doc.reset();
    EXPECT_EQ(Edit.MapComm(), nullptr);
    EXPECT_EQ(Props()->Model()->Count(), 0);
}

TEST_F(ObjEditTest, PictureOfALine)
{
    Line->SetFill(1);
    Line->Values.SetValue(CommNameID, Cp1251("Фидер 10 кВ"));
    Edit.SetMapComm(Line);
    Edit.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.Form()));
    Edit.Form()->findChild<QTabWidget*>()->setCurrentIndex(1);
    // Leaves a picture of the properties tab to look at; this test compares no values.
    SavePicture(Edit.Form(), "ObjEdit_Line.png");
}

}  // namespace

namespace {

TEST_F(ObjEditTest, AValueWhoseIdComesAgainShowsAndTakesTheFirst)
{
    TMapObject& polygon = *Object(ObjectPolygon);
    polygon.Values.SetValue(7, "5");
    // Puts a second value with id 7 behind the first, at position 4. The grid gives each value a
    // row, but reading and writing go by id and so reach the first: both rows show 5, and 12 typed
    // in row 4 lands in value 3.
    ASSERT_GE(polygon.Values.AddValue(7, "9"), 0);
    Edit.SetMapObject(&polygon);
    EXPECT_EQ(Column(Edit.ParamsGrid(), 0),
              (std::vector<std::string>{"ObjectKey", "ObjectName", "Caption", "a=b", "a=b"}));
    EXPECT_EQ(Column(Edit.ParamsGrid(), 1)[4], "5");
    Type(Edit.ParamsGrid(), 4, "12");
    Enter(Edit.ParamsGrid());
    // Read by position, because a lookup by id would give the first value and could not show that
    // the second kept its 9.
    EXPECT_EQ(polygon.Values.Value(3).Number, 12u);
    EXPECT_EQ(polygon.Values.Value(4).Number, 9u);
}

TEST_F(ObjEditTest, EnterInAPickListCommitsTheChoice)
{
    Edit.SetMapComm(Line);
    Edit.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.Form()));
    Edit.Form()->findChild<QTabWidget*>()->setCurrentIndex(1);
    TValueListGrid* grid = Props();
    // Making the cell current is enough to open its combo box; no call of edit is needed.
    grid->setCurrentIndex(grid->Model()->index(CommAlignVRow, 1));
    auto* box = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    box->setCurrentIndex(2);
    QTest::keyClick(box, Qt::Key_Return);
    // The position in the list is the stored number, shifted into the vertical bits: item 2 gives
    // 2 << 2, which is 8.
    EXPECT_EQ(Line->Label().Alignment, 2 << 2);
    EXPECT_EQ(Column(grid, 1)[CommAlignVRow], "Вниз");
    EXPECT_EQ(Fired,
              (std::vector<TFired>{{"VisibleChange", nullptr}, {"PropertyChange", nullptr}}));

    // The fill's combo box takes typed text.
    grid->setCurrentIndex(grid->Model()->index(CommFillRow, 1));
    QApplication::processEvents();
    box = nullptr;
    // The box of the previous cell may still be among the children, so the fill's box is told
    // apart by being editable.
    for (QComboBox* b : grid->viewport()->findChildren<QComboBox*>())
        if (b->isEditable())
            box = b;
    ASSERT_NE(box, nullptr);
    // The :: on the call below is needed, since Type alone would find the fixture's method of that
    // name.
    box->lineEdit()->selectAll();
    ::Type(box->lineEdit(), W("Выключатель"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Line->FillMark, 2);
}

}  // namespace

namespace {

TEST_F(ObjEditTest, MissingLibrariesAndIndicesThatNameNothingShowEmptyValues)
{
    TParams params;
    // Built without a layer or document, so there is no library to fill the pick list. The row
    // must still exist with an empty list, and a typed name finds no match and stores -1.
    TMapObject reference(nullptr, &params, ObjectReference, nullptr);
    reference.LibraryIndex = 5;
    Edit.SetMapObject(&reference);
    EXPECT_EQ(Column(Props(), 1)[ObjLibraryRow], "");
    EXPECT_TRUE(Items(Props(), ObjLibraryRow).empty());
    Type(Props(), ObjLibraryRow, "Опора");
    Enter();
    EXPECT_EQ(reference.LibraryIndex, -1);

    TMapComm line(&params, nullptr, nullptr, nullptr, 0);
    line.FillMark = 9;
    Edit.SetMapComm(&line);
    EXPECT_EQ(Column(Props(), 1)[CommFillRow], "");
    EXPECT_TRUE(Items(Props(), CommFillRow).empty());
    // Set directly on the field, without SetFill. The document has marks here, but just three, so
    // 7 shows an empty cell.
    Line->FillMark = 7;  // read from a file: no such mark
    Edit.SetMapComm(Line);
    EXPECT_EQ(Column(Props(), 1)[CommFillRow], "");
    // line and reference are locals that end before the fixture's editor does, so the editor is
    // emptied first.
    Edit.SetMapComm(nullptr);
    EXPECT_TRUE(Dialogs.Messages.empty());
}

}  // namespace
