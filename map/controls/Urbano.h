#pragma once
// The map control: a widget that owns one map document and is its window. It
// paints the current page, pans it with the right mouse button, reports mouse
// positions and clicks in map units, reports clicks on map objects and network
// lines, opens a map from a local file or from an "http:" address through the
// local cache, and works with two coordinate navigators and the three tool
// windows of the process (layers editor, find window, switching-state
// selector).
//
// Painting: every paint of the model schedules an update; the paint event
// renders the current page into a back buffer, draws the progress box of a
// running download over it and shows the buffer. Many paints in one turn of
// the event loop give one render.

#include "map/MapDocument.h"
#include "map/MapWindow.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class TMapComm;
class TMapDownload;
class TMapNavigate;
class TMapObject;
class TMapPage;
class TViewTransform;

// The keys and mouse buttons held during a mouse event.
struct TShiftState {
    Qt::KeyboardModifiers Keys;
    Qt::MouseButtons Buttons;
};

class TUrbano : public QWidget, public TMapWindow {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE set_FileName)
    Q_PROPERTY(QString Proxy MEMBER Proxy)
    Q_PROPERTY(QString ProxyUser MEMBER ProxyUser)
    Q_PROPERTY(QString ProxyPassword MEMBER ProxyPassword)
    Q_PROPERTY(int ProxyPort MEMBER ProxyPort)
    Q_PROPERTY(bool HTTPCaching MEMBER HTTPCaching)
    Q_PROPERTY(bool CommStateSelector MEMBER CommStateSelector)
    Q_PROPERTY(bool LayersEdit READ get_LayersEdit WRITE set_LayersEdit STORED false)
    Q_PROPERTY(bool FindDialog READ get_FindDialog STORED false)

public:
    // Map points in these events are map units; Sender is always the control.
    using TMapMoveEvent = std::function<void(TUrbano* sender, TMapPage* page)>;
    using TMapMouseMoveEvent =
        std::function<void(TUrbano* sender, TShiftState shift, int64_t x, int64_t y)>;
    using TMapMouseEvent = std::function<void(TUrbano* sender, Qt::MouseButton button,
                                              TShiftState shift, int64_t x, int64_t y)>;
    using TMapObjectClickEvent = std::function<void(TUrbano* sender, Qt::MouseButton button,
                                                    TShiftState shift, TMapObject* object)>;
    using TCommObjectClickEvent = std::function<void(TUrbano* sender, Qt::MouseButton button,
                                                     TShiftState shift, TMapComm* line)>;

    explicit TUrbano(QWidget* parent = nullptr);
    ~TUrbano() override;

    // The document shown; read directly by the main window and the navigators.
    std::unique_ptr<TMapDocument> Document;

    QString Proxy;
    QString ProxyUser;
    // Handed to the proxy with ProxyUser when the proxy asks for credentials.
    QString ProxyPassword;
    int ProxyPort = 0;
    bool HTTPCaching = true;
    // A right click on a network line opens the switching-state selector.
    bool CommStateSelector = false;

    TMapMoveEvent OnMapMove;
    TMapMouseMoveEvent OnMapMouseMove;
    TMapMouseEvent OnMapMouseDown;
    TMapMouseEvent OnMapMouseUp;
    TMapObjectClickEvent OnMapObjectClick;
    TCommObjectClickEvent OnCommObjectClick;

    const QString& FileName() const { return FFileName; }
    // "" gives a new document with one page, not painted; an address whose
    // lower-cased form begins with "http:" is opened through the cache (and
    // downloaded, waiting in a nested event loop); any other name is loaded
    // from the file. A failed download shows "Error loading map!" and leaves
    // the document as it was.
    void set_FileName(const QString& name);

    // Download progress 0..99; 100 while no download runs.
    int LoadProgress() const { return FLoadProgress; }

    // Binds the document to the window again and paints the current page.
    void Paint();
    // The progress handler of a download: bytes received and the total (0
    // when unknown).
    void HTTPPacketRecvd(int64_t received, int64_t total);

    // The press, move and release handling with pixels of the control.
    void FormMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
    void FormMouseMove(TShiftState shift, int x, int y);
    void FormMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);

    void set_XNavigator(TMapNavigate* navigator);
    void set_YNavigator(TMapNavigate* navigator);
    TMapNavigate* XNavigator() const;
    TMapNavigate* YNavigator() const;
    // Moves the view to the point the two navigators show; nothing unless
    // both are set.
    void Navigate();

    // Centres the current page's view on the map point and paints.
    void OnFindFocused(QObject* sender, int64_t x, int64_t y);
    void LayersVisibleChange();

    bool get_LayersEdit() const;
    void set_LayersEdit(bool shown);
    bool get_FindDialog() const;
    // Shows the find window for the page at the screen point; without
    // arguments for the current page, centred.
    void ShowFindDialog(TMapPage* page, int x, int y);
    void ShowFindDialog();
    void SetFindPage(TMapPage* page);

    // The renders of the paint event so far.
    int RenderCount() const { return FRenderCount; }
    // What the last paint event showed.
    const QImage& BackBuffer() const { return FBackBuffer; }

    // TMapWindow: schedules an update.
    void PaintPage(TMapPage& page) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormResize();
    void NewDocument();
    // Downloads the address into the cache file; false when it failed. Sets
    // gone when the control was destroyed during the wait.
    bool Download(const QString& address, const QString& cacheFile, bool& gone);
    void LoadAndCentre();
    // Sets the page's view origin so that the map point lies in the middle of
    // the control.
    void CentreView(TMapPage& page, int64_t x, int64_t y);
    TMapPage* CurrentPage() const;
    // The map point of a pixel of the control on the current page.
    void MapPoint(const TMapPage& page, int x, int y, int64_t& mapX, int64_t& mapY) const;
    // Calls the press or release event, when assigned, with the map point of
    // the pixel on the current page; nothing without a current page.
    void FireMouseEvent(const TMapMouseEvent& event, Qt::MouseButton button, TShiftState shift,
                        int x, int y);
    void ClickSearch(TMapPage& page, Qt::MouseButton button, TShiftState shift, int x, int y,
                     QPoint screen);

    QString FFileName;
    int LastX = 0, LastY = 0;
    QPointer<TMapNavigate> FXNavigator;
    QPointer<TMapNavigate> FYNavigator;
    bool ButtonDown = false;
    bool Moved = false;
    int FLoadProgress = 100;
    // The running download, if any (on the stack of set_FileName).
    TMapDownload* FDownload = nullptr;
    // This control made the tool windows of the process and deletes them.
    bool FOwnsToolWindows = false;
    // Set while the destructor runs: nothing is painted any more.
    bool FDestroying = false;
    QPoint FReleaseScreen;
    QImage FBackBuffer;
    int FRenderCount = 0;
};
