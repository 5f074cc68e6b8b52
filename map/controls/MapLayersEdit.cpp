/*
 * Runs the layers window: it fills two lists from one page, turns clicks and menu commands into
 * changes of that page and reports them through events. SetPage sets FPage and FLevels together,
 * and each command that adds, renames, deletes or moves a row calls it again to bring the lists up
 * to date. Commands that open a dialog remember their page or levels and compare afterwards, since
 * the document may drop the page meanwhile. Creating and renaming end by refreshing the model's
 * editor; deleting, moving, showing and hiding fire an event instead.
 */
#include "map/controls/MapLayersEdit.h"

#include "map/MapComm.h"
#include "map/MapPage.h"
#include "map/controls/ElementList.h"
#include "map/controls/MenuStyle.h"
#include "platform/ControlColor.h"
#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The dialog of a layer's or level's identifier and name: one "Ok" button
// that returns 1 and two edit fields bound to the record's offsets 0 and 256.
const std::string KeyNameTemplate =
    Cp1251("{OKBUTTON(1,115,60,70,20,0,Ok) LABEL(10,10,0,0,0,Идентификатор: ) "
           "EDIT(0,100,10,170,0,0,0)LABEL(10,30,0,0,0,Имя: ) EDIT(256,100,30,170,0,0,0) }");

// What a text fits into a 256-byte field: at most 255 bytes, cut at a zero byte.
std::string FieldText(const std::string& text)
{
    // Without a zero byte find() gives npos and the limit of 255 wins: 300 bytes are cut to 255,
    // while "ab", a zero and "c" give "ab".
    return text.substr(0, std::min(text.find('\0'), size_t(255)));
}

void WriteField(char (&field)[256], const std::string& text)
{
    const std::string cut = FieldText(text);
    // Clearing the whole field supplies the terminator, since at most 255 of its 256 bytes are
    // copied over.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, cut.data(), cut.size());
}

// The field's text up to its first zero, at most 255 bytes. A text that comes
// back as it was written keeps its whole original, so a name longer than the
// field is not shortened by a dialog the user only confirmed.
void ReadField(const char (&field)[256], std::string& text)
{
    // The bounded length keeps the read inside the field even if no zero byte comes back.
    const std::string back(field, ::strnlen(field, 255));
    // Once the user edits a 300-byte name, the field's text replaces it whole and the part beyond
    // 255 bytes is lost.
    if (back != FieldText(text))
        text = back;
}

// Key and name are both input and output. When the library has no entry, the record comes back as
// it was written and both texts stay the same, so a new layer keeps its prepared "ID_NEW_LAYER".
void KeyNameDialog(const char* caption, std::string& key, std::string& name)
{
    TDialogLibrary library(ParamDialogEntryName);
    TKeyNameSettings record;
    // The record starts uninitialised; these two writes fill all of its 512 bytes before the
    // library sees it.
    WriteField(record.Key, key);
    WriteField(record.Name, name);
    if (auto* dialog = library.Entry<TParamDialogEntry>())
        dialog(Cp1251(caption).c_str(), KeyNameTemplate.c_str(), &record, 300, 120);
    ReadField(record.Key, key);
    ReadField(record.Name, name);
}

// The two-button box of a deletion; -1 when the library cannot show it.
int DeletionBox(const TDialogLibrary& library, const char* caption, const char* text,
                const char* button1, const char* button2, const char* icon)
{
    // Callers go on only with an answer of 1, so a box that cannot be shown counts as a refusal
    // and a layer or level with objects stays.
    auto* box = library.Entry<TQorDlgBox1Entry>();
    if (box == nullptr)
        return -1;
    return box(Cp1251(caption).c_str(), Cp1251(text).c_str(), Cp1251(button1).c_str(),
               Cp1251(button2).c_str(), 255, ButtonFaceColor, icon);
}

}  // namespace

