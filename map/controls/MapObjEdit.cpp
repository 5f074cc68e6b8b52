#include "map/controls/MapObjEdit.h"

#include "map/MapComm.h"
#include "map/MapMarks.h"
#include "map/MapObject.h"
#include "map/MapObjects.h"
#include "map/controls/ValueListGrid.h"
#include "platform/Cp1251.h"
#include "platform/SysUtils.h"

#include <QEvent>
#include <QTabWidget>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A colour as the grid shows it: "0x" and 8 upper-case hexadecimal digits.
QString HexText(uint32_t value)
{
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString Decimal(int64_t value) { return QString::number(value); }

TValueListRow Row(const char* key, QString value)
{
    TValueListRow row;
    row.Key = U(key);
    row.Value = std::move(value);
    return row;
}

// A pick-list row showing the item at the index (empty for none or one
// outside the list).
TValueListRow PickRow(const char* key, std::shared_ptr<const QStringList> items, int index,
                      bool readOnly = false)
{
    TValueListRow row =
        Row(key, index >= 0 && index < items->size() ? items->at(index) : QString());
    row.PickList = std::move(items);
    row.ReadOnlyPick = readOnly;
    return row;
}

// The ObjectName of every object of the library layer, in index order.
std::shared_ptr<const QStringList> LibraryNames(const TMapObjects* library)
{
    auto names = std::make_shared<QStringList>();
    for (int k = 0; library != nullptr && k < library->Count(); ++k)
        names->push_back(FromCp1251(library->Get(k)->Values.GetValue(ObjectNameID)));
    return names;
}

// The MarkName of every mark of the library, in index order.
std::shared_ptr<const QStringList> MarkNames(const TMapMarks* marks)
{
    auto names = std::make_shared<QStringList>();
    for (int k = 0; marks != nullptr && k < marks->Count(); ++k)
        names->push_back(FromCp1251(marks->Get(k)->Values.GetValue(MarkNameID)));
    return names;
}

const std::shared_ptr<const QStringList>& HorizontalAlignments()
{
    static const auto items = std::make_shared<const QStringList>(
        QStringList{U("По центру"), U("По левому краю"), U("По правому краю")});
    return items;
}

const std::shared_ptr<const QStringList>& VerticalAlignments()
{
    static const auto items =
        std::make_shared<const QStringList>(QStringList{U("По центру"), U("Вверх"), U("Вниз")});
    return items;
}

// The cell's text as an integer; a text that is none raises the conversion
// error "'<text>' is not a valid integer value".
int RowInt(const TValueListGrid& grid, int row) { return StrToInt(ToCp1251(grid.Value(row))); }

// The index of the cell's text in its pick list (the first equal item), -1 for none.
int PickIndex(const TValueListGrid& grid, int row)
{
    const TValueListRow& r = grid.Model()->Row(row);
    return r.PickList ? int(r.PickList->indexOf(r.Value)) : -1;
}

uint8_t WidthByte(int value) { return uint8_t(std::clamp(value, 0, 255)); }

int32_t Saturated(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Calls back on show and hide events the program made (not those of the
// window system).
class TShowHideHook : public QObject {
public:
    TShowHideHook(QObject* parent, std::function<void()> changed)
        : QObject(parent)
        , FChanged(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
            !event->spontaneous() && watched == parent())
            FChanged();
        return false;
    }

private:
    std::function<void()> FChanged;
};

}  // namespace

TMapObjEdit::TMapObjEdit(QWidget* parentControl)
    : FForm(CreateToolWindow(parentControl, U("Редактор свойств")))
{
    QWidget* form = FForm.Get();
    QTabWidget* tabs = CreateWindowTabs(form);
    FParamsGrid = new TValueListGrid(U("Параметр"), U("Значение"));
    tabs->addTab(FParamsGrid, U("Параметры"));
    FPropertiesGrid = new TValueListGrid(U("Свойство"), U("Значение"));
    tabs->addTab(FPropertiesGrid, U("Свойства"));
    for (TValueListGrid* grid : {FParamsGrid, FPropertiesGrid})
        grid->OnEnter = [this] { RunCommand([this] { GridKeyPress(); }); };
    form->installEventFilter(new TShowHideHook(form, [this] { FormShowHide(); }));
}

TMapObjEdit::~TMapObjEdit()
{
    // Destroying the window hides it: that is not told.
    OnVisibleChange = nullptr;
    OnPropertyChange = nullptr;
    FWatch.Watch(nullptr);
}

void TMapObjEdit::Show() { set_Visible(true); }

void TMapObjEdit::Hide() { set_Visible(false); }

void TMapObjEdit::set_Visible(bool visible) { FForm.SetVisible(visible); }

bool TMapObjEdit::get_Visible() const { return FForm.Visible(); }

void TMapObjEdit::SetBounds(int left, int top, int width, int height)
{
    if (QWidget* form = Form())
        form->setGeometry(left, top, width, height);
}

void TMapObjEdit::FormShowHide() { FireEvent(OnVisibleChange, nullptr); }

void TMapObjEdit::ObjectDeleting(TMapDocument&, TMapObject& object)
{
    if (&object == FMapObject)
        SetMapObject(nullptr);
}

void TMapObjEdit::LineDeleting(TMapDocument&, TMapComm& line)
{
    if (&line == FMapComm)
        SetMapComm(nullptr);
}

void TMapObjEdit::ContentDeleting(TMapDocument&) { SetMapObject(nullptr); }

void TMapObjEdit::Clear()
{
    FParamTargets.clear();
    if (Form() == nullptr)
        return;
    FParamsGrid->Model()->SetRows({});
    FPropertiesGrid->Model()->SetRows({});
}

void TMapObjEdit::ShowParams(const TObjectParam& values)
{
    // One row per value, in value order: the definition's name and the value
    // as text. A value whose id comes again shows the first value of that id,
    // as the element's own lookup by id gives it; both lookups are made once
    // for all rows.
    const int count = values.Count();
    std::unordered_map<int32_t, int> firstValue, firstDefinition;
    firstValue.reserve(size_t(count));
    for (int k = 0; k < count; ++k)
        firstValue.emplace(values.Value(k).ID, k);
    const TParams* params = values.Params;
    for (int d = 0; params != nullptr && d < params->Count(); ++d)
        firstDefinition.emplace(params->Get(d)->ID, d);
    const auto name = [&](int32_t id) {
        if (params == nullptr)
            return std::string();
        // A definition at the index of its id is the one meant (the fixed ones sit there).
        if (const TParam* at = params->Get(id); at != nullptr && at->ID == id)
            return at->Name;
        const auto found = firstDefinition.find(id);
        return found == firstDefinition.end() ? std::string() : params->Get(found->second)->Name;
    };
    std::vector<TValueListRow> rows(static_cast<size_t>(count));
    FParamTargets.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
        const int32_t id = values.Value(k).ID;
        const int first = firstValue[id];
        rows[size_t(k)].Key = FromCp1251(name(id));
        rows[size_t(k)].Value = FromCp1251(values.ValueText(first));
        FParamTargets[size_t(k)] = first;
    }
    FParamsGrid->Model()->SetRows(std::move(rows));
}

