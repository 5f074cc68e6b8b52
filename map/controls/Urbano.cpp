/*
 * Turns widget events into work on one map document and its current page. Paint binds the page to
 * the widget and asks it to paint; the paint event then renders it into a back buffer and copies
 * that to the screen. Mouse input becomes either a pan of the page's offset or a click that
 * searches lines first and objects second. Opening an address downloads in a nested event loop,
 * during which the control can be painted, used or destroyed, so the progress value, the download
 * pointer and the destructor work together. The find, layers and selector windows are globals
 * shared by the controls.
 */
#include "map/controls/Urbano.h"

#include "map/MapComm.h"
#include "map/MapObjects.h"
#include "map/MapPage.h"
#include "map/ViewTransform.h"
#include "map/controls/LoadProgressBox.h"
#include "map/controls/MapCache.h"
#include "map/controls/MapDownload.h"
#include "map/controls/MapFind.h"
#include "map/controls/MapLayersEdit.h"
#include "map/controls/MapNavigate.h"
#include "map/controls/MapStateSelector.h"
#include "platform/Cp1251.h"
#include "platform/Numeric.h"
#include "platform/PainterDC.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <sys/stat.h>

namespace {

// The page's view: its origin and zoom, the one transform between pixels and
// map units.
TViewTransform ViewOf(const TMapPage& page)
{
    return TViewTransform(page.OffsetX, page.OffsetY, page.ScalePercent);
}

TShiftState ShiftOf(const QMouseEvent& event) { return {event.modifiers(), event.buttons()}; }

// A regular file stands at the name (a link planted there does not count).
bool IsRegularFile(const QString& name)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(name).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

void ShowLoadError() { ShowMapMessage("Error loading map!"); }

}  // namespace

TUrbano::TUrbano(QWidget* parent) : QWidget(parent)
{
    // The tool windows are one set per process: the first control makes them
    // and deletes them; a later one shares them while they last.
    FOwnsToolWindows = !MapFind && !MapStateSelector && !MapLayersEdit;
    if (FOwnsToolWindows) {
        auto* layersEdit = new TMapLayersEdit();
        layersEdit->SetReadOnly(true);
        layersEdit->OnMapVisibleChange = [this](QObject*) { LayersVisibleChange(); };
        layersEdit->OnCommsVisibleChange = [this](QObject*) { LayersVisibleChange(); };
        MapLayersEdit = layersEdit;
        MapStateSelector = new TMapStateSelector();
        MapFind = new TMapFind();
        MapFind->OnFocused = [this](QObject* sender, int64_t x, int64_t y) {
            OnFindFocused(sender, x, y);
        };
    }
    setMinimumSize(300, 200);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    NewDocument();
}

TUrbano::~TUrbano()
{
    // Nothing paints into a half-destroyed widget.
    FDestroying = true;
    // Destruction can come from inside the download's nested event loop. Aborting ends the wait,
    // and Download then finds its guarded pointer null and touches no member.
    if (FDownload)
        FDownload->Abort();
    if (Document)
        Document->SetWindow(nullptr, 0, 0, 0, 0);
    for (TMapNavigate* navigator : {FXNavigator.data(), FYNavigator.data()})
        if (navigator)
            navigator->Map = nullptr;
    FXNavigator = nullptr;
    FYNavigator = nullptr;
    Document.reset();
    if (FOwnsToolWindows) {
        TMapLayersView* layersEdit = MapLayersEdit;
        // The global is cleared before the delete, so a lookup made while the window is being
        // destroyed finds none.
        MapLayersEdit = nullptr;
        delete layersEdit;
        delete MapStateSelector;
        MapStateSelector = nullptr;
        delete MapFind;
        MapFind = nullptr;
    }
}

void TUrbano::NewDocument()
{
    Document = std::make_unique<TMapDocument>();
    Document->Pages->Add();
}

TMapPage* TUrbano::CurrentPage() const { return Document ? Document->Pages->Current() : nullptr; }

// ---- Painting ----------------------------------------------------------------------

void TUrbano::Paint()
{
    if (FDestroying || !Document || Document->Pages->CurrentIndex < 0)
        return;
    // Binding on each call hands the document the widget's present size and also covers a document
    // that was replaced since the last paint.
    Document->SetWindow(this, 0, 0, width(), height());
    if (TMapPage* page = CurrentPage())
        page->Paint();
}

void TUrbano::PaintPage(TMapPage&)
{
    if (!FDestroying)
        update();
}

