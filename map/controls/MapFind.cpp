/*
 * Builds the search window and runs its searches over one page. SetPage chooses the page, moves
 * the document watch and fills the choice boxes; FindClick prepares the text and has Search fill
 * Results; ResultsDblClick turns a chosen result into a map point for OnFocused. The list model
 * reads Results in place but keeps its own row count, so a change of Results has to be announced
 * to the model. The document's notices remove pointers to pages and objects before those go.
 */
#include "map/controls/MapFind.h"

#include "map/MapDocument.h"
#include "map/MapObject.h"
#include "map/MapPage.h"
#include "map/controls/MapSearch.h"
#include "platform/Cp1251.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

TMapFind* MapFind = nullptr;

namespace {
// In C++20 a u8 literal is made of char8_t, which does not convert to char by itself, hence the
// cast.
QString W(const char8_t* utf8) { return QString::fromUtf8(reinterpret_cast<const char*>(utf8)); }

// Keeps a child as wide as its parent, at the top.
class TTopAligned : public QObject {
public:
    // The filter is a child of the widget it sizes, so it is destroyed together with it.
    explicit TTopAligned(QWidget* child) : QObject(child), FChild(child) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt has already given the watched widget its new size when this event arrives, so width()
        // is the new width.
        if (event->type() == QEvent::Resize)
            FChild->setGeometry(0, 0, static_cast<QWidget*>(watched)->width(), FChild->height());
        // False lets the widget handle the event as usual.
        return false;
    }

private:
    QWidget* FChild;
};

}  // namespace

// The result list's lines: row i names Results[i] (ObjectName, else Caption),
// formed only for the rows the list shows.
class TResultModel : public QAbstractListModel {
public:
    TResultModel(const std::vector<TMapObject*>& results, QObject* parent)
        : QAbstractListModel(parent)
        , FResults(results)
        , FRows(0)
    {
    }
    // A flat list: rows exist only under the invalid root index, and a row has no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FRows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= FRows)
            return {};
        return FromCp1251(ResultName(*FResults[static_cast<size_t>(index.row())]));
    }
    // The results were replaced.
    void Reset()
    {
        beginResetModel();
        // The count changes between the begin and end calls, so the view never sees a new count
        // with old rows.
        FRows = static_cast<int>(FResults.size());
        endResetModel();
    }
    // Result `row` is about to leave the list.
    void BeginRemove(int row) { beginRemoveRows({}, row, row); }
    // The caller erases the entry between BeginRemove and EndRemove: of 5 results, 4 are counted
    // here.
    void EndRemove()
    {
        FRows = static_cast<int>(FResults.size());
        endRemoveRows();
    }

private:
    const std::vector<TMapObject*>& FResults;
    // The number of rows last announced to the view, which may differ from FResults.size() until
    // the next Reset or EndRemove.
    int FRows;
};

TMapFind::TMapFind(QWidget* owner) : FForm(CreateToolWindow(owner, W(u8"Поиск объекта")))
{
    QWidget* Form = FForm.Get();
    // The class library's small window font (10 pixels here), so the labels fit
    // where they stand.
    QFont font = Form->font();
    font.setPixelSize(10);
    Form->setFont(font);
    Form->setMinimumSize(300, 270);
    Form->setGeometry(10, 50, 300, 270);

    Tabs = new QTabWidget(Form);
    auto* layout = new QVBoxLayout(Form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tabs);

    auto* criteria = new QWidget;
    Tabs->addTab(criteria, W(u8"Критерии поиска"));
    SearchMemo = new QPlainTextEdit(criteria);
    SearchMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SearchMemo->setGeometry(0, 0, 300, 100);
    auto* layerLabel = new QLabel(W(u8"Слои карты:"), criteria);
    layerLabel->move(60, 125);
    LayerBox = new QComboBox(criteria);
    LayerBox->setGeometry(140, 120, 130, LayerBox->sizeHint().height());
    auto* levelLabel = new QLabel(W(u8"Уровни коммуникаций:"), criteria);
    levelLabel->move(10, 145);
    LevelBox = new QComboBox(criteria);
    LevelBox->setGeometry(140, 140, 130, LevelBox->sizeHint().height());
    FindButton = new QPushButton(W(u8"Найти"), criteria);
    // Sized first, because the position is worked out from the width and height: an 80 by 24
    // button in the 300 by 270 form lands at (110, 206).
    FindButton->resize(FindButton->sizeHint());
    // Placed by the form's client size when the window is built.
    FindButton->move((Form->width() - FindButton->width()) / 2,
                     Form->height() - FindButton->height() - 40);
    QObject::connect(FindButton, &QPushButton::clicked, [this] { FindClick(); });

    ResultList = new QListView;
    // Equal heights let the view measure one row instead of asking the model for the text of each.
    ResultList->setUniformItemSizes(true);
    ResultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list is the model's parent, and the model keeps a reference to the Results member, not a
    // copy.
    FModel = new TResultModel(Results, ResultList);
    ResultList->setModel(FModel);
    Tabs->addTab(ResultList, W(u8"Результаты"));
    QObject::connect(ResultList, &QListView::doubleClicked, [this] { ResultsDblClick(); });

    // The memo spans the tab's width, as a control aligned to the top does.
    criteria->installEventFilter(new TTopAligned(SearchMemo));
    Form->hide();
}

TMapFind::~TMapFind() = default;

