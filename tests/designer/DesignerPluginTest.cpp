// The Qt Designer plugin: loaded as Designer loads it, it lists the map
// control and the navigator on the page "Urbano" and makes working widgets.

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <map>
#include <memory>

namespace {

TEST(DesignerPlugin, ListsAndMakesTheWidgets)
{
    QPluginLoader loader(URBANO_DESIGNER_PLUGIN);
    QObject* instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    // The cast gives null when the plugin does not declare this interface, even if it loaded well.
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
    ASSERT_NE(collection, nullptr);
    // Keyed by name, so the plugin's order does not matter, and two widgets of one name would fail
    // the size check.
    std::map<QString, QDesignerCustomWidgetInterface*> widgets;
    for (QDesignerCustomWidgetInterface* widget : collection->customWidgets())
        widgets[widget->name()] = widget;
    ASSERT_EQ(widgets.size(), 2u);
    for (const auto& [name, widget] : widgets) {
        EXPECT_EQ(widget->group(), "Urbano") << name.toStdString();
        EXPECT_FALSE(widget->isContainer());
    }

    // Checked first because operator[] would quietly insert a null entry for a missing name.
    ASSERT_TRUE(widgets.count("TUrbano"));
    {
        // Created without a parent, so the widget belongs to the test and the pointer deletes it.
        std::unique_ptr<QWidget> map(widgets["TUrbano"]->createWidget(nullptr));
        ASSERT_NE(map, nullptr);
        // Confirms that the control itself was made, not a plain placeholder widget.
        EXPECT_STREQ(map->metaObject()->className(), "TUrbano");
        EXPECT_EQ(map->property("FileName").toString(), "");
        EXPECT_EQ(map->property("Proxy").toString(), "");
        EXPECT_EQ(map->property("ProxyPort").toInt(), 0);
        EXPECT_EQ(map->property("HTTPCaching").toBool(), true);
        EXPECT_EQ(map->property("CommStateSelector").toBool(), false);
        EXPECT_TRUE(map->setProperty("ProxyPort", 3128));
        EXPECT_EQ(map->property("ProxyPort").toInt(), 3128);
        EXPECT_EQ(map->minimumSize(), QSize(300, 200));
    }
    ASSERT_TRUE(widgets.count("TMapNavigate"));
    {
        std::unique_ptr<QWidget> navigator(widgets["TMapNavigate"]->createWidget(nullptr));
        ASSERT_NE(navigator, nullptr);
        EXPECT_EQ(navigator->property("NavigatorTyp").toInt(), 1);
        navigator->setProperty("NavigatorTyp", 2);
        EXPECT_EQ(navigator->property("NavigatorTyp").toInt(), 2);
        // A value of 5 is refused and the former 2 stays. The return value of setProperty would
        // not show this, as it reports that the property was written, not that the setter took the
        // value.
        navigator->setProperty("NavigatorTyp", 5);
        EXPECT_EQ(navigator->property("NavigatorTyp").toInt(), 2);
    }
}

}  // namespace