void TUrbano::paintEvent(QPaintEvent*)
{
    if (FBackBuffer.size() != size())
        FBackBuffer = QImage(size(), QImage::Format_RGB32);
    TMapPage* page = CurrentPage();
    // A new document is bound at its first paint.
    if (page && page->Window != this && !FDestroying)
        Document->SetWindow(this, 0, 0, width(), height());
    {
        // The inner scope ends the device's painting on the buffer before the buffer itself is
        // drawn to the widget.
        TPainterDC dc(FBackBuffer);
        if (page && page->Window == this) {
            ++FRenderCount;
            page->PaintView(dc);
        } else {
            dc.FillRect(0, 0, width(), height(), TBrushSpec{TBrushStyle::Solid, 0x7F7F7F});
        }
        if (FLoadProgress != 100)
            DrawLoadProgress(dc, width(), height(), FLoadProgress);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, FBackBuffer);
}

void TUrbano::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TUrbano::FormResize()
{
    // The minimum size (300 x 200) holds the width and height.
    if (Document && !FDestroying)
        Document->SetWindow(this, 0, 0, width(), height());
}

// ---- Mouse ---------------------------------------------------------------------------

void TUrbano::MapPoint(const TMapPage& page, int x, int y, int64_t& mapX, int64_t& mapY) const
{
    const TViewTransform view = ViewOf(page);
    mapX = view.ToMapX(x);
    mapY = view.ToMapY(y);
}

void TUrbano::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    FormMouseDown(event->button(), ShiftOf(*event), p.x(), p.y());
}

// Qt sends a double click in place of the second press. Treating it as a press resets Moved and
// sets ButtonDown, so the release that follows is handled like that of a single click.
void TUrbano::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TUrbano::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    FormMouseMove(ShiftOf(*event), p.x(), p.y());
}

void TUrbano::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Kept before FormMouseUp runs, because that takes only control pixels while the state
    // selector opens at a screen position.
    FReleaseScreen = event->globalPosition().toPoint();
    FormMouseUp(event->button(), ShiftOf(*event), p.x(), p.y());
}

void TUrbano::FireMouseEvent(const TMapMouseEvent& event, Qt::MouseButton button, TShiftState shift,
                             int x, int y)
{
    TMapPage* page = CurrentPage();
    if (!event || !page)
        return;
    int64_t mapX = 0, mapY = 0;
    MapPoint(*page, x, y, mapX, mapY);
    event(this, button, shift, mapX, mapY);
}

void TUrbano::FormMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    LastX = x;
    LastY = y;
    Moved = false;
    FireMouseEvent(OnMapMouseDown, button, shift, x, y);
    // Set after the handler, so moves that arrive while this press's handler is still running do
    // not start a pan from it.
    ButtonDown = true;
}

void TUrbano::FormMouseMove(TShiftState shift, int x, int y)
{
    TMapPage* page = CurrentPage();
    if (!page)
        return;
    if (shift.Buttons.testFlag(Qt::RightButton) && ButtonDown) {
        // Even a motion too small to shift the map marks a drag, so the coming release starts no
        // click search.
        Moved = true;
        const TViewTransform view = ViewOf(*page);
        const int64_t dx = view.ToMapLength(int64_t(x) - LastX);
        const int64_t dy = view.ToMapLength(int64_t(y) - LastY);
        // The offset moves against the pointer so that the map follows it: dragging right by 3 map
        // units turns an OffsetX of 100 into 97. The 64-bit difference is clamped, so a drag at
        // the edge of the range stops there.
        page->SetOffset(ClampToInt32(int64_t(page->OffsetX) - dx),
                        ClampToInt32(int64_t(page->OffsetY) - dy));
        // Motions below one map unit add up until they make one.
        if (dx != 0)
            LastX = x;
        if (dy != 0)
            LastY = y;
        Paint();
        for (TMapNavigate* navigator : {FXNavigator.data(), FYNavigator.data()})
            if (navigator)
                navigator->ShowCoord();
        if (OnMapMove)
            OnMapMove(this, page);
        return;
    }
    if (OnMapMouseMove) {
        int64_t mapX = 0, mapY = 0;
        MapPoint(*page, x, y, mapX, mapY);
        OnMapMouseMove(this, shift, mapX, mapY);
    }
}

