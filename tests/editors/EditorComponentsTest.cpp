/*
 * Tests the layer and property inspectors, components that each drive an editor with a window of
 * its own. What is set through the component, be it a property, bounds or an event, is looked up
 * in the editor, and the other way round. The last tests follow lifetimes: a destroyed component
 * takes its window along, and a deleted page or document must vanish from every editor that showed
 * a part of it.
 */
#include "map/controls/MapEditorComponents.h"

#include "map/MapDocument.h"
#include "map/controls/ElementList.h"
#include "map/controls/ValueListGrid.h"

#include "EditorTestKit.h"

#include <QAction>
#include <QMenu>
#include <QMetaProperty>
#include <QTest>

#include <memory>

namespace {

// Only compares the address with Qt's current list of top-level windows; null is allowed and gives
// false.
bool IsTopLevel(const QWidget* window)
{
    return window != nullptr && QApplication::topLevelWidgets().contains(window);
}

TEST(Inspectors, PropertiesAndTheirDefaults)
{
    TMapLayerInspector layers;
    TMapPropertyInspector properties;
    EXPECT_FALSE(layers.property("ReadOnly").toBool());
    EXPECT_FALSE(properties.property("Visible").toBool());
    // A new layer inspector is editable: its menus are attached.
    EXPECT_EQ(layers.Editor()->LayerList()->PopupMenu, layers.Editor()->LayerMenu());
    // The inspector works with an editor of its own, not the one MapLayersEdit refers to, so
    // changes to one leave the other alone.
    EXPECT_NE(MapLayersEdit, layers.Editor());

    // Set as a form file would set them.
    EXPECT_TRUE(layers.setProperty("ReadOnly", true));
    EXPECT_TRUE(layers.get_ReadOnly());
    // Read-only mode works by detaching the menu from the list, so a right click has nothing to
    // open.
    EXPECT_EQ(layers.Editor()->LayerList()->PopupMenu, nullptr);
    EXPECT_TRUE(properties.setProperty("Visible", true));
    EXPECT_TRUE(properties.Editor()->get_Visible());
    properties.Hide();
    EXPECT_FALSE(properties.get_Visible());
    properties.Show();
    EXPECT_TRUE(properties.property("Visible").toBool());
}

TEST(Inspectors, TheLayerInspectorMovesOnly)
{
    TMapLayerInspector layers;
    layers.SetBounds(120, 140, 640, 480);
    // Position 120, 140 is taken over, while the requested 640 x 480 is ignored and the window
    // keeps 200 x 300. The property inspector below takes all four values.
    EXPECT_EQ(layers.Editor()->Form()->geometry(), QRect(120, 140, 200, 300));
    TMapPropertyInspector properties;
    properties.SetBounds(120, 140, 240, 360);
    EXPECT_EQ(properties.Editor()->Form()->geometry(), QRect(120, 140, 240, 360));
}

TEST(Inspectors, EventsLiveInTheEditor)
{
    TMapLayerInspector layers;
    std::vector<std::string> calls;
    layers.set_OnEditChange([&](QObject*) { calls.push_back("component's"); });
    // Calling the editor's event runs the handler set through the component: there is one stored
    // handler, not a copy on each side.
    layers.Editor()->OnEditChange(nullptr);
    layers.Editor()->OnMapVisibleChange = [&](QObject*) { calls.push_back("editor's"); };
    layers.get_OnMapVisibleChange()(nullptr);
    // Null clears the event, and the getter then gives an empty function, so callers must test it
    // before calling.
    layers.set_OnCommsVisibleChange(nullptr);
    EXPECT_FALSE(layers.get_OnCommsVisibleChange());
    TMapPropertyInspector properties;
    properties.set_OnPropertyChange([&](QObject* s) { calls.push_back(s ? "sender" : "null"); });
    // No object was given to this inspector, yet Return still fires the event, with a null sender.
    // Handlers have to expect that.
    QTest::keyClick(properties.Editor()->PropertiesGrid(), Qt::Key_Return);
    properties.Editor()->OnVisibleChange = [&](QObject*) { calls.push_back("visible"); };
    properties.get_OnVisibleChange()(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"component's", "editor's", "null", "visible"}));
}