bool TMapFind::get_Visible() const { return Form() && Form()->isVisible(); }

void TMapFind::ClearResults()
{
    Results.clear();
    ShowResults();
}

void TMapFind::ShowResults() { FModel->Reset(); }

int TMapFind::ResultCount() const { return FModel->rowCount({}); }

QString TMapFind::ResultLine(int row) const
{
    // A row outside the list gives an empty text, since data() answers an invalid index with
    // nothing.
    return FModel->data(FModel->index(row), Qt::DisplayRole).toString();
}

int TMapFind::SelectedResult() const
{
    const QModelIndex current = ResultList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TMapFind::SelectResult(int row) { ResultList->setCurrentIndex(FModel->index(row)); }

void TMapFind::SetPage(TMapPage* page)
{
    FPage = page;
    // The watch leaves the former document here, so the old results, which point into it, are
    // cleared right after.
    FWatch.Watch(page ? page->Document : nullptr);
    ClearResults();
    if (!page)
        return;
    LayerBox->clear();
    // This entry takes place 0, so layer i stands at i + 1: GetLayer(2) is entry 3. Search passes
    // the entry number on without converting it.
    LayerBox->addItem(W(u8"Все слои"));
    for (int i = 0; i < page->LayerCount(); ++i)
        LayerBox->addItem(FromCp1251(page->GetLayer(i)->Values.GetValueByName("LayerName")));
    LayerBox->setCurrentIndex(0);
    LevelBox->clear();
    LevelBox->addItem(W(u8"Все уровни"));
    for (int i = 0; i < page->Levels->Count(); ++i)
        LevelBox->addItem(FromCp1251(page->Levels->Get(i)->Values.GetValueByName("LevelName")));
    LevelBox->setCurrentIndex(0);
}

void TMapFind::Show(TMapPage* page, int x, int y)
{
    QWidget* Form = this->Form();
    if (!Form)
        return;
    // One negative coordinate alone is taken as a real position, as on a monitor left of the main
    // one. Centring on a 1920 by 1080 screen at (0, 0) gives (810, 405).
    if (x < 0 && y < 0) {
        const QScreen* screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect();
        Form->move(area.x() + (area.width() - Form->width()) / 2,
                   area.y() + (area.height() - Form->height()) / 2);
    } else {
        Form->move(x, y);
    }
    // Results and text start afresh on each call, even for the same page.
    SetPage(page);
    Form->show();
    SearchMemo->clear();
    Tabs->setCurrentIndex(0);
}

// Changes Results only. The caller must follow with ShowResults, as FindClick does, because the
// model still counts the former rows.
void TMapFind::Search(const std::string& loweredText)
{
    Results.clear();
    if (FPage)
        Results = FindMapObjects(*FPage, LayerBox->currentIndex(), loweredText);
}

void TMapFind::FindClick()
{
    if (!FPage || SearchMemo->document()->isEmpty())
        return;
    // Only the memo's first line is searched for; further lines are ignored.
    const QString first = SearchMemo->document()->firstBlock().text();
    // A character outside the code page would become '?' and match any '?'.
    const std::string text = ToCp1251(first);
    // The round trip shows whether the text survived: "Ω1" comes back as "?1", differs from the
    // line, and an empty text is passed to Search instead.
    const bool representable = FromCp1251(text) == first;
    Search(representable ? AnsiLowerCase(text) : std::string());
    ShowResults();
    Tabs->setCurrentIndex(1);
}

void TMapFind::ResultsDblClick()
{
    if (!FPage)
        return;
    const int i = SelectedResult();
    if (i < 0 || i >= static_cast<int>(Results.size()))
        return;
    TMapObject* object = Results[i];
    // Only an object still on the page is looked at (compared, never read).
    bool onPage = false;
    for (int l = 0; l < FPage->LayerCount() && !onPage; ++l) {
        const TMapObjects* layer = FPage->GetLayer(l);
        for (int k = 0; k < layer->Count() && !onPage; ++k)
            onPage = layer->Get(k) == object;
    }
    if (!onPage || !OnFocused)
        return;
    // The sums are made in 64 bits: X 2000000000 with CaptionDX 500000000 gives 2500000000, more
    // than a 32-bit int holds. The sender is null, so a handler cannot tell the window from it.
    OnFocused(nullptr, int64_t(object->X) + object->CaptionDX,
              int64_t(object->Y) + object->CaptionDY);
}

void TMapFind::PageDeleting(TMapDocument&, TMapPage& page)
{
    // Results come from FPage alone, so the going of another page leaves them as they are.
    if (&page == FPage) {
        FPage = nullptr;
        ClearResults();
    }
}

void TMapFind::ObjectDeleting(TMapDocument&, TMapObject& object)
{
    // Runs from the end so that an erase does not shift entries still to be checked: removing A
    // from A, B, A erases index 2, then 0, and leaves B. Testing before the decrement stops the
    // unsigned index at 0.
    for (size_t i = Results.size(); i-- > 0;)
        if (Results[i] == &object) {
            // Qt wants the removal announced while the row still exists, so this call comes before
            // the erase.
            FModel->BeginRemove(static_cast<int>(i));
            Results.erase(Results.begin() + static_cast<std::ptrdiff_t>(i));
            FModel->EndRemove();
        }
}

void TMapFind::ContentDeleting(TMapDocument&)
{
    FPage = nullptr;
    ClearResults();
    FWatch.Watch(nullptr);
}