void TUrbano::FormMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    LastX = x;
    LastY = y;
    FireMouseEvent(OnMapMouseUp, button, shift, x, y);
    ButtonDown = false;
    // The handler may have replaced the document.
    TMapPage* page = CurrentPage();
    if (!(OnMapObjectClick || OnCommObjectClick || CommStateSelector) || Moved || !page)
        return;
    ClickSearch(*page, button, shift, x, y, FReleaseScreen);
}

void TUrbano::ClickSearch(TMapPage& page, Qt::MouseButton button, TShiftState shift, int x, int y,
                          QPoint screen)
{
    int64_t mapX = 0, mapY = 0;
    MapPoint(page, x, y, mapX, mapY);
    // The hit tests are given 32-bit coordinates; a point beyond that range is clamped to its
    // limit instead of wrapping.
    const int32_t px = ClampToInt32(mapX), py = ClampToInt32(mapY);
    // Lines go before objects, and within each group the highest index goes first. The first hit
    // on a visible level or layer ends the search, so one click reports at most one item.
    for (int l = page.Levels->Count() - 1; l >= 0; --l) {
        const TMapComms* level = page.Levels->Get(l);
        if (!level->Visible)
            continue;
        if (TMapComm* line = level->CommAt(px, py)) {
            if (CommStateSelector && button == Qt::RightButton && MapStateSelector)
                MapStateSelector->Popup(line, screen.x(), screen.y());
            // A right click can do both: the selector opens first, then the click event still
            // fires.
            if (OnCommObjectClick)
                OnCommObjectClick(this, button, shift, line);
            // The search ends even when no handler is assigned, so a line hides the objects at the
            // same point from OnMapObjectClick.
            return;
        }
    }
    for (int l = page.LayerCount() - 1; l >= 0; --l) {
        const TMapObjects* layer = page.GetLayer(l);
        if (!layer->Visible)
            continue;
        const int index = layer->ObjectAt(px, py);
        if (index >= 0) {
            if (OnMapObjectClick)
                OnMapObjectClick(this, button, shift, layer->Get(index));
            return;
        }
    }
}

// ---- Files and downloads ----------------------------------------------------------------

void TUrbano::set_FileName(const QString& name)
{
    // Stored before anything is opened, so after a failed download FileName still gives the
    // address asked for; a cached or freshly downloaded file replaces it with the cache path.
    FFileName = name;
    if (name.isEmpty()) {
        NewDocument();
        return;
    }
    if (!Document)
        return;
    if (IsHttpAddress(name) && FLoadProgress == 100) {
        // A second address during a download fetches nothing: the reader is
        // then handed the address itself and says it cannot open it.
        const QString folder = MapCacheFolder();
        const QString file = MapCacheFileName(name);
        // The port matters only with a proxy set; then the default 0 is refused, while 1 and 65535
        // are both accepted.
        const bool proxyOk = Proxy.isEmpty() || (ProxyPort >= 1 && ProxyPort <= 65535);
        if (folder.isEmpty() || file.isEmpty() || !proxyOk) {
            ShowLoadError();
            return;
        }
        const QString cacheFile = folder + file;
        if (HTTPCaching && IsRegularFile(cacheFile)) {
            FFileName = cacheFile;
        } else {
            bool gone = false;
            const bool loaded = Download(name, cacheFile, gone);
            // The control no longer exists here, so not even a member may be read before
            // returning.
            if (gone)
                return;
            if (!loaded)
                return;
        }
    }
    LoadAndCentre();
}

bool TUrbano::Download(const QString& address, const QString& cacheFile, bool& gone)
{
    // Leaving 100 does two jobs: the paint event draws the progress box, and set_FileName starts
    // no second download.
    FLoadProgress = 0;
    TMapDownload download;
    // The object lives on this stack frame; the pointer lets the destructor abort it and is
    // cleared as soon as the wait ends.
    FDownload = &download;
    const QPointer<TUrbano> self(this);
    // The old copy goes first: a failed download leaves no stale map behind.
    // A link standing there is removed itself, never what it names.
    QFile::remove(cacheFile);
    Paint();
    QString path = address;
    path.replace('\\', '/');
    const TMapProxy proxy{Proxy, ProxyPort, ProxyUser, ProxyPassword};
    const bool ok = download.Get(QUrl(path, QUrl::TolerantMode), cacheFile, proxy,
                                 [self](int64_t received, int64_t total) {
                                     if (self)
                                         self->HTTPPacketRecvd(received, total);
                                 });
    if (!self) {
        // The control was destroyed during the wait.
        gone = true;
        return false;
    }
    FDownload = nullptr;
    if (ok)
        FFileName = cacheFile;
    else
        ShowLoadError();
    FLoadProgress = 100;
    Paint();
    return ok;
}

