#include "map/controls/MapFind.h"

#include "map/MapDocument.h"
#include "map/MapObject.h"
#include "map/MapPage.h"
#include "map/controls/MapSearch.h"
#include "platform/Cp1251.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

TMapFind* MapFind = nullptr;

namespace {
QString W(const char8_t* utf8) { return QString::fromUtf8(reinterpret_cast<const char*>(utf8)); }

// Keeps a child as wide as its parent, at the top.
class TTopAligned : public QObject {
public:
    explicit TTopAligned(QWidget* child) : QObject(child), FChild(child) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            FChild->setGeometry(0, 0, static_cast<QWidget*>(watched)->width(), FChild->height());
        return false;
    }

private:
    QWidget* FChild;
};

}  // namespace

TMapFind::TMapFind(QWidget* owner)
{
    Form = new QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                                  Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                  (owner ? Qt::FramelessWindowHint : Qt::Widget));
    Form->setWindowTitle(W(u8"Поиск объекта"));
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
    FindButton->resize(FindButton->sizeHint());
    // Placed by the form's client size when the window is built.
    FindButton->move((Form->width() - FindButton->width()) / 2,
                     Form->height() - FindButton->height() - 40);
    QObject::connect(FindButton, &QPushButton::clicked, [this] { FindClick(); });

    ResultList = new QListWidget;
    Tabs->addTab(ResultList, W(u8"Результаты"));
    QObject::connect(ResultList, &QListWidget::itemDoubleClicked, [this] { ResultsDblClick(); });

    // The memo spans the tab's width, as a control aligned to the top does.
    criteria->installEventFilter(new TTopAligned(SearchMemo));
    Form->hide();
}

TMapFind::~TMapFind()
{
    Listen(nullptr);
    delete Form;
}

bool TMapFind::get_Visible() const { return Form->isVisible(); }

void TMapFind::Listen(TMapPage* page)
{
    TMapDocument* document = page ? page->Document : nullptr;
    if (document == FListened)
        return;
    if (FListened)
        FListened->RemoveListener(this);
    FListened = document;
    if (FListened)
        FListened->AddListener(this);
}

void TMapFind::ClearResults()
{
    Results.clear();
    ResultList->clear();
}

void TMapFind::SetPage(TMapPage* page)
{
    FPage = page;
    Listen(page);
    ClearResults();
    if (!page)
        return;
    LayerBox->clear();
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
    if (x < 0 && y < 0) {
        const QScreen* screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect();
        Form->move(area.x() + (area.width() - Form->width()) / 2,
                   area.y() + (area.height() - Form->height()) / 2);
    } else {
        Form->move(x, y);
    }
    SetPage(page);
    Form->show();
    SearchMemo->clear();
    Tabs->setCurrentIndex(0);
}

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
    const QString first = SearchMemo->document()->firstBlock().text();
    // A character outside the code page would become '?' and match any '?'.
    const std::string text = ToCp1251(first);
    const bool representable = FromCp1251(text) == first;
    Search(representable ? AnsiLowerCase(text) : std::string());
    ResultList->clear();
    for (const TMapObject* object : Results)
        ResultList->addItem(FromCp1251(ResultName(*object)));
    Tabs->setCurrentIndex(1);
}

void TMapFind::ResultsDblClick()
{
    if (!FPage)
        return;
    const int i = ResultList->currentRow();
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
    OnFocused(nullptr, int64_t(object->X) + object->CaptionDX,
              int64_t(object->Y) + object->CaptionDY);
}

void TMapFind::PageDeleting(TMapDocument&, TMapPage& page)
{
    if (&page == FPage) {
        FPage = nullptr;
        ClearResults();
    }
}

void TMapFind::ObjectDeleting(TMapDocument&, TMapObject& object)
{
    for (size_t i = Results.size(); i-- > 0;)
        if (Results[i] == &object) {
            Results.erase(Results.begin() + static_cast<std::ptrdiff_t>(i));
            delete ResultList->takeItem(static_cast<int>(i));
        }
}

void TMapFind::ContentDeleting(TMapDocument& document)
{
    FPage = nullptr;
    ClearResults();
    // Allowed inside a notice.
    document.RemoveListener(this);
    FListened = nullptr;
}
