#pragma once
// The find window "Поиск объекта": the user types a text, picks one layer of
// the page or all of them and gets the map objects whose name or caption holds
// the text; a double click on a result asks the owner to centre the map on
// the object's caption anchor.
//
// The window holds pointers into its page's document only while it listens
// to that document: when the page or the whole content goes it lets go of the
// page (keeping its choice lines), and a found object that goes leaves the
// results.

#include "map/MapWindow.h"
#include "map/controls/ToolWindow.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TMapObject;
class TMapPage;
class TResultModel;

class TMapFind : public TMapDocumentListener {
public:
    using TFocusedEvent = std::function<void(QObject* sender, int64_t x, int64_t y)>;

    // The window is created hidden, without a parent unless one is given (a
    // window with an owner has no frame).
    explicit TMapFind(QWidget* owner = nullptr);
    ~TMapFind() override;
    TMapFind(const TMapFind&) = delete;
    TMapFind& operator=(const TMapFind&) = delete;

    // The window; none once its owner destroyed it.
    QWidget* Form() const { return FForm.Get(); }
    QTabWidget* Tabs = nullptr;
    QPlainTextEdit* SearchMemo = nullptr;
    // One line per found object, made as the list shows it.
    QListView* ResultList = nullptr;
    QComboBox* LayerBox = nullptr;
    QComboBox* LevelBox = nullptr;
    QPushButton* FindButton = nullptr;
    // The objects found; item i of ResultList shows Results[i].
    std::vector<TMapObject*> Results;
    TFocusedEvent OnFocused;

    TMapPage* Page() const { return FPage; }
    bool get_Visible() const;
    // Makes the page the one searched and fills the choices; none keeps the
    // choice lines.
    void SetPage(TMapPage* page);
    // Places the window at the screen point, or centres it on the screen when
    // x and y are both negative, and shows it for the page.
    void Show(TMapPage* page, int x, int y);
    // Fills Results with the objects holding the lower-cased text (code page
    // 1251).
    void Search(const std::string& loweredText);
    void FindClick();
    void ResultsDblClick();
    // The lines of the result list; the selected one (-1 none).
    int ResultCount() const;
    QString ResultLine(int row) const;
    int SelectedResult() const;
    void SelectResult(int row);

    void PageDeleting(TMapDocument& document, TMapPage& page) override;
    void ObjectDeleting(TMapDocument& document, TMapObject& object) override;
    void ContentDeleting(TMapDocument& document) override;

private:
    void ClearResults();
    // The list shows Results as they now are.
    void ShowResults();

    TToolWindowHolder FForm;
    TResultModel* FModel = nullptr;
    TMapPage* FPage = nullptr;
    TDocumentWatch FWatch{this};
};

// The find window of the process, made by the map control; none without one.
extern TMapFind* MapFind;