void TMapObjEdit::SetMapObject(TMapObject* object)
{
    FMapObject = object;
    FMapComm = nullptr;
    FWatch.Watch(object ? object->OwnerDocument() : nullptr);
    Clear();
    if (object == nullptr || Form() == nullptr)
        return;
    ShowParams(object->Values);
    std::vector<TValueListRow> rows;
    rows.push_back(Row("Цвет", HexText(object->GetColor())));
    rows.push_back(Row("Цвет подписи", HexText(object->GetLabelColor())));
    rows.push_back(Row("Ориентация подписи", Decimal(object->CaptionAngle / 10)));
    rows.push_back(Row("Размер подписи", Decimal(object->CaptionHeight)));
    if (object->Kind == ObjectReference)
        rows.push_back(PickRow("Значок", LibraryNames(object->LibraryLayer), object->LibraryIndex));
    if (object->Kind == ObjectPolygon) {
        rows.push_back(
            PickRow("Заливка", LibraryNames(object->LibraryLayer), object->LibraryIndex));
        rows.push_back(Row("Цвет символов", HexText(object->SymbolColor)));
        rows.push_back(Row("Толщина линии", Decimal(object->LineWidth())));
    }
    FPropertiesGrid->Model()->SetRows(std::move(rows));
}

void TMapObjEdit::SetMapComm(TMapComm* line)
{
    FMapComm = line;
    FMapObject = nullptr;
    FWatch.Watch(line ? line->OwnerDocument() : nullptr);
    Clear();
    if (line == nullptr || Form() == nullptr)
        return;
    ShowParams(line->Values);
    const TLabelPlacement& label = line->Label();
    std::vector<TValueListRow> rows;
    rows.push_back(Row("Цвет линии", HexText(line->Color)));
    rows.push_back(Row("Толщина линии", Decimal(line->LineWidth)));
    rows.push_back(Row("Цвет подписи", HexText(uint32_t(label.Color))));
    rows.push_back(Row("Размер подписи", Decimal(label.FontSize)));
    rows.push_back(Row("Номер узла подписи", Decimal(label.NodeIndex)));
    // An alignment of 3 names no item and shows an empty cell.
    rows.push_back(PickRow("Выравнивание горизонтальное", HorizontalAlignments(),
                           label.Alignment & 0x3, true));
    rows.push_back(PickRow("Выравнивание вертикальное", VerticalAlignments(),
                           (label.Alignment >> 2) & 0x3, true));
    rows.push_back(PickRow("Заливка", MarkNames(line->LevelSet ? line->LevelSet->Marks() : nullptr),
                           line->FillMark));
    FPropertiesGrid->Model()->SetRows(std::move(rows));
}