TEST(Inspectors, DestroyingAComponentDestroysItsWindow)
{
    auto owner = std::make_unique<QObject>();
    auto* layers = new TMapLayerInspector(owner.get());
    auto* properties = new TMapPropertyInspector(owner.get());
    layers->set_Visible(true);
    properties->Show();
    // A QPointer becomes null when its widget is destroyed, so the checks after the deletion never
    // touch freed memory.
    const QPointer<QWidget> layersWindow = layers->Editor()->Form();
    const QPointer<QWidget> propertiesWindow = properties->Editor()->Form();
    EXPECT_TRUE(IsTopLevel(layersWindow));
    EXPECT_TRUE(IsTopLevel(propertiesWindow));
    // A deleted child takes itself off its parent's list, so the owner will not delete it a second
    // time.
    delete layers;
    EXPECT_TRUE(layersWindow.isNull());
    // The owner destroys what it owns.
    owner.reset();
    EXPECT_TRUE(propertiesWindow.isNull());
}

TEST(Inspectors, APageThatGoesLeavesNothingToClick)
{
    // Declared first and so destroyed last, after the inspectors. It also clears the stub's
    // record, which gives the call count below its meaning.
    TDialogFolder dialogs;
    auto doc = std::make_unique<TMapDocument>();
    TMapPage* page = doc->Pages->Get(doc->Pages->Add());
    TMapObjects* layer = page->GetLayer(page->AddLayer());
    page->AddLayer();
    TMapObject* object = layer->Get(layer->Add(ObjectPolygon));
    TMapComms* level = page->Levels->Get(page->Levels->Add());
    TMapComm* line = level->Get(level->Add(0));
    page->CurrentLayerIndex = 0;
    page->Levels->CurrentIndex = 0;

    TMapLayerInspector layers;
    TMapPropertyInspector properties, lines;
    int events = 0;
    // All three events share one counter, so a single check shows that none of them fired.
    for (TMapLayersEdit* e : {layers.Editor()})
        e->OnEditChange = e->OnMapVisibleChange =
            e->OnCommsVisibleChange = [&](QObject*) { ++events; };
    int changes = 0;
    properties.set_OnPropertyChange([&](QObject*) { ++changes; });
    layers.set_MapPage(page);
    properties.set_MapObject(object);
    lines.set_MapComm(line);
    layers.set_Visible(true);
    properties.Show();
    // The mouse clicks below need a window that is really on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(layers.Editor()->Form()));
    // Puts a new line width into the grid while the object still exists, so the editor holds an
    // edit when the page goes.
    properties.Editor()->PropertiesGrid()->Model()->setData(
        properties.Editor()->PropertiesGrid()->Model()->index(ObjLineWidthRow, 1), "5",
        Qt::EditRole);

    // Takes the layers, the object and the line along with the page. The plain pointers to them
    // dangle from here on and are not used again.
    doc->Pages->Delete(0);
    // Every editor must have dropped its reference by itself, as nobody called a setter with null.
    EXPECT_EQ(layers.Editor()->Page(), nullptr);
    EXPECT_EQ(properties.Editor()->MapObject(), nullptr);
    EXPECT_EQ(lines.Editor()->MapComm(), nullptr);
    TElementListBox* list = layers.Editor()->LayerList();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QTest::mouseDClick(layers.Editor()->LevelList()->viewport(), Qt::LeftButton, {},
                       QPoint(30, 10));
    // Triggers the actions directly, without opening the menus; each must cope with having no
    // page.
    for (QMenu* menu : {layers.Editor()->LayerMenu(), layers.Editor()->LevelMenu()})
        for (QAction* item : menu->actions())
            item->trigger();
    QTest::keyClick(properties.Editor()->PropertiesGrid(), Qt::Key_Return);
    QTest::keyClick(lines.Editor()->ParamsGrid(), Qt::Key_Return);
    EXPECT_EQ(events, 0);
    // One change is the total for the cell edit and both key presses; the inspector for the line
    // has no handler and cannot add to it.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QorStubRecord.Calls, 0);
    EXPECT_TRUE(dialogs.Messages.empty());

    // The whole document going, with something shown again.
    TMapPage* next = doc->Pages->Get(doc->Pages->Add());
    // The inspector must still accept a new page after losing one, and then lose that too when the
    // whole document is destroyed.
    layers.set_MapPage(next);
    doc.reset();
    EXPECT_EQ(layers.Editor()->Page(), nullptr);
}

}  // namespace
