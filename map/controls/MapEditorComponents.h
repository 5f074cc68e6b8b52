#pragma once
// The inspector components through which an application places the layers
// editor and the property editor: each owns its editor, created hidden with
// no parent control, and forwards everything to it; the editor keeps all
// state, events included, so what is set through the component is read back
// from the editor and the other way round. Destroying a component destroys
// its editor and the editor's window.
//
// The editor of a layer inspector is editable from the start and is not the
// model's MapLayersEdit: the application gives it the page again after changes
// made elsewhere. The bool properties are false by default.
//
// Both are plain objects, not widgets, so Qt Designer does not place them.

#include "map/controls/MapLayersEdit.h"
#include "map/controls/MapObjEdit.h"

#include <QObject>

#include <memory>

class TMapLayerInspector : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ get_ReadOnly WRITE set_ReadOnly)

public:
    explicit TMapLayerInspector(QObject* owner = nullptr);
    ~TMapLayerInspector() override;

    bool get_ReadOnly() const;
    void set_ReadOnly(bool readOnly);
    TNotifyEvent get_OnMapVisibleChange() const;
    void set_OnMapVisibleChange(TNotifyEvent event);
    TNotifyEvent get_OnCommsVisibleChange() const;
    void set_OnCommsVisibleChange(TNotifyEvent event);
    TNotifyEvent get_OnEditChange() const;
    void set_OnEditChange(TNotifyEvent event);

    bool get_Visible() const;
    void set_Visible(bool visible);
    // Moves the window to (left, top); it keeps its size whatever is asked.
    void SetBounds(int left, int top, int width, int height);
    // Write-only: the page the editor shows (none: empty lists).
    void set_MapPage(TMapPage* page);

    TMapLayersEdit* Editor() const { return FEditor.get(); }

private:
    std::unique_ptr<TMapLayersEdit> FEditor;
};

class TMapPropertyInspector : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ get_Visible WRITE set_Visible)

public:
    explicit TMapPropertyInspector(QObject* owner = nullptr);
    ~TMapPropertyInspector() override;

    bool get_Visible() const;
    void set_Visible(bool visible);
    TNotifyEvent get_OnVisibleChange() const;
    void set_OnVisibleChange(TNotifyEvent event);
    TNotifyEvent get_OnPropertyChange() const;
    void set_OnPropertyChange(TNotifyEvent event);

    void SetBounds(int left, int top, int width, int height);
    void Show();
    void Hide();
    // Write-only: the object or the line the editor shows (none: empty grids).
    void set_MapObject(TMapObject* object);
    void set_MapComm(TMapComm* line);

    TMapObjEdit* Editor() const { return FEditor.get(); }

private:
    std::unique_ptr<TMapObjEdit> FEditor;
};