TMapLayersEdit::TMapLayersEdit(QWidget* parentControl)
    : FForm(CreateToolWindow(parentControl, U("Слои")))
{
    QWidget* form = FForm.Get();
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    FTabs = new QTabWidget(form);
    layout->addWidget(FTabs);

    FLayerList = new TElementListBox;
    FTabs->addTab(FLayerList, U("Слои"));
    FLayerMenu = new QMenu(form);
    // The handler receives its own menu item, which the deleting and moving commands pass on as
    // the event's Sender. With the menu as context, the connection ends when the menu goes.
    const auto addItem = [](QMenu* menu, const char* caption, auto handler) {
        QAction* item = menu->addAction(U(caption));
        QObject::connect(item, &QAction::triggered, menu, [item, handler] { handler(item); });
    };
    addItem(FLayerMenu, "Новый слой",
            [this](QAction*) { RunCommand([this] { NewLayerClick(); }); });
    addItem(FLayerMenu, "Удалить слой",
            [this](QAction* item) { RunCommand([this, item] { DeleteLayerClick(item); }); });
    addItem(FLayerMenu, "Свойства",
            [this](QAction*) { RunCommand([this] { LayerPropertiesClick(); }); });
    addItem(FLayerMenu, "Вверх",
            [this](QAction* item) { RunCommand([this, item] { LayerUpClick(item); }); });
    addItem(FLayerMenu, "Вниз",
            [this](QAction* item) { RunCommand([this, item] { LayerDownClick(item); }); });

    FLevelList = new TElementListBox;
    FTabs->addTab(FLevelList, U("Коммуникации"));
    FLevelMenu = new QMenu(form);
    addItem(FLevelMenu, "Новый уровень",
            [this](QAction*) { RunCommand([this] { NewLevelClick(); }); });
    addItem(FLevelMenu, "Удалить уровень",
            [this](QAction* item) { RunCommand([this, item] { DeleteLevelClick(item); }); });
    addItem(FLevelMenu, "Свойства",
            [this](QAction*) { RunCommand([this] { LevelPropertiesClick(); }); });
    UseMenuLook(FLayerMenu);
    UseMenuLook(FLevelMenu);

    // The list asks for names and visibility by row and stores neither, so these callbacks must
    // cope with no page and with a missing row: they answer an empty name or "not visible".
    FLayerList->Model()->Name = [this](int i) {
        const TMapObjects* layer = FPage ? FPage->GetLayer(i) : nullptr;
        return layer ? FromCp1251(layer->Values.GetValue(LayerNameID)) : QString();
    };
    FLayerList->Model()->Visible = [this](int i) {
        const TMapObjects* layer = FPage ? FPage->GetLayer(i) : nullptr;
        return layer != nullptr && layer->Visible;
    };
    FLevelList->Model()->Name = [this](int i) {
        const TMapComms* level = FLevels ? FLevels->Get(i) : nullptr;
        return level ? FromCp1251(level->Values.GetValue(LevelNameID)) : QString();
    };
    FLevelList->Model()->Visible = [this](int i) {
        const TMapComms* level = FLevels ? FLevels->Get(i) : nullptr;
        return level != nullptr && level->Visible;
    };

    // Connected after both tabs are in place, because adding the first one changes the current tab
    // and would already run PagesChange.
    QObject::connect(FTabs, &QTabWidget::currentChanged, form,
                     [this] { RunCommand([this] { PagesChange(); }); });
    FLayerList->OnClick = [this] { RunCommand([this] { LayersClick(); }); };
    FLayerList->OnDblClick = [this] { RunCommand([this] { LayersDblClick(); }); };
    FLevelList->OnClick = [this] { RunCommand([this] { LevelsClick(); }); };
    FLevelList->OnDblClick = [this] { RunCommand([this] { LevelsDblClick(); }); };

    // FReadOnly is false already; the call is needed to attach the two popup menus to the lists.
    SetReadOnly(false);
}

