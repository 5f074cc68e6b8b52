#pragma once
// What the document model knows of windows. The model holds no pointer into a
// widget: the windows install these small interfaces, and with none installed
// the model paints nothing and refreshes nothing.

#include <QImage>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class TMapComm;
class TMapComms;
class TMapDocument;
class TMapObject;
class TMapObjects;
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

// Told before something of a document goes away, so that windows let go of the
// pointers they hold into it. A document keeps a list of listeners
// (TMapDocument::AddListener); every notice goes to each of them in the order
// they were added. The bodies are empty: a listener implements what it needs.
//
// What is sent:
// - Every page, layer, map object, network level and network line is told
//   before it goes, one notice each, whatever removes it: the Delete
//   operations, a reader emptying its list before it reads (a layer, a level,
//   a level set, the page list), the element library load, a load over the
//   document, the document's destructor.
// - An element is told, then everything it holds, a parent before its children
//   and each list in index order: a page, then each of its layers followed by
//   that layer's objects, then each of its levels followed by that level's
//   lines; a layer, then its objects; a level, then its lines. All of them are
//   told before anything of the element changes or is destroyed: during a
//   notice the element and its children are whole and still in their lists,
//   and node references and links still name them.
// - Elements deleted one after another (a reader emptying its list) are told
//   in the order they are deleted.
// - The whole content (a load over the document, the document's destructor):
//   ContentDeleting first, then every page in order (with everything on it),
//   the element library's levels in order (with their lines), and the library
//   layer with its objects; all before anything is destroyed. The element
//   library load tells the element library's levels and lines as they go.
// - Marks, nodes, parameters and script data are not told.
// The objects of the library layer have no page (TMapObject::Page is none),
// nor have the levels and lines of the element library.
//
// Inside a notice a listener may add and remove listeners, itself included;
// one added there is told from the next notice on. It must not change the
// document, and it must not throw (notices are also sent by destructors).
class TMapDocumentListener {
public:
    virtual ~TMapDocumentListener() = default;
    virtual void PageDeleting(TMapDocument& document, TMapPage& page) {}
    virtual void LayerDeleting(TMapDocument& document, TMapObjects& layer) {}
    virtual void ObjectDeleting(TMapDocument& document, TMapObject& object) {}
    virtual void LevelDeleting(TMapDocument& document, TMapComms& level) {}
    virtual void LineDeleting(TMapDocument& document, TMapComm& line) {}
    // Every page and library of the document is about to be replaced (a load)
    // or the document is about to be destroyed.
    virtual void ContentDeleting(TMapDocument& document) {}
};

// Messages the model shows the user (code page 1251 text). The windows install
// a message box; without one the text goes to the standard error stream.
using TMapMessageSink = std::function<void(const std::string& text)>;
void SetMapMessageSink(TMapMessageSink sink);
void ShowMapMessage(const std::string& text);
// Shows the message of an exception in flight (inside a catch): the system's
// own exceptions (platform/Exceptions.h) show their message, any other the
// empty text, as the program's error box does.
void ShowMapException(std::exception_ptr error);
