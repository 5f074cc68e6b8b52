/*
 * Ties the schematic view, the map pane and the settings window together into the converter's main
 * window. FormShow reads the settings and then the table, sdeCreate takes the map document from
 * the pane and starts the element library, N2Click opens a schematic and collects its types into
 * the table, and Test1Click converts it into the map, which N3Click and N9Click save or export.
 * Work that needs MapDocument or OptForm is skipped while that pointer is null. StartWindows makes
 * the three global windows and StopWindows deletes them.
 */
#include "converter/windows/Ovrena.h"

#include "converter/AboutBox.h"
#include "converter/Conversion.h"
#include "converter/ExportDialog.h"
#include "converter/LibraryStart.h"
#include "converter/SettingsFile.h"
#include "converter/windows/CommList.h"
#include "converter/windows/Commands.h"
#include "converter/windows/FileDialogs.h"
#include "converter/windows/FormFont.h"
#include "converter/windows/OptForm.h"
#include "converter/windows/QorDialogs.h"
#include "map/MapDocument.h"
#include "map/MapWindow.h"
#include "map/MobileExport.h"
#include "map/controls/MenuStyle.h"
#include "map/controls/Urbano.h"
#include "outside/sde/SdeWidget.h"
#include "platform/Cp1251.h"
#include "platform/ProgramFolder.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QSplitter>

// Null before StartWindows and after StopWindows, which is why the handlers test OptForm before
// use.
TOvrena* Ovrena = nullptr;
TOptForm* OptForm = nullptr;
TCommList* CommList = nullptr;

namespace {

QString Utf8(const char8_t* text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }

}  // namespace

// The logo of the About box, from the program's resources (a static library's
// resources are registered by hand, outside any namespace).
static QImage Logo()
{
    Q_INIT_RESOURCE(windows);
    return QImage(QStringLiteral(":/ovrena/logotip.png"));
}

