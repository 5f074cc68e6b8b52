/*
 * Passes calls and event handlers through to the editor that each component creates in its
 * constructor. Neither class keeps a copy, so a getter reads the editor's present state and a
 * setter overwrites it there. The layer inspector's events reach a handler with a Sender from
 * inside the editor, such as its tabs or a menu item, never the component itself.
 */
#include "map/controls/MapEditorComponents.h"

// The owner is only the QObject parent that destroys the component; it is not handed to the editor
// as a parent control.
TMapLayerInspector::TMapLayerInspector(QObject* owner)
    : QObject(owner)
    , FEditor(std::make_unique<TMapLayersEdit>())
{
}

TMapLayerInspector::~TMapLayerInspector() = default;

bool TMapLayerInspector::get_ReadOnly() const { return FEditor->ReadOnly(); }

void TMapLayerInspector::set_ReadOnly(bool readOnly) { FEditor->SetReadOnly(readOnly); }

TNotifyEvent TMapLayerInspector::get_OnMapVisibleChange() const
{
    return FEditor->OnMapVisibleChange;
}

void TMapLayerInspector::set_OnMapVisibleChange(TNotifyEvent event)
{
    // One handler per event: assigning replaces the former handler instead of adding to it.
    FEditor->OnMapVisibleChange = std::move(event);
}

TNotifyEvent TMapLayerInspector::get_OnCommsVisibleChange() const
{
    return FEditor->OnCommsVisibleChange;
}

void TMapLayerInspector::set_OnCommsVisibleChange(TNotifyEvent event)
{
    FEditor->OnCommsVisibleChange = std::move(event);
}

TNotifyEvent TMapLayerInspector::get_OnEditChange() const { return FEditor->OnEditChange; }

void TMapLayerInspector::set_OnEditChange(TNotifyEvent event)
{
    FEditor->OnEditChange = std::move(event);
}

bool TMapLayerInspector::get_Visible() const { return FEditor->get_Visible(); }

void TMapLayerInspector::set_Visible(bool visible) { FEditor->set_Visible(visible); }

// The width and height are dropped: SetBounds(10, 20, 400, 300) moves the window to (10, 20).
void TMapLayerInspector::SetBounds(int left, int top, int, int) { FEditor->SetBounds(left, top); }

// Giving the same page again is meaningful: the editor then counts the rows and selects the
// current ones anew.
void TMapLayerInspector::set_MapPage(TMapPage* page) { FEditor->SetPage(page); }

TMapPropertyInspector::TMapPropertyInspector(QObject* owner)
    : QObject(owner)
    , FEditor(std::make_unique<TMapObjEdit>())
{
}

TMapPropertyInspector::~TMapPropertyInspector() = default;

bool TMapPropertyInspector::get_Visible() const { return FEditor->get_Visible(); }

void TMapPropertyInspector::set_Visible(bool visible) { FEditor->set_Visible(visible); }

TNotifyEvent TMapPropertyInspector::get_OnVisibleChange() const { return FEditor->OnVisibleChange; }

void TMapPropertyInspector::set_OnVisibleChange(TNotifyEvent event)
{
    FEditor->OnVisibleChange = std::move(event);
}

TNotifyEvent TMapPropertyInspector::get_OnPropertyChange() const
{
    return FEditor->OnPropertyChange;
}

void TMapPropertyInspector::set_OnPropertyChange(TNotifyEvent event)
{
    FEditor->OnPropertyChange = std::move(event);
}

void TMapPropertyInspector::SetBounds(int left, int top, int width, int height)
{
    FEditor->SetBounds(left, top, width, height);
}

void TMapPropertyInspector::Show() { FEditor->Show(); }

void TMapPropertyInspector::Hide() { FEditor->Hide(); }

void TMapPropertyInspector::set_MapObject(TMapObject* object) { FEditor->SetMapObject(object); }

void TMapPropertyInspector::set_MapComm(TMapComm* line) { FEditor->SetMapComm(line); }
