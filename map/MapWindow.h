#pragma once
// What the document model knows of windows. The model holds no pointer into a
// widget: the windows install these small interfaces, and with none installed
// the model paints nothing and refreshes nothing.

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

class TMapDocument;
class TMapPage;

// The window a page paints into. The map control's binding schedules an update
// and renders in its paint event; the image binding renders at once.
class TMapWindow {
public:
    virtual ~TMapWindow() = default;
    // The page asks to be shown as it now is.
    virtual void PaintPage(TMapPage& page) = 0;
};

// A window binding that renders at once into an image of the page's viewport
// (previews, tests): the whole view (TMapPage::PaintView) painted into an image
// of ViewWidth x ViewHeight pixels, made anew when the size changes. It counts
// the paints.
class TImageWindow : public TMapWindow {
public:
    void PaintPage(TMapPage& page) override;
    QImage Image;
    int PaintCount = 0;
};

// The layers editor as the model refreshes it: after layers or network levels
// change it is shown again the page it shows, and after the current page
// changes it is shown the new one (or none).
class TMapLayersView {
public:
    virtual ~TMapLayersView() = default;
    virtual TMapPage* ShownPage() const = 0;
    virtual void SetPage(TMapPage* page) = 0;
};

// The one layers editor of the process, set by the map control; none without it.
extern TMapLayersView* MapLayersEdit;
// Shows the editor the page it already shows, when there is an editor.
void RefreshMapLayersEdit();
// Shows the editor a page (or none), when there is an editor.
void ShowPageInMapLayersEdit(TMapPage* page);

// Told before pages or the document's content go away, so that tool windows
// let go of pointers into them.
class TMapDocumentListener {
public:
    virtual ~TMapDocumentListener() = default;
    // The page is about to be destroyed.
    virtual void PageDeleting(TMapDocument& document, TMapPage& page) = 0;
    // Every page and library of the document is about to be replaced (a load)
    // or the document is about to be destroyed.
    virtual void ContentDeleting(TMapDocument& document) = 0;
};

// Messages the model shows the user (code page 1251 text). The windows install
// a message box; without one the text goes to the standard error stream.
using TMapMessageSink = std::function<void(const std::string& text)>;
void SetMapMessageSink(TMapMessageSink sink);
void ShowMapMessage(const std::string& text);
