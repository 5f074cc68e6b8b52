#pragma once
// The element-collection window ("Коллекция коммуникационных объектов"): a
// combo box of the element library's levels and, below it, a grid of 7
// columns with the picture of every template line of the chosen level
// (template n in row n / 7, column n % 7). A click on a cell closes the window
// with that template chosen (none for an empty cell); the close box or Esc
// closes it cancelled. The popup item "Удалить" deletes the template under the
// mouse from the library. The window holds no pointer it does not get through
// SetLibrary, and is given the library anew before every use.

#include <QDialog>

class QComboBox;
class QMenu;
class QTableView;
class TCommListModel;
class TMapComm;
class TMapCommLevels;
class TMapComms;

// What Execute returns when the window was closed by the close box or Esc:
// the caller leaves its choice as it was.
constexpr int CommListCancelled = -2;

class TCommList : public QDialog {
    Q_OBJECT

public:
    explicit TCommList(QWidget* parent = nullptr);
    ~TCommList() override;

    static constexpr int Columns = 7;
    static constexpr int CellSize = 48;

    // Fills the combo box with the library's level names and shows the first
    // level; none empties it.
    void SetLibrary(TMapCommLevels* library);
    // Makes the level chosen in the combo box the library's current level and
    // sizes the grid to it.
    void LibListSelect();
    // Shows the window modally, centred on the screen (a top of 0 or more and a
    // left above 0 are applied after that). Returns the chosen template's
    // index, -1 when a cell without a template closed it, CommListCancelled for
    // the close box or Esc; level receives the index of the level shown (-1
    // none) in every case.
    int Execute(int left, int top, int& level);

    // The grid's handlers: a click on the current cell closes the window, the
    // popup item deletes the template of the current cell.
    void ObjListClick();
    void N1Click();

    // For the tests: the parts of the window.
    QComboBox* LibList() const { return FLibList; }
    QTableView* ObjList() const { return FObjList; }
    QMenu* PopupMenu1() const { return FPopupMenu1; }
    int RowCount() const;

private:
    // The level shown in the combo box, or none.
    TMapComms* ShownLevel() const;
    // Template index of the grid's current cell; -1 when none.
    int CurrentTemplate() const;
    void SetRowCount(int rows);
    bool ObjListDrawCell(class QPainter& painter, const QRect& rect, int row, int column,
                         bool current) const;

    QComboBox* FLibList;
    QTableView* FObjList;
    TCommListModel* FModel;
    QMenu* FPopupMenu1;
    TMapCommLevels* ElementLibrary = nullptr;
    int SelectedIndex = -1;
    bool FClicked = false;
};
