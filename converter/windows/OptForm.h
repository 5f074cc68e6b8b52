#pragma once
// The options window ("Параметры преобразования"): a view over the conversion
// settings, which it owns. Tab "Общие": the two file-name texts of the
// settings file; tab "Линии": the default width of the four line types and
// the default colour text of the 18 voltage classes; tab "Таблица
// соответствия": the correspondence table, one grid row per table row after
// the title and an empty last row, the template's picture in the last column.
// Every edit takes effect at once; only the table file needs a save.

#include "converter/ConversionSettings.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class TColorRowsModel;
class TCommList;
class TOvrenaTableModel;
class TQorDialogs;

class TOptForm : public QDialog {
    Q_OBJECT

public:
    explicit TOptForm(QWidget* parent = nullptr);
    ~TOptForm() override;

    static constexpr int TemplateColumn = 3;

    TConversionSettings& Settings() { return FSettings; }
    // The window that chooses a template; none: choosing does nothing.
    TCommList* CollectionWindow = nullptr;

    // Shows the library's templates (none: no library, no template).
    void ElementLibrary(TMapCommLevels* library);
    // Adds a row unless one with the key exists, and shows it.
    void AddType(const std::string& typeName, const std::string& keyText, int32_t orientation,
                 int32_t scale);
    // Shows what the settings now hold (after they changed outside the window).
    void ShowSettings();
    // The table grew outside the window (the type collection): shows the new rows.
    void TableChanged();
    // Reads the table file that the table file text names, relative to the
    // program folder. Another format: the warning box; a damaged file: a box
    // saying it was not read and where it is damaged; a missing one: nothing.
    void LoadTable();

    // The popup commands and the grid's double click, on the grid's current
    // cell: choose a template, edit the offsets, save the table.
    void CommsListDblClick();
    void N1Click();
    void N3Click();

    // For the tests: the parts of the window.
    QTabWidget* PageControl1() const { return FPageControl1; }
    QLineEdit* DefaultComms() const { return FDefaultComms; }
    QLineEdit* ConvTab() const { return FConvTab; }
    const std::array<QSpinBox*, LineTypeCount>& SpinEdits() const { return FSpinEdits; }
    QTableView* DefaultColors() const { return FDefaultColors; }
    QTableView* CommsList() const { return FCommsList; }
    QMenu* PopupMenu1() const { return FPopupMenu1; }
    QPushButton* BitBtn1() const { return FBitBtn1; }
    QPushButton* BitBtn2() const { return FBitBtn2; }
    TQorDialogs* QorDialogs1() const { return FQorDialogs1; }

private:
    // The table row of the grid's current cell when that cell is in the last
    // column; none otherwise.
    TOvrenaRec* CurrentTemplateRow() const;
    bool CommsListDrawCell(class QPainter& painter, const QRect& rect, int row, int column) const;

    TConversionSettings FSettings;
    QTabWidget* FPageControl1;
    QLineEdit* FDefaultComms;
    QLineEdit* FConvTab;
    std::array<QSpinBox*, LineTypeCount> FSpinEdits{};
    QTableView* FDefaultColors;
    TColorRowsModel* FColorRows;
    QTableView* FCommsList;
    TOvrenaTableModel* FTableRows;
    QMenu* FPopupMenu1;
    QPushButton* FBitBtn1;
    QPushButton* FBitBtn2;
    TQorDialogs* FQorDialogs1;
};
