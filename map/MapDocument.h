#pragma once
// The map document: the root of one map. It holds the pages, the document
// parameters and the libraries every page draws on (the library layer of
// pattern and reference objects, the marks library, the element library of
// network templates) and the stored script data, which it only keeps.

#include "map/MapComm.h"
#include "map/MapMarks.h"
#include "map/MapObjects.h"
#include "map/MapPage.h"
#include "map/MapScript.h"
#include "map/Params.h"
#include "platform/FileBuffer.h"

#include <QString>

#include <memory>
#include <vector>

class TMapDocument;
class TMapDocumentListener;
class TMapWindow;

// Fixed document definitions; the ids start at 1.
enum : int32_t { DocMapNameID = 1, DocAutorID = 2, DocScaleID = 3 };

// Results of TMapDocument::LoadFromFile and SaveToFile.
enum : int {
    MapFileOK = 0,
    MapFileCannotOpen = 1,          // load: cannot be opened; save: cannot be written
    MapFileUnknownFormat = 2,       // not a map file (wrong magic, shorter than its header)
    MapFileUnsupportedVersion = 3,  // a version other than 2, 3 or 4
    MapFileDamaged = 4,             // read as far as it could be; the rest is lost
};

// The page list: binds every page to the document's one window and viewport
// and keeps the current page.
class TMapPages {
public:
    explicit TMapPages(TMapDocument* document) : Document(document) {}
    ~TMapPages();
    TMapPages(const TMapPages&) = delete;
    TMapPages& operator=(const TMapPages&) = delete;

    TMapWindow* Window = nullptr;
    int32_t ViewWidth = 0, ViewHeight = 0, ViewTop = 0, ViewLeft = 0;
    // The current page; -1 none.
    int CurrentIndex = -1;
    TMapDocument* Document;  // not owned

    // None outside 0..Count-1.
    TMapPage* Get(int index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    TMapPage* Current() const { return Get(CurrentIndex); }
    // Appends a new page bound to the window and makes it current; returns its index.
    int Add();
    // Destroys the page and makes the one before it current (none after page 0).
    // The list's index error outside 0..Count-1, before anything changes.
    void Delete(int index);
    void SetWindow(TMapWindow* window, int32_t top, int32_t left, int32_t width, int32_t height);
    // Ignored outside -1..Count-1. Paints the page and shows it in the layers editor.
    void SetCurrent(int index);

    // Chunk 0x00070001: the page chunks back to back, no count.
    uint32_t WriteToFile(TFileBuffer& file, uint32_t offset) const;
    uint32_t ReadFromFile(TFileBuffer& file, uint32_t offset);

private:
    friend class TMapDocument;
    std::vector<std::unique_ptr<TMapPage>> FList;
    // Set while a load empties and refills the list: the pages are not painted
    // one by one, only the page made current at the end.
    bool FHoldPaint = false;
};

class TMapDocument {
public:
    TMapDocument();
    ~TMapDocument();
    TMapDocument(const TMapDocument&) = delete;
    TMapDocument& operator=(const TMapDocument&) = delete;

    // Declared in the order of construction.
    std::unique_ptr<TMapObjects> LibraryLayer;  // no document, no page
    std::unique_ptr<TMapMarks> Marks;
    std::unique_ptr<TMapCommLevels> ElementLibrary;  // on Marks, no page
    std::unique_ptr<TMapPages> Pages;
    std::unique_ptr<TParams> Params;
    TObjectParam Values;  // 1 "Map name", 2 "Autor", 3 "Scale"
    std::unique_ptr<TMapScriptData> ScriptData;

    // The listeners told before something of the document goes away
    // (map/MapWindow.h says what is sent). Not owned; a listener is kept once,
    // adding it again or removing one that is not there changes nothing. Both
    // may be called inside a notice.
    void AddListener(TMapDocumentListener* listener);
    void RemoveListener(TMapDocumentListener* listener);

    void SetWindow(TMapWindow* window, int32_t top, int32_t left, int32_t width, int32_t height);
    void InitParams();