TMapLayersEdit::~TMapLayersEdit()
{
    // The model's editor must not outlive its installation.
    if (MapLayersEdit == this)
        MapLayersEdit = nullptr;
    // Ends the document's notices while all members still exist.
    FWatch.Watch(nullptr);
}

void TMapLayersEdit::set_Visible(bool visible)
{
    if (QWidget* form = Form())
        form->setVisible(visible);
}

bool TMapLayersEdit::get_Visible() const
{
    const QWidget* form = Form();
    return form != nullptr && form->isVisible();
}

void TMapLayersEdit::SetBounds(int left, int top)
{
    QWidget* form = Form();
    if (form == nullptr)
        return;
    // Each move keeps the other coordinate: from (10, 50), SetBounds(200, 80) passes through (10,
    // 80) to (200, 80).
    form->move(form->x(), top);
    form->move(left, form->y());
}

void TMapLayersEdit::SetReadOnly(bool readOnly)
{
    // Recorded before the window check, so ReadOnly() answers correctly even when the window is
    // gone.
    FReadOnly = readOnly;
    if (Form() == nullptr)
        return;
    FLayerList->PopupMenu = readOnly ? nullptr : FLayerMenu;
    FLevelList->PopupMenu = readOnly ? nullptr : FLevelMenu;
}

void TMapLayersEdit::SetPage(TMapPage* page)
{
    // The pointers and the watch change first, even without a window. The lists' callbacks read
    // through FPage and FLevels, so these must be right before a Reset makes rows appear.
    FPage = page;
    // Points into the page's own levels and is valid only as long as the page, so it is never set
    // apart from FPage.
    FLevels = page ? page->Levels.get() : nullptr;
    FWatch.Watch(page ? page->Document : nullptr);
    if (Form() == nullptr)
        return;
    // Filling and selecting fire nothing: the lists tell only the user's changes.
    FLayerList->Model()->Reset(page ? page->LayerCount() : 0);
    if (page)
        FLayerList->SetItemIndex(page->CurrentLayerIndex);
    FLevelList->Model()->Reset(FLevels ? FLevels->Count() : 0);
    if (FLevels)
        FLevelList->SetItemIndex(FLevels->CurrentIndex);
    FLevelList->viewport()->update();
    FLayerList->viewport()->update();
}

void TMapLayersEdit::PageDeleting(TMapDocument&, TMapPage& page)
{
    // The going of another page does not matter here. SetPage(nullptr) empties the lists and also
    // stops the watch.
    if (&page == FPage)
        SetPage(nullptr);
}

void TMapLayersEdit::ContentDeleting(TMapDocument&) { SetPage(nullptr); }

// A change of tab, layer or level arrives as the same event with the same Sender, so a handler has
// to look at the editor to learn which it was.
void TMapLayersEdit::PagesChange() { FireEvent(OnEditChange, FTabs); }

void TMapLayersEdit::LayersClick()
{
    if (FPage == nullptr)
        return;
    // Stored before the event fires, so a handler already finds the new current layer in the page.
    FPage->CurrentLayerIndex = FLayerList->ItemIndex();
    FireEvent(OnEditChange, FTabs);
}

void TMapLayersEdit::LevelsClick()
{
    if (FLevels == nullptr)
        return;
    FLevels->CurrentIndex = FLevelList->ItemIndex();
    FireEvent(OnEditChange, FTabs);
}

void TMapLayersEdit::LayersDblClick()
{
    TMapObjects* layer = FPage ? FPage->GetLayer(FLayerList->ItemIndex()) : nullptr;
    if (layer == nullptr)
        return;
    layer->Visible = !layer->Visible;
    // The row count is unchanged and visibility is read through the callback, so a repaint is
    // enough and the selection stays.
    FLayerList->Model()->Repaint();
    FireEvent(OnMapVisibleChange, FLayerList);
}

