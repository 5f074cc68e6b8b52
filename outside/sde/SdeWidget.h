#pragma once
// The schematic-editor control as the main window holds it: it opens a
// schematic file, gives its read-only model to the converter and shows page 0
// in a viewer (toolbar with the zoom commands, the view, a status line). It
// never edits the schematic.

#include "outside/sde/SdeModel.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QScrollBar;
class QStatusBar;
class QToolBar;
class TSdeView;

class THTSDEForm2 : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool ToolbarVisible READ ToolbarVisible WRITE SetToolbarVisible)
    Q_PROPERTY(bool StatusVisible READ StatusVisible WRITE SetStatusVisible)
    Q_PROPERTY(bool ScrollVisible READ ScrollVisible WRITE SetScrollVisible)
    Q_PROPERTY(int Scale READ Scale WRITE SetScale)

public:
    explicit THTSDEForm2(QWidget* parent = nullptr);
    ~THTSDEForm2() override;

    // The open schematic file as it was written; empty when none is open.
    QString FileName() const { return FFileName; }
    // Writing a path opens that file: on success its document replaces the
    // open one and the view shows page 0 fitted to the window (Scale 0).
    // A file that cannot be read or is damaged throws ESDEError with the
    // loader's message and leaves everything as it was: the previous
    // document, FileName and view stay. The caller reports the message; the
    // control shows nothing itself. An empty name closes the schematic.
    void SetFileName(const QString& fileName);

    // The open schematic, or none.
    const ISDEDocument* Document() const { return FDocument.get(); }

    // Stored settings. Hiding a part keeps its setting; the getters give the
    // setting, not whether the part is on screen at the moment.
    bool ToolbarVisible() const { return FToolbarVisible; }
    void SetToolbarVisible(bool visible);
    bool StatusVisible() const { return FStatusVisible; }
    void SetStatusVisible(bool visible);
    bool ScrollVisible() const { return FScrollVisible; }
    void SetScrollVisible(bool visible);
    // The zoom in percent: screen pixels per 100 schematic units, rounded and
    // at least 1. 0: the view fits page 0 into the window and follows its size.
    // A negative value is taken as 0.
    int Scale() const { return FScale; }
    void SetScale(int scale);

    // The zoom commands of the toolbar (and of the mouse wheel, about the
    // point under the mouse).
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit();

signals:
    // The control exists together with the windows around it: emitted once,
    // from the event loop after the control was first shown.
    void OnCreate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TSdeView;

    // Screen pixels per schematic unit in effect, and the schematic point at
    // the centre of the view.
    double Zoom() const;
    QPointF Center() const;
    QPointF ToSchematic(const QPointF& screen) const;
    // Zooms by factor keeping the schematic point under the screen point.
    void ZoomAbout(double factor, const QPointF& screen);
    void SetFixedZoom(double zoom, const QPointF& center);
    void ShowMousePosition(const QPointF* screen);
    void UpdateStatus();
    void SyncScrollBars();
    void ScrollTo(Qt::Orientation orientation, int value);
    void ViewChanged();

    QToolBar* FToolBar = nullptr;
    QAction* FZoomIn = nullptr;
    QAction* FZoomOut = nullptr;
    QAction* FZoomFit = nullptr;
    TSdeView* FView = nullptr;
    QScrollBar* FHScroll = nullptr;
    QScrollBar* FVScroll = nullptr;
    QStatusBar* FStatus = nullptr;
    QLabel* FFileLabel = nullptr;
    QLabel* FMouseLabel = nullptr;

    std::unique_ptr<ISDEDocument> FDocument;
    QString FFileName;
    // The extent of page 0 in schematic units and its element count, nested
    // elements included; taken when the file opens.
    QRectF FBounds;
    int FElementCount = 0;

    bool FToolbarVisible = true;
    bool FStatusVisible = true;
    bool FScrollVisible = false;
    int FScale = 0;
    double FFixedZoom = 1.0;  // in effect while FScale > 0
    QPointF FFixedCenter;     // in effect while FScale > 0
    bool FSyncing = false;
    bool FCreateScheduled = false;
};