    // The map file: a 12-byte header (magic 0x6B697620, version 4, 0) and the
    // chunks of the parameters, the library layer, the marks, the element
    // library, the pages and the script data. Written whole or not at all: a
    // save that fails (the file cannot be created, a write, the sync, the
    // close or the rename fails, or the map outgrows the format) returns
    // MapFileCannotOpen, leaves the old file as it was, keeps the reason in
    // LastFileError and shows it through the map message sink.
    int SaveToFile(const QString& fileName) const;
    struct TMobileExportResult
    ExportMobile(const QString& folder,
                 const struct TMobileExportSettings& settings) const;  // map/MobileExport.h
    // Shows its failures through the map message sink; a damaged file keeps
    // what could be read and is reported as damaged, its message followed by
    // LastFileError (where the damage is).
    int LoadFromFile(const QString& fileName);
    // The same on bytes in memory, without messages. WriteMap is false when a
    // chunk cannot be written (a map beyond the 4 GiB of the format).
    bool WriteMap(TFileBuffer& file) const;
    int ReadMap(TFileBuffer& file);
    // Why the last LoadFromFile, ReadMap or SaveToFile did not go through, in
    // code page 1251: for a failed save what failed (opening, a write, the
    // sync, the commit) with the system's error text; for a damaged load the
    // byte offset and what was wrong there. Empty after a sound one.
    const std::string& LastFileError() const { return FLastFileError; }

private:
    friend class TMapPages;
    friend class TMapPage;
    friend class TMapObjects;
    friend class TMapComms;
    friend class TMapCommLevels;

    // Tells the listeners that the element goes, and then everything it holds
    // (a page its layers with their objects and its levels with their lines, a
    // layer its objects, a level its lines); nothing while the document is quiet.
    void TellDeleting(TMapPage& page);
    void TellDeleting(TMapObjects& layer);
    void TellDeleting(TMapObject& object);
    void TellDeleting(TMapComms& level);
    void TellDeleting(TMapComm& line);
    // ContentDeleting, then every page, the element library's levels and the
    // library layer as above.
    void TellContentDeleting();
    template <class F>
    void Tell(F&& notice);
    // TellDeleting of every element of the list, in index order.
    template <class List>
    void TellEach(List& list);
    bool Telling() const { return FQuiet == 0 && !FListeners.empty(); }

    // Keeps a document (none: nothing) quiet while it lives: what is destroyed
    // meanwhile has been told already.
    class TQuiet {
    public:
        explicit TQuiet(TMapDocument* document) : FDocument(document)
        {
            if (FDocument)
                ++FDocument->FQuiet;
        }
        ~TQuiet()
        {
            if (FDocument)
                --FDocument->FQuiet;
        }
        TQuiet(const TQuiet&) = delete;
        TQuiet& operator=(const TQuiet&) = delete;

    private:
        TMapDocument* FDocument;
    };
    // Tells the document's listeners (none without a document) that the
    // element goes, with everything it holds, and keeps the document quiet
    // while it is destroyed.
    class TDeletion {
    public:
        template <class T>
        TDeletion(TMapDocument* document, T& element) : FQuiet(Told(document, element))
        {
        }

    private:
        template <class T>
        static TMapDocument* Told(TMapDocument* document, T& element)
        {
            if (document)
                document->TellDeleting(element);
            return document;
        }
        TQuiet FQuiet;
    };

    void EmptyContent();
    int ReadMapChunks(TFileBuffer& file);

    mutable std::string FLastFileError;
    // Removed inside a notice: none until the outermost notice ends.
    std::vector<TMapDocumentListener*> FListeners;
    int FTelling = 0;
    // Above 0 while told elements are destroyed.
    int FQuiet = 0;
};

// The element library file: the marks chunk (0x00130002) and the level-set
// chunk of the library levels, no header.
enum : int {
    ElementLibraryOK = 0,
    ElementLibraryCannotOpen = 1,
    ElementLibraryNotLibrary = 2,  // the first word is not a version-2 marks chunk
    ElementLibraryDamaged = 3,     // read as far as it could be
};
// Reads the file into the document's marks and element library (both emptied
// first); a file that is no element library changes nothing. With error, why
// the load did not go through goes there in code page 1251 (for a damaged
// file the byte offset and what was wrong there), empty after a sound load.
int LoadElementLibrary(TMapDocument& document, const QString& fileName,
                       std::string* error = nullptr);
int ReadElementLibrary(TMapDocument& document, TFileBuffer& file, std::string* error = nullptr);
// Writes the document's marks and element library as an element library file;
// false when a chunk cannot be written.
bool WriteElementLibrary(const TMapDocument& document, TFileBuffer& file);
// The same into a file, written whole or not at all; false when that fails,
// the old file then left as it was and error (when given) set to the reason
// in code page 1251.
bool SaveElementLibrary(const TMapDocument& document, const QString& fileName,
                        std::string* error = nullptr);
