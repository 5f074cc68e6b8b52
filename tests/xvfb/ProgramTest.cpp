// The whole program on a virtual X display, as a user takes it: the windows
// started as the program starts them, the real menu bar clicked, the real
// dialogs answered by typing, the screen grabbed into pictures (start,
// schematic opened, converted, options window, About box) and checked: no
// library error box at start, the menu's light-blue gutter, the 10 kV colour
// of the sample in the map pane.
#include "converter/windows/Commands.h"
#include "converter/windows/OptForm.h"
#include "converter/windows/Ovrena.h"
#include "map/MapWindow.h"
#include "map/controls/Urbano.h"
#include "outside/sde/SdeWidget.h"
#include "platform/Exceptions.h"
#include "platform/ProgramFolder.h"

#include "AppEnvironment.h"
#include "ModalDriver.h"
#include "ProgramFolderCopy.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

inline ::testing::Environment* const ProgramEnvironment =
    ::testing::AddGlobalTestEnvironment(new TAppEnvironment<TOvrenaApplication>);

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QImage GrabScreen(const char* name)
{
    QTest::qWait(150);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    screen.save(QDir::current().absoluteFilePath(QString("Program_%1.png").arg(name)), "PNG");
    return screen;
}

QAction* BarItem(const QString& caption)
{
    for (QAction* a : Ovrena->menuBar()->actions())
        if (a->text() == caption)
            return a;
    ADD_FAILURE() << "no bar item " << caption.toStdString();
    return nullptr;
}

void ClickBar(const QString& caption)
{
    QMenuBar* bar = Ovrena->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(BarItem(caption)).center());
    QTest::qWait(100);
}

QMenu* OpenMenu(const QString& caption)
{
    ClickBar(caption);
    QMenu* menu = BarItem(caption)->menu();
    EXPECT_TRUE(menu != nullptr && menu->isVisible()) << caption.toStdString();
    return menu;
}

void ClickItem(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text() == caption) {
            // The menu triggers the item the pointer is over.
            const QPoint at = menu->actionGeometry(a).center();
            QTest::mouseMove(menu, at);
            QTest::qWait(50);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            return;
        }
    ADD_FAILURE() << "no item " << caption.toStdString();
}

// The number of screen pixels of the colour inside the widget.
int CountColour(const QImage& screen, QWidget* widget, QColor colour)
{
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += screen.valid(x, y) && screen.pixelColor(x, y) == colour;
    return count;
}

// A drag with the right button from one point of the map to another.
void Pan(QWidget* map, QPoint from, QPoint to)
{
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, map->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(map, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    for (int k = 1; k <= 4; ++k)
        send(QEvent::MouseMove, from + (to - from) * k / 4, Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    QTest::qWait(100);
}

TEST(ProgramTest, TheRoadOnTheScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    ASSERT_TRUE(CopyProgramFolder(folder));
    InstallMessageBox();

    // Any box at start (the library error box among them) is noted and closed.
    {
        QString startBox;
        TModalDriver noBox([&](QWidget* box) {
            startBox = box->windowTitle();
            box->close();
        });
        StartWindows();
        Ovrena->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Ovrena));
        QTest::qWait(300);
        EXPECT_FALSE(noBox.Ran()) << "a box at start: " << startBox.toStdString();
    }
    ASSERT_NE(OptForm->Settings().ElementLibrary, nullptr);
    GrabScreen("Start");

    // The drop-down of "Файл" with its light-blue gutter; "Открыть SDE" asks
    // for the file in Qt's open dialog, answered by typing.
    QMenu* file = OpenMenu(U("Файл"));
    const QImage menuShot = GrabScreen("FileMenu");
    const QPoint gutter =
        file->mapToGlobal(QPoint(10, file->actionGeometry(file->actions()[0]).center().y()));
    EXPECT_EQ(menuShot.pixelColor(gutter), QColor(0xE0, 0xE0, 0xFF));
    const QString sample = folder.filePath("examples/substation_10kv.sde");
    TModalDriver open([&](QWidget* dialog) {
        QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr) << "Qt's own open dialog";
        // As a user types: the dialog follows each folder as its name is
        // completed.
        QTest::keyClicks(name, sample, Qt::NoModifier, 10);
        QTest::keyClick(name, Qt::Key_Return);
    });
    ClickItem(file, U("Открыть SDE"));
    EXPECT_TRUE(open.Ran());
    EXPECT_EQ(Ovrena->sde()->FileName(), sample);
    GrabScreen("Opened");

    ClickItem(OpenMenu(U("Преобразование")), U("Из SDE в KIV"));
    QTest::qWait(200);
    // The 10 kV lines of the sample in their class colour 0x993433, found
    // after panning towards them if the view does not show them yet.
    QWidget* map = Ovrena->Urb();
    const QColor tenKv(0x33, 0x34, 0x99);
    QImage converted = GrabScreen("Converted");
    for (int pan = 0; pan < 4 && CountColour(converted, map, tenKv) == 0; ++pan) {
        Pan(map, QPoint(map->width() - 20, map->height() - 20), QPoint(20, 20));
        converted = GrabScreen("Converted");
    }
    EXPECT_GT(CountColour(converted, map, tenKv), 0);

    TModalDriver options([&](QWidget* window) {
        EXPECT_EQ(window, OptForm);
        GrabScreen("Options");
        window->close();
    });
    ClickBar(U("Настройки"));
    EXPECT_TRUE(options.Ran());

    TModalDriver about([&](QWidget* box) {
        GrabScreen("About");
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == "Ok")
                QTest::mouseClick(b, Qt::LeftButton);
    });
    ClickBar(U("О программе"));
    EXPECT_TRUE(about.Ran());

    ClickItem(OpenMenu(U("Файл")), U("Выход"));
    QTest::qWait(100);
    EXPECT_FALSE(Ovrena->isVisible());
    EXPECT_EQ(FileBytes(folder.filePath("Ovrena.ini")).size(), 32u);
    StopWindows();
    SetProgramFolder(QString());
}

// What escapes an event handler reaches the application object, which shows
// it and goes on.
TEST(ProgramTest, TheApplicationShowsWhatEscapesAHandler)
{
    class TThrowing : public QObject {
    public:
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw EConvertError("'q' is not a valid integer value");
            if (e->type() == QEvent::User + 1)
                throw 7;
            return QObject::event(e);
        }
    };
    std::vector<std::string> shown;
    SetMapMessageSink([&](const std::string& text) { shown.push_back(text); });
    TThrowing target;
    QEvent first(QEvent::User), second(QEvent::Type(QEvent::User + 1));
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &first));
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &second));
    SetMapMessageSink(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"'q' is not a valid integer value", ""}));
}

}  // namespace