void TUrbano::HTTPPacketRecvd(int64_t received, int64_t total)
{
    if (total > 0) {
        const int64_t percent = received * 100 / total;
        // 150 of 400 bytes gives 37. A full 400 of 400 gives 99, because 100 would mean that no
        // download runs. With an unknown total the previous value stays.
        FLoadProgress = percent >= 100 ? 99 : static_cast<int>(std::max<int64_t>(percent, 0));
    }
    Paint();
}

void TUrbano::LoadAndCentre()
{
    const int result = Document->LoadFromFile(FFileName);
    if (result != MapFileOK && result != MapFileDamaged)
        return;
    // The content's centre in the middle of the view.
    for (int i = 0; i < Document->Pages->Count(); ++i) {
        TMapPage& page = *Document->Pages->Get(i);
        int32_t x = 0, y = 0, w = 0, h = 0;
        page.GetExtent(x, y, w, h);
        // Halving the size and adding in 64 bits avoids overflow near the range's end: x 100 and
        // width 51 give a centre of 125.
        CentreView(page, int64_t(x) + w / 2, int64_t(y) + h / 2);
    }
    Paint();
}

void TUrbano::CentreView(TMapPage& page, int64_t x, int64_t y)
{
    const TViewTransform view = ViewOf(page);
    // The origin lies half a view before the point: if half the width measures 150 map units, x
    // 1000 gives an offset of 850.
    page.SetOffset(ClampToInt32(x - view.ToMapLength(width() / 2)),
                   ClampToInt32(y - view.ToMapLength(height() / 2)));
}

// ---- Navigators and tool windows ------------------------------------------------------------

TMapNavigate* TUrbano::XNavigator() const { return FXNavigator; }

TMapNavigate* TUrbano::YNavigator() const { return FYNavigator; }

void TUrbano::set_XNavigator(TMapNavigate* navigator)
{
    FXNavigator = navigator;
    if (navigator) {
        // Type 1 goes with the longitude that Navigate reads from this navigator, type 2 with the
        // latitude of the other.
        navigator->set_Typ(1);
        navigator->Map = this;
    }
}

void TUrbano::set_YNavigator(TMapNavigate* navigator)
{
    FYNavigator = navigator;
    if (navigator) {
        navigator->set_Typ(2);
        navigator->Map = this;
    }
}

void TUrbano::Navigate()
{
    TMapPage* page = CurrentPage();
    if (!FXNavigator || !FYNavigator || !page)
        return;
    int lonDeg = 0, lonMin = 0, lonSec = 0, latDeg = 0, latMin = 0, latSec = 0;
    FXNavigator->GetCoord(lonDeg, lonMin, lonSec);
    FYNavigator->GetCoord(latDeg, latMin, latSec);
    int32_t x = 0, y = 0;
    page->GeoToMap(lonDeg, lonMin, lonSec, latDeg, latMin, latSec, x, y);
    // The point becomes the view's origin, not its centre as in CentreView.
    page->SetOffset(x, y);
    Paint();
}

void TUrbano::OnFindFocused(QObject*, int64_t x, int64_t y)
{
    TMapPage* page = CurrentPage();
    if (!page)
        return;
    CentreView(*page, x, y);
    Paint();
}

void TUrbano::LayersVisibleChange() { Paint(); }

namespace {
// The global has a more general type, so the cast yields null both when there is no window and
// when it is another kind; the callers treat the two alike.
TMapLayersEdit* LayersEditOfProcess() { return dynamic_cast<TMapLayersEdit*>(MapLayersEdit); }
}  // namespace

bool TUrbano::get_LayersEdit() const
{
    const TMapLayersEdit* edit = LayersEditOfProcess();
    return edit && edit->get_Visible();
}

void TUrbano::set_LayersEdit(bool shown)
{
    if (TMapLayersEdit* edit = LayersEditOfProcess())
        edit->set_Visible(shown);
}

bool TUrbano::get_FindDialog() const { return MapFind && MapFind->get_Visible(); }

void TUrbano::ShowFindDialog(TMapPage* page, int x, int y)
{
    if (MapFind)
        MapFind->Show(page, x, y);
}

void TUrbano::ShowFindDialog()
{
    if (TMapPage* page = CurrentPage())
        ShowFindDialog(page, -1, -1);
}

void TUrbano::SetFindPage(TMapPage* page)
{
    if (MapFind)
        MapFind->SetPage(page);
}