void TMapLayersEdit::LevelsDblClick()
{
    TMapComms* level = FLevels ? FLevels->Get(FLevelList->ItemIndex()) : nullptr;
    if (level == nullptr)
        return;
    level->Visible = !level->Visible;
    FLevelList->Model()->Repaint();
    FireEvent(OnCommsVisibleChange, FLevelList);
}

void TMapLayersEdit::LayerParamDialog(std::string& key, std::string& name)
{
    KeyNameDialog("Параметры нового слоя", key, name);
}

void TMapLayersEdit::LevelParamDialog(std::string& key, std::string& name)
{
    KeyNameDialog("Параметры нового уровня", key, name);
}

void TMapLayersEdit::RefreshOtherEditor()
{
    // When this editor is the model's own, the command's SetPage has already brought it up to
    // date.
    if (MapLayersEdit != this)
        RefreshMapLayersEdit();
}

void TMapLayersEdit::NewLayerClick()
{
    TMapPage* page = FPage;
    if (page == nullptr)
        return;
    std::string key = "ID_NEW_LAYER";
    // A page with 2 layers proposes "Layer3". The count is widened to 64 bits before 1 is added.
    std::string name = "Layer" + IntToStr(int64_t(page->LayerCount()) + 1);
    LayerParamDialog(key, name);
    // The dialog is modal: the page may have gone meanwhile.
    if (FPage != page)
        return;
    // The new layer goes right after the selected one: row 1 selected gives index 2, and an
    // ItemIndex of -1 gives 0, the front.
    const int index = FLayerList->ItemIndex() + 1;
    page->InsertLayer(index);
    TMapObjects* layer = page->GetLayer(index);
    if (layer == nullptr)
        return;
    layer->Values.SetValue(LayerKeyID, key);
    layer->Values.SetValue(LayerNameID, name);
    // The list needs the new row before it can be selected. SetPage selects the page's former
    // current layer, and SetItemIndex fires nothing, so both the selection and CurrentLayerIndex
    // are then set by hand. The other editor is refreshed last and so finds the new index.
    SetPage(page);
    FLayerList->SetItemIndex(index);
    page->CurrentLayerIndex = index;
    RefreshOtherEditor();
}

void TMapLayersEdit::NewLevelClick()
{
    TMapCommLevels* levels = FLevels;
    if (levels == nullptr)
        return;
    std::string key = "ID_NEW_LEVEL";
    std::string name = "Level" + IntToStr(int64_t(levels->Count()) + 1);
    LevelParamDialog(key, name);
    // FLevels turns null when the page goes during the dialog, and the prepared texts are then
    // dropped.
    if (FLevels != levels)
        return;
    // Same rule as for layers: after the selected level, or at the front for -1.
    const int index = FLevelList->ItemIndex() + 1;
    levels->Insert(index);
    TMapComms* level = levels->Get(index);
    if (level == nullptr)
        return;
    level->Values.SetValue(LevelKeyID, key);
    level->Values.SetValue(LevelNameID, name);
    SetPage(FPage);
    FLevelList->SetItemIndex(index);
    levels->CurrentIndex = index;
    RefreshOtherEditor();
}

void TMapLayersEdit::LayerPropertiesClick()
{
    TMapObjects* layer = FPage ? FPage->GetLayer(FLayerList->ItemIndex()) : nullptr;
    if (layer == nullptr)
        return;
    TMapPage* page = FPage;
    // The dialog works on copies, so a command given up afterwards has changed nothing in the
    // layer.
    std::string key = layer->Values.GetValue(LayerKeyID);
    std::string name = layer->Values.GetValue(LayerNameID);
    LayerParamDialog(key, name);
    // The layer may have been deleted while its page stayed. It is looked up by its pointer before
    // it is touched, and the page is compared first so that a page already gone is not asked.
    if (FPage != page || page->IndexOfLayer(layer) < 0)
        return;
    layer->Values.SetValue(LayerKeyID, key);
    layer->Values.SetValue(LayerNameID, name);
    SetPage(page);
    RefreshOtherEditor();
}

