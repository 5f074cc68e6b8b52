#include "map/MapWindow.h"

#include "platform/Exceptions.h"

#include "map/MapPage.h"
#include "platform/Cp1251.h"
#include "platform/PainterDC.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>

void TImageWindow::PaintPage(TMapPage& page)
{
    ++PaintCount;
    const int w = std::max(page.ViewWidth, 0), h = std::max(page.ViewHeight, 0);
    if (Image.width() != w || Image.height() != h)
        Image = QImage(w, h, QImage::Format_RGB32);
    // The painter ends before the image is looked at.
    TPainterDC dc(Image);
    page.PaintView(dc);
}

TMapLayersView* MapLayersEdit = nullptr;

void RefreshMapLayersEdit()
{
    if (MapLayersEdit)
        MapLayersEdit->SetPage(MapLayersEdit->ShownPage());
}

void ShowPageInMapLayersEdit(TMapPage* page)
{
    if (MapLayersEdit)
        MapLayersEdit->SetPage(page);
}

namespace {
TMapMessageSink& Sink()
{
    static TMapMessageSink sink;
    return sink;
}
}  // namespace

void SetMapMessageSink(TMapMessageSink sink) { Sink() = std::move(sink); }

void ShowMapMessage(const std::string& text)
{
    if (Sink()) {
        Sink()(text);
        return;
    }
    const QByteArray utf8 = FromCp1251(text).toUtf8();
    std::fprintf(stderr, "%s\n", utf8.constData());
}

void ShowMapException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        ShowMapMessage(e.Message());
    } catch (...) {
        ShowMapMessage(std::string());
    }
}
