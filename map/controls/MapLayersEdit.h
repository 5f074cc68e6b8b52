#pragma once
// The layers editor: the tool window "Слои" that lists the layers (tab "Слои")
// and the network levels (tab "Коммуникации") of one map page, shows which of
// them are visible and lets the user make one current, show or hide it by a
// double click, and, unless the editor is read-only, create, delete, rename
// and reorder layers and create, delete and rename levels through popup
// menus. The identifier and name dialog and the confirmations come from the
// dialog library; without it the commands go on with what they prepared.
//
// The map control keeps one read-only editor as the model's MapLayersEdit,
// which the model shows the page again after every change of layers or
// levels; any other editor shows a page as it was when last given it. While
// it shows a page the editor listens to the page's document and lets go of the
// page when the page or the whole content goes.

#include "map/MapWindow.h"
#include "map/controls/ToolWindow.h"

#include <string>

class QAction;
class QMenu;
class QTabWidget;
class TElementListBox;
class TMapCommLevels;

// The data record of the identifier and name dialog: two zero-terminated
// texts of at most 255 bytes.
struct TKeyNameSettings {
    char Key[256];   // offset 0: the identifier (value id 0)
    char Name[256];  // offset 256: the name (value id 1)
};
static_assert(sizeof(TKeyNameSettings) == 512);

class TMapLayersEdit : public TMapLayersView, private TMapDocumentListener {
public:
    // A hidden tool window; with a parent control, a child of it without a border.
    explicit TMapLayersEdit(QWidget* parentControl = nullptr);
    ~TMapLayersEdit() override;
    TMapLayersEdit(const TMapLayersEdit&) = delete;
    TMapLayersEdit& operator=(const TMapLayersEdit&) = delete;

    void set_Visible(bool visible);
    bool get_Visible() const;
    // Moves the window (top, then left); its size stays.
    void SetBounds(int left, int top);
    // Read-only detaches both popup menus; selection, double clicks and the
    // events work as ever.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return FReadOnly; }

    // Shows the page's layers and levels (none: empty lists), selecting the
    // page's current layer and the levels' current level. Fires nothing and
    // writes no current index.
    void SetPage(TMapPage* page) override;
    TMapPage* ShownPage() const override { return FPage; }
    TMapPage* Page() const { return FPage; }
    // The page's network levels; none while no page is shown.
    TMapCommLevels* Levels() const { return FLevels; }

    // A layer was shown or hidden, deleted or moved (Sender: the layer list or
    // the menu item).
    TNotifyEvent OnMapVisibleChange;
    // A level was shown or hidden, or deleted (Sender: the level list or the menu item).
    TNotifyEvent OnCommsVisibleChange;
    // The current layer, the current level or the tab changed (Sender: the tabs).
    TNotifyEvent OnEditChange;

    // The window and its parts; none once the window is gone (its parent
    // control destroyed it).
    QWidget* Form() const { return FForm.Get(); }
    QTabWidget* Tabs() const { return Form() ? FTabs : nullptr; }
    TElementListBox* LayerList() const { return Form() ? FLayerList : nullptr; }
    TElementListBox* LevelList() const { return Form() ? FLevelList : nullptr; }
    QMenu* LayerMenu() const { return Form() ? FLayerMenu : nullptr; }
    QMenu* LevelMenu() const { return Form() ? FLevelMenu : nullptr; }

private:
    // The document's notices: the page shown, or everything, goes.
    void PageDeleting(TMapDocument& document, TMapPage& page) override;
    void ContentDeleting(TMapDocument& document) override;

    void PagesChange();
    void LayersClick();
    void LevelsClick();
    void LayersDblClick();
    void LevelsDblClick();
    void NewLayerClick();
    void DeleteLayerClick(QAction* item);
    void LayerPropertiesClick();
    void LayerUpClick(QAction* item);
    void LayerDownClick(QAction* item);
    void NewLevelClick();
    void DeleteLevelClick(QAction* item);
    void LevelPropertiesClick();
    // The identifier and name dialog over the two texts (code page 1251).
    static void LayerParamDialog(std::string& key, std::string& name);
    static void LevelParamDialog(std::string& key, std::string& name);
    // A command wrote names: the model's editor shows them too.
    void RefreshOtherEditor();

    TToolWindowHolder FForm;
    TElementListBox* FLayerList = nullptr;
    TElementListBox* FLevelList = nullptr;
    QMenu* FLayerMenu = nullptr;
    QMenu* FLevelMenu = nullptr;
    TMapPage* FPage = nullptr;
    QTabWidget* FTabs = nullptr;
    TMapCommLevels* FLevels = nullptr;
    bool FReadOnly = false;
    TDocumentWatch FWatch{this};
};