void TMapLayersEdit::LevelPropertiesClick()
{
    TMapComms* level = FLevels ? FLevels->Get(FLevelList->ItemIndex()) : nullptr;
    if (level == nullptr)
        return;
    TMapCommLevels* levels = FLevels;
    std::string key = level->Values.GetValue(LevelKeyID);
    std::string name = level->Values.GetValue(LevelNameID);
    LevelParamDialog(key, name);
    // The order matters here too: IndexOf may be called only once levels is known to be the set
    // still shown.
    if (FLevels != levels || levels->IndexOf(level) < 0)
        return;
    level->Values.SetValue(LevelKeyID, key);
    level->Values.SetValue(LevelNameID, name);
    SetPage(FPage);
    RefreshOtherEditor();
}

void TMapLayersEdit::DeleteLayerClick(QAction* item)
{
    TMapPage* page = FPage;
    if (page == nullptr)
        return;
    TDialogLibrary library(QorDlgBox1EntryName);
    // A page keeps at least one layer. The box only informs, and its answer is not used.
    if (FLayerList->Count() < 2) {
        DeletionBox(library, "Удаление слоя", "Невозможно удалить единственный слой!", "OK",
                    "Отмена", "ICONWARNING");
        return;
    }
    const int index = FLayerList->ItemIndex();
    const TMapObjects* layer = page->GetLayer(index);
    if (layer == nullptr)
        return;
    // An empty layer is deleted without a question. One with objects needs the answer 1 and, after
    // the box has closed, the same page still shown.
    if (layer->Count() > 0 &&
        (DeletionBox(library, "Удаление слоя", "Удаляется слой, содержащий объекты! Продолжить?",
                     "Да", "Нет", "ICONQUESTION") != 1 ||
         FPage != page))
        return;
    page->DeleteLayer(index);
    // At least one layer is left after the check above, so 0 is a valid index.
    page->CurrentLayerIndex = 0;
    SetPage(page);
    FireEvent(OnMapVisibleChange, item);
}

void TMapLayersEdit::DeleteLevelClick(QAction* item)
{
    TMapCommLevels* levels = FLevels;
    if (FPage == nullptr || levels == nullptr)
        return;
    TDialogLibrary library(QorDlgBox1EntryName);
    // Unlike the layers, the last level may be deleted too.
    if (FLevelList->Count() < 1)
        return;
    const int index = FLevelList->ItemIndex();
    const TMapComms* level = levels->Get(index);
    if (level == nullptr)
        return;
    if (level->Count() > 0 && (DeletionBox(library, "Удаление уровня коммуникаций",
                                           "Удаляется уровень, содержащий объекты! Продолжить?",
                                           "Да", "Нет", "ICONQUESTION") != 1 ||
                               FLevels != levels))
        return;
    levels->Delete(index);
    // The last remaining level becomes current: 2 left give index 1, none left gives -1.
    levels->CurrentIndex = levels->Count() - 1;
    SetPage(FPage);
    FireEvent(OnCommsVisibleChange, item);
}

void TMapLayersEdit::LayerUpClick(QAction* item)
{
    TMapPage* page = FPage;
    // No page and no selection both end up as a negative index, and the command stops without
    // moving or firing anything.
    const int index = page ? FLayerList->ItemIndex() : -1;
    if (index < 0)
        return;
    // The index returned by the move becomes the current one, and SetPage then selects that row,
    // so the selection follows it.
    page->CurrentLayerIndex = page->MoveLayerUp(index);
    SetPage(page);
    FireEvent(OnMapVisibleChange, item);
}

void TMapLayersEdit::LayerDownClick(QAction* item)
{
    // With no layer selected nothing moves and the page is left with no
    // current layer, and the event still fires.
    TMapPage* page = FPage;
    if (page == nullptr)
        return;
    page->CurrentLayerIndex = page->MoveLayerDown(FLayerList->ItemIndex());
    SetPage(page);
    FireEvent(OnMapVisibleChange, item);
}