TOvrena::TOvrena(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Ovrena"));
    move(194, 109);
    resize(567, 381);
    UseFormFont(this);

    FSplitter1 = new QSplitter(Qt::Horizontal, this);
    FSplitter1->setHandleWidth(3);
    FSplitter1->setChildrenCollapsible(false);
    FSde = new THTSDEForm2(FSplitter1);
    FSde->setObjectName(QStringLiteral("sde"));
    FSde->SetToolbarVisible(true);
    FSde->SetStatusVisible(true);
    FSde->SetScrollVisible(false);
    FSde->SetScale(0);
    FUrb = new TUrbano(FSplitter1);
    FUrb->setObjectName(QStringLiteral("Urb"));
    FUrb->HTTPCaching = true;
    FSplitter1->addWidget(FSde);
    FSplitter1->addWidget(FUrb);
    FSplitter1->setStretchFactor(0, 0);
    FSplitter1->setStretchFactor(1, 1);
    // The two panes and the 3-pixel handle fill the width: 257 + 307 + 3 = 567. The stretch
    // factors give the map pane the extra width when the window grows.
    FSplitter1->setSizes({257, 567 - 257 - 3});
    setCentralWidget(FSplitter1);
    connect(FSde, &THTSDEForm2::OnCreate, this, [this] { RunCommand([this] { sdeCreate(); }); });

    FQorDialogs1 = new TQorDialogs(this);
    FQorDialogs1->set_Button1(QStringLiteral("Ok"));
    FQorDialogs1->set_Button2(QStringLiteral("Cancel"));
    FQorDialogs1->set_FonColor(0x8000000F);  // the button face

    // The main menu; every item is drawn by the menu look.
    QMenuBar* bar = menuBar();
    auto item = [this](QMenu* menu, const char* name, const char8_t* caption,
                       void (TOvrena::*handler)()) {
        QAction* action = menu->addAction(Utf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        // The inner lambda copies handler, because the parameter is gone by the time the item is
        // triggered.
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        return action;
    };
    QMenu* file = bar->addMenu(Utf8(u8"Файл"));
    file->menuAction()->setObjectName(QStringLiteral("N1"));
    item(file, "N2", u8"Открыть SDE", &TOvrena::N2Click);
    item(file, "N3", u8"Сохранить KIV", &TOvrena::N3Click);
    file->addSeparator()->setObjectName(QStringLiteral("N10"));
    item(file, "N9", u8"Сохранить в мобильном формате", &TOvrena::N9Click);
    file->addSeparator()->setObjectName(QStringLiteral("N6"));
    item(file, "N7", u8"Выход", &TOvrena::N7Click);
    QMenu* conversion = bar->addMenu(Utf8(u8"Преобразование"));
    conversion->menuAction()->setObjectName(QStringLiteral("N5"));
    item(conversion, "Test1", u8"Из SDE в KIV", &TOvrena::Test1Click);
    // "Настройки" and "О программе" act on the bar itself.
    auto barItem = [&](const char* name, const char8_t* caption, void (TOvrena::*handler)()) {
        QAction* action = bar->addAction(Utf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    barItem("N4", u8"Настройки", &TOvrena::N4Click);
    barItem("N8", u8"О программе", &TOvrena::N8Click);
    UseMenuLook(bar);
}

TOvrena::~TOvrena() = default;

QAction* TOvrena::MenuItem(const char* name) const
{
    // Covers the menu bar, its menus and the separators, as findChildren goes down the whole
    // object tree; an unknown name ends in null.
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

void TOvrena::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt shows a window again after it was minimised; the settings and the
    // table are read once.
    if (FShown)
        return;
    // Set before FormShow, so that a failure there, or a show event arriving while one of its
    // message boxes is open, does not read the files a second time.
    FShown = true;
    RunCommand([this] { FormShow(); });
}

void TOvrena::closeEvent(QCloseEvent* event)
{
    // Saving comes first and inside RunCommand, so an exception from it does not stop the window
    // from closing.
    RunCommand([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

void TOvrena::FormShow()
{
    // StartWindows makes OptForm after this window, so showing it must wait until StartWindows has
    // returned: FShown is already set here, and a later show reads nothing.
    if (OptForm == nullptr)
        return;
    // The settings file comes first because it supplies the table file's name, which LoadTable
    // uses.
    LoadSettingsFile(ProgramFile(SettingsFileName), OptForm->Settings());
    OptForm->ShowSettings();
    OptForm->LoadTable();
}

void TOvrena::FormClose()
{
    // A settings file that cannot be written is left as it was, silently.
    if (OptForm != nullptr)
        SaveSettingsFile(ProgramFile(SettingsFileName), OptForm->Settings());
}

void TOvrena::sdeCreate()
{
    // A borrowed pointer: the map control holds the document, and MapDocument is good for no
    // longer than that.
    MapDocument = FUrb->Document.get();
    if (MapDocument == nullptr || OptForm == nullptr)
        return;
    const std::string message =
        StartElementLibrary(*MapDocument, OptForm->Settings(), ProgramFile(ElementLibraryFileName));
    OptForm->ElementLibrary(OptForm->Settings().ElementLibrary);
    if (!message.empty())
        ShowMapMessage(message);
}

void TOvrena::N2Click()
{
    const QString name = FileDialogs().OpenFile(this, Utf8(u8"Файлы *.sde (*.sde)"));
    if (name.isEmpty())
        return;
    // A schematic that cannot be read throws the loader's message; the open
    // one stays.
    FSde->SetFileName(name);
    if (MapDocument == nullptr || OptForm == nullptr || FSde->Document() == nullptr)
        return;
    TConversion conversion(*MapDocument, OptForm->Settings());
    // The types are collected from the first page alone.
    conversion.CollectTypes(FSde->Document()->Pages().Item(0).SDEObjects());
    OptForm->TableChanged();
}

void TOvrena::Test1Click()
{
    if (FSde->Document() == nullptr || MapDocument == nullptr || OptForm == nullptr)
        return;
    TConversion conversion(*MapDocument, OptForm->Settings());
    try {
        conversion.Convert(*FSde->Document());
    } catch (...) {
        // The map keeps what was converted up to the failure.
        PageColor = conversion.PageColor;
        FUrb->Paint();
        throw;
    }
    PageColor = conversion.PageColor;
    FUrb->Paint();
}

void TOvrena::N3Click()
{
    if (MapDocument == nullptr)
        return;
    const QString name = FileDialogs().SaveFile(this, Utf8(u8"Файлы карт (*.kiv)"));
    if (name.isEmpty())
        return;
    // The name exactly as given; a failed save shows its reason itself.
    MapDocument->SaveToFile(name);
}

void TOvrena::N4Click()
{
    // Runs modally; the next conversion takes the settings from OptForm, so nothing is read back
    // here.
    if (OptForm != nullptr)
        OptForm->exec();
}

void TOvrena::N8Click()
{
    // FreeDialog gets a bare pointer into this vector, which therefore has to live until the
    // dialog returns.
    std::vector<uint32_t> record = AboutRecord(Logo());
    FQorDialogs1->FreeDialog(AboutCaption(), AboutTemplate(), record.data(), AboutBoxWidth,
                             AboutBoxHeight);
}

void TOvrena::N9Click()
{
    if (MapDocument == nullptr)
        return;
    const TMapPage* page = MapDocument->Pages->Get(MapDocument->Pages->CurrentIndex);
    if (page == nullptr)
        return;
    // ExportSettingsFor gives the dialog its starting values; the dialog writes the user's choices
    // into the same object, and ExportMobile reads them.
    TMobileExportSettings settings = ExportSettingsFor(*page);
    // Only Ok goes on: Cancel, Esc and a missing dialog library end here.
    if (ExportDialog(*page, settings) != 1)
        return;
    const QString folder = FileDialogs().SelectFolder(this);
    if (folder.isEmpty())
        return;
    const TMobileExportResult done = MapDocument->ExportMobile(folder, settings);
    std::string report;
    // Errors go before warnings, one line each with no leading line break: an error a and warnings
    // b and c give three lines, a, b, c. A report with no lines shows no box.
    for (const auto* list : {&done.Errors, &done.Warnings})
        for (const std::string& line : *list)
            report += (report.empty() ? "" : "\n") + line;
    if (!report.empty())
        ShowMapMessage(report);
}

int TOvrena::ExportDialog(const TMapPage& page, TMobileExportSettings& settings)
{
    // The dialog edits settings through a bare pointer, so ExportDialogTemplate and the layout of
    // TMobileExportSettings have to change together.
    return FQorDialogs1->FreeDialog(Cp1251(u8"Экспорт в мобильный формат"),
                                    ExportDialogTemplate(page), &settings, ExportDialogWidth,
                                    ExportDialogHeight);
}

// close goes through closeEvent, so leaving by the menu saves the settings too.
void TOvrena::N7Click() { close(); }

void StartWindows()
{
    Ovrena = new TOvrena;
    OptForm = new TOptForm;
    CommList = new TCommList;
    OptForm->CollectionWindow = CommList;
}

void StopWindows()
{
    // CommList goes first, and OptForm->CollectionWindow points to a deleted window until OptForm
    // is deleted too, so no event may run in between. Nulling each pointer makes a second call
    // harmless.
    delete CommList;
    CommList = nullptr;
    delete OptForm;
    OptForm = nullptr;
    delete Ovrena;
    Ovrena = nullptr;
}
