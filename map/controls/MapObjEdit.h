#pragma once
// The property editor: the tool window "Редактор свойств" that shows one map
// object or one network line, its parameter values on the tab "Параметры" and
// its drawing properties (colours, caption, line width, the library symbol or
// fill) on the tab "Свойства". Return or Enter in either grid writes back the
// rows the user changed and then fires OnPropertyChange, so that the owner can
// repaint.
//
// While it shows an object or a line the editor listens to its document and
// lets go of it when it goes (with its layer, level or page, or the whole
// content). Positions are never written here; a reference's size follows its
// library object through the object's own setter.

#include "map/MapWindow.h"
#include "map/controls/ToolWindow.h"

#include <vector>

class QTabWidget;
class TObjectParam;
class TValueListGrid;

// The property rows of a map object, in grid order (rows 4 to 6 by kind).
enum : int {
    ObjColorRow = 0,         // "Цвет"
    ObjLabelColorRow = 1,    // "Цвет подписи"
    ObjCaptionAngleRow = 2,  // "Ориентация подписи", whole degrees
    ObjCaptionSizeRow = 3,   // "Размер подписи"
    ObjLibraryRow = 4,       // "Значок" of a reference, "Заливка" of a polygon
    ObjSymbolColorRow = 5,   // "Цвет символов" (polygons)
    ObjLineWidthRow = 6,     // "Толщина линии" (polygons)
};
// The property rows of a network line.
enum : int {
    CommColorRow = 0,       // "Цвет линии"
    CommWidthRow = 1,       // "Толщина линии"
    CommLabelColorRow = 2,  // "Цвет подписи"
    CommLabelSizeRow = 3,   // "Размер подписи"
    CommLabelNodeRow = 4,   // "Номер узла подписи"
    CommAlignHRow = 5,      // "Выравнивание горизонтальное"
    CommAlignVRow = 6,      // "Выравнивание вертикальное"
    CommFillRow = 7,        // "Заливка"
};

class TMapObjEdit : private TMapDocumentListener {
public:
    // A hidden tool window; with a parent control, a child of it without a border.
    explicit TMapObjEdit(QWidget* parentControl = nullptr);
    ~TMapObjEdit() override;
    TMapObjEdit(const TMapObjEdit&) = delete;
    TMapObjEdit& operator=(const TMapObjEdit&) = delete;

    void Show();
    void Hide();
    void set_Visible(bool visible);
    bool get_Visible() const;
    void SetBounds(int left, int top, int width, int height);

    // Shows the object (none: empty grids) and no line.
    void SetMapObject(TMapObject* object);
    // Shows the line (none: empty grids) and no object.
    void SetMapComm(TMapComm* line);
    TMapObject* MapObject() const { return FMapObject; }
    TMapComm* MapComm() const { return FMapComm; }

    // The edits were written back (Sender null); fires on every Enter, also
    // with nothing shown, but not when a row could not be read.
    TNotifyEvent OnPropertyChange;
    // The window was shown or hidden (Sender null).
    TNotifyEvent OnVisibleChange;

    // The window and its grids; none once the window is gone.
    QWidget* Form() const { return FForm.Get(); }
    TValueListGrid* ParamsGrid() const { return Form() ? FParamsGrid : nullptr; }
    TValueListGrid* PropertiesGrid() const { return Form() ? FPropertiesGrid : nullptr; }

private:
    void ObjectDeleting(TMapDocument& document, TMapObject& object) override;
    void LineDeleting(TMapDocument& document, TMapComm& line) override;
    void ContentDeleting(TMapDocument& document) override;

    void FormShowHide();
    // Return or Enter in either grid: both are written back.
    void GridKeyPress();
    void Clear();
    void ShowParams(const TObjectParam& values);
    void CommitParams(TObjectParam& values);
    void CommitObject(TMapObject& object);
    void CommitComm(TMapComm& line);

    TToolWindowHolder FForm;
    TValueListGrid* FParamsGrid = nullptr;
    TValueListGrid* FPropertiesGrid = nullptr;
    TMapObject* FMapObject = nullptr;
    TMapComm* FMapComm = nullptr;
    // For each parameter row, the index of the value it writes: the first
    // value of the row's id, found once when the rows were filled.
    std::vector<int> FParamTargets;
    TDocumentWatch FWatch{this};
};