void TMapObjEdit::GridKeyPress()
{
    if (Form() != nullptr) {
        FParamsGrid->CommitEditor();
        FPropertiesGrid->CommitEditor();
        if (FMapObject != nullptr)
            CommitObject(*FMapObject);
        else if (FMapComm != nullptr)
            CommitComm(*FMapComm);
    }
    FireEvent(OnPropertyChange, nullptr);
}

void TMapObjEdit::CommitParams(TObjectParam& values)
{
    TValueListModel* model = FParamsGrid->Model();
    // A row writes the first value of its id, as SetValue would find it;
    // should the values have changed since they were shown, it is looked up.
    for (const int row : model->ChangedRows()) {
        if (row >= values.Count())
            continue;
        const std::string text = ToCp1251(FParamsGrid->Value(row));
        const int32_t id = values.GetID(row);
        const int target = row < int(FParamTargets.size()) ? FParamTargets[size_t(row)] : -1;
        if (target >= 0 && target <= row && values.Value(target).ID == id)
            values.SetValueAt(target, text);
        else
            values.SetValue(id, text);
    }
    model->AcceptChanges();
}

void TMapObjEdit::CommitObject(TMapObject& object)
{
    CommitParams(object.Values);
    const TValueListGrid& grid = *FPropertiesGrid;
    // Written in row order; a row that is no number stops the commit there:
    // the rows before it are written, it and the rows after it stay changed.
    for (const int row : grid.Model()->ChangedRows()) {
        switch (row) {
        case ObjColorRow:
            // A mark object, or a reference to one, keeps its mark in the top byte.
            object.SetColor((uint32_t(RowInt(grid, row)) & 0x00FFFFFF) | uint32_t(object.MarkIndex)
                                                                             << 24);
            break;
        case ObjLabelColorRow: object.SetLabelColor(uint32_t(RowInt(grid, row))); break;
        case ObjCaptionAngleRow:
            object.CaptionAngle = Saturated(int64_t(RowInt(grid, row)) * 10);
            break;
        case ObjCaptionSizeRow: object.CaptionHeight = RowInt(grid, row); break;
        case ObjLibraryRow:
            if (object.Kind == ObjectReference || object.Kind == ObjectPolygon)
                object.SetLibraryIndex(PickIndex(grid, row));
            break;
        case ObjSymbolColorRow:
            if (object.Kind == ObjectPolygon)
                object.SymbolColor = uint32_t(RowInt(grid, row));
            break;
        case ObjLineWidthRow:
            if (object.Kind == ObjectPolygon)
                object.LineWidth() = WidthByte(RowInt(grid, row));
            break;
        default: break;
        }
        grid.Model()->AcceptChange(row);
    }
}

void TMapObjEdit::CommitComm(TMapComm& line)
{
    CommitParams(line.Values);
    TValueListGrid& grid = *FPropertiesGrid;
    TLabelPlacement& label = line.Label();
    for (const int row : grid.Model()->ChangedRows()) {
        switch (row) {
        case CommColorRow: line.Color = uint32_t(RowInt(grid, row)); break;
        case CommWidthRow: line.SetLineWidth(WidthByte(RowInt(grid, row))); break;
        case CommLabelColorRow: label.Color = RowInt(grid, row); break;
        case CommLabelSizeRow: label.FontSize = uint8_t(RowInt(grid, row)); break;
        case CommLabelNodeRow: {
            const int last = std::max(line.NodeCount() - 2, 0);
            const int node = std::clamp(RowInt(grid, row), 0, last);
            label.NodeIndex = uint16_t(node);
            grid.Model()->SetShownValue(row, Decimal(node));
            break;
        }
        case CommAlignHRow:
            label.Alignment = uint8_t((label.Alignment & ~0x3) | (PickIndex(grid, row) & 0x3));
            break;
        case CommAlignVRow:
            label.Alignment =
                uint8_t((label.Alignment & ~0xC) | ((PickIndex(grid, row) & 0x3) << 2));
            break;
        case CommFillRow: line.SetFill(PickIndex(grid, row)); break;
        default: break;
        }
        grid.Model()->AcceptChange(row);
    }
}
