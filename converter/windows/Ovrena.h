#pragma once
// The main window "Ovrena": the schematic-editor control on the left, the map
// control on the right, and the owner-drawn menu whose commands open a
// schematic, convert it into the map, save the map, export it to the mobile
// format, show the options window and the About box. It reads the settings
// file when first shown and writes it when it closes, and loads the element
// library into the map document when the schematic control reports its
// creation. Every command is a thin step over the converter: the work is done
// by TConversion, the settings, the document and the export.

#include "platform/DeviceContext.h"

#include <QMainWindow>

class QAction;
class QSplitter;
class TCommList;
class THTSDEForm2;
class TMapDocument;
class TOptForm;
class TQorDialogs;
class TUrbano;

class TOvrena : public QMainWindow {
    Q_OBJECT

public:
    explicit TOvrena(QWidget* parent = nullptr);
    ~TOvrena() override;

    // The map control's document, the target of every conversion and export;
    // none until the schematic control reported its creation.
    TMapDocument* MapDocument = nullptr;
    // The colour of schematic page 0 at the last conversion.
    TColorRef PageColor = 0;

    // The handlers. FormShow runs on the first show only.
    void FormShow();
    void FormClose();
    void sdeCreate();
    void N2Click();     // "Открыть SDE"
    void Test1Click();  // "Из SDE в KIV"
    void N3Click();     // "Сохранить KIV"
    void N4Click();     // "Настройки"
    void N8Click();     // "О программе"
    void N9Click();     // "Сохранить в мобильном формате"
    void N7Click();     // "Выход"
    // The export dialog of N9Click over the record: the number of the button
    // that closed it, -1 without the dialog library.
    int ExportDialog(const class TMapPage& page, struct TMobileExportSettings& settings);

    // For the tests: the parts of the window.
    QSplitter* Splitter1() const { return FSplitter1; }
    THTSDEForm2* sde() const { return FSde; }
    TUrbano* Urb() const { return FUrb; }
    TQorDialogs* QorDialogs1() const { return FQorDialogs1; }
    // The menu items by their names: N1, N2, N3, N9, N7, N5, Test1, N4, N8.
    QAction* MenuItem(const char* name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSplitter* FSplitter1;
    THTSDEForm2* FSde;
    TUrbano* FUrb;
    TQorDialogs* FQorDialogs1;
    bool FShown = false;
};

// The three windows of the program, created in this order by StartWindows
// and living until StopWindows.
extern TOvrena* Ovrena;
extern TOptForm* OptForm;
extern TCommList* CommList;

// Creates the main window, the options window and the element-collection
// window, as the program starts.
void StartWindows();
// Destroys them in the reverse order.
void StopWindows();
