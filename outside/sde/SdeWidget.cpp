#include "outside/sde/SdeWidget.h"

#include "outside/sde/SchematicColors.h"

#include "platform/Clipping.h"
#include "platform/Cp1251.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Screen pixels per schematic unit. The lower bound still shows the widest
// schematic the loader accepts (2e8 units) in a few pixels.
constexpr double MinZoom = 1e-8;
constexpr double MaxZoom = 1e4;
constexpr double ZoomStep = 1.25;    // one toolbar click or one wheel notch
constexpr double FitMargin = 8;      // pixels left free around the fitted page
constexpr double ClipMargin = 64;    // drawing is cut to the view plus this, in pixels
constexpr double CenterBound = 1e9;  // schematic units; the loader's bound is 1e8
constexpr int ScrollSteps = 1000;    // the scroll bars run over the page extent in these
constexpr int MaxDepth = 64;         // nesting the view descends into
constexpr int MaxTextChars = 256;    // of a caption drawn
constexpr double SymbolHalf = 4;     // pixels, half the side of an element's symbol

QString W(const char8_t* utf8) { return QString::fromUtf8(reinterpret_cast<const char*>(utf8)); }

QColor FromColorRef(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A colour text the view can show: one of the names, or an integer text
// (decimal, "$hex", "0xhex") of which the low 24 bits count. "авто" and the
// like are not colours of their own here.
bool TextColor(const QString& text, QColor& color)
{
    uint32_t named = 0;
    if (SchematicColorByName(ToCp1251(text), named)) {
        color = FromColorRef(named);
        return true;
    }
    int value = 0;
    if (!TryStrToInt(ToCp1251(text), value))
        return false;
    color = FromColorRef(static_cast<uint32_t>(value) & 0xFFFFFF);
    return true;
}

// The first parameter of that name, or none.
const Param* FindParam(const SDEObject2& e, const QString& name)
{
    const Params& params = e.Params();
    for (int i = 0; i < params.Count(); ++i)
        if (params.Item(i).Name == name)
            return &params.Item(i);
    return nullptr;
}

// The colour of the first of the named parameters that holds a colour the
// view knows; otherwise the fallback.
QColor ElementColor(const SDEObject2& e, std::initializer_list<const char8_t*> names,
                    const QColor& fallback)
{
    for (const char8_t* name : names) {
        QColor color;
        const Param* p = FindParam(e, W(name));
        if (p != nullptr && TextColor(p->Value, color))
            return color;
    }
    return fallback;
}

enum class TKind { Polyline, Polygon, Rectangle, Caption, Container, Symbol, Dot };

TKind KindOf(const QString& type)
{
    static const std::vector<std::pair<QString, TKind>> kinds = {
        {W(u8"линия"), TKind::Polyline},
        {W(u8"кабельная_линия"), TKind::Polyline},
        {W(u8"воздушная_линия"), TKind::Polyline},
        {W(u8"ошиновка"), TKind::Polyline},
        {W(u8"шина"), TKind::Polyline},
        {W(u8"связь_с_объектом"), TKind::Polyline},
        {W(u8"многоугольник"), TKind::Polygon},
        {W(u8"прямоугольник"), TKind::Rectangle},
        {W(u8"метка"), TKind::Caption},
        {W(u8"текст"), TKind::Caption},
        {W(u8"контейнер"), TKind::Container},
        {W(u8"точка"), TKind::Dot},
        {W(u8"коннектор"), TKind::Dot},
    };
    for (const auto& [name, kind] : kinds)
        if (type == name)
            return kind;
    return TKind::Symbol;
}

// The schematic points an element is drawn at: its vertices for lines and
// polygons, the two corners of a rectangle, the insertion point otherwise.
std::vector<QPointF> ElementPoints(const SDEObject2& e, TKind kind)
{
    std::vector<QPointF> points;
    switch (kind) {
    case TKind::Polyline:
    case TKind::Polygon:
        points.reserve(e.NoOfNodes());
        for (int k = 1; k <= e.NoOfNodes(); ++k)
            points.emplace_back(e.X(k), e.Y(k));
        break;
    case TKind::Rectangle: points = {QPointF(e.X(1), e.Y(1)), QPointF(e.X(2), e.Y(2))}; break;
    case TKind::Container: break;
    default: points = {QPointF(e.X(0), e.Y(0))}; break;
    }
    return points;
}

// The extent of the drawn points of a collection and its element count,
// nested elements included. A damaged element adds what could be read.
class TExtent {
public:
    void Add(const SDEObjects2& objects, int depth)
    {
        for (int i = 0; i < objects.Count(); ++i) {
            const SDEObject2* e = nullptr;
            try {
                e = &objects.Item(i);
                ++FCount;
                for (const QPointF& p : ElementPoints(*e, KindOf(e->TypeName())))
                    Add(p);
            } catch (const std::exception&) {
            }
            if (e != nullptr && e->Elements() != nullptr && depth < MaxDepth)
                Add(*e->Elements(), depth + 1);
        }
    }
    QRectF Bounds() const { return FAny ? QRectF(FMin, FMax) : QRectF(); }
    int Count() const { return FCount; }

private:
    void Add(const QPointF& p)
    {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        if (!FAny) {
            FMin = FMax = p;
            FAny = true;
            return;
        }
        FMin = QPointF(std::min(FMin.x(), p.x()), std::min(FMin.y(), p.y()));
        FMax = QPointF(std::max(FMax.x(), p.x()), std::max(FMax.y(), p.y()));
    }

    bool FAny = false;
    QPointF FMin, FMax;
    int FCount = 0;
};

// The clipping box of a rectangle of device pixels.
TClipBox ClipBoxOf(const QRectF& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

TPointL Long(const QPointF& p) { return {p.x(), p.y()}; }

QPointF Short(const TPointL& p) { return {static_cast<double>(p.X), static_cast<double>(p.Y)}; }

}  // namespace

// ---- The view -----------------------------------------------------------------------

// Page 0 of the open schematic, drawn; the form keeps zoom and position.
class TSdeView : public QWidget {
public:
    explicit TSdeView(THTSDEForm2& form) : QWidget(&form), FForm(form)
    {
        setObjectName(QStringLiteral("SdeView"));
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(16, 16);
    }

    QSize sizeHint() const override { return QSize(257, 300); }

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF at = event->position();
        FForm.ShowMousePosition(&at);
    }
    void leaveEvent(QEvent*) override { FForm.ShowMousePosition(nullptr); }
    void resizeEvent(QResizeEvent*) override { FForm.ViewChanged(); }

private:
    QPointF Map(const QPointF& s) const
    {
        return QPointF((s.x() - FCenter.x()) * FZoom + FMid.x(),
                       (s.y() - FCenter.y()) * FZoom + FMid.y());
    }
    void DrawElements(QPainter& p, const SDEObjects2& objects, int depth);
    void DrawElement(QPainter& p, const SDEObject2& e);
    void DrawPolyline(QPainter& p, const QPolygonF& line);

    THTSDEForm2& FForm;
    // Taken at the start of each paint.
    double FZoom = 1;
    QPointF FCenter, FMid;
    QRectF FClip;
    QColor FInk;
};

void TSdeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ISDEDocument* doc = FForm.Document();
    const SDEPage* page = nullptr;
    try {
        if (doc != nullptr)
            page = &doc->Pages().Item(0);
    } catch (const std::exception&) {
    }
    if (page == nullptr) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    const QColor back = FromColorRef(page->Color() & 0xFFFFFF);
    p.fillRect(rect(), back);
    // Elements without a colour of their own are drawn in black, or in white
    // on a dark page.
    FInk = back.lightness() < 96 ? QColor(Qt::white) : QColor(Qt::black);
    FZoom = FForm.Zoom();
    FCenter = FForm.Center();
    FMid = QPointF(width() / 2.0, height() / 2.0);
    FClip = QRectF(rect()).adjusted(-ClipMargin, -ClipMargin, ClipMargin, ClipMargin);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    DrawElements(p, page->SDEObjects(), 1);
}

void TSdeView::DrawElements(QPainter& p, const SDEObjects2& objects, int depth)
{
    for (int i = 0; i < objects.Count(); ++i) {
        const SDEObject2* e = nullptr;
        try {
            e = &objects.Item(i);
            p.save();
            DrawElement(p, *e);
            p.restore();
        } catch (const std::exception&) {
            // A value the view cannot use: the element is left out, the rest is drawn.
            if (e != nullptr)
                p.restore();
        }
        if (e != nullptr && e->Elements() != nullptr && depth < MaxDepth)
            DrawElements(p, *e->Elements(), depth + 1);
    }
}

void TSdeView::DrawElement(QPainter& p, const SDEObject2& e)
{
    const TKind kind = KindOf(e.TypeName());
    if (kind == TKind::Container)
        return;
    const std::vector<QPointF> points = ElementPoints(e, kind);
    if (points.empty())
        return;
    QPolygonF screen;
    screen.reserve(static_cast<qsizetype>(points.size()));
    for (const QPointF& s : points)
        screen << Map(s);

    switch (kind) {
    case TKind::Polyline:
        p.setPen(QPen(ElementColor(e, {u8"цвет"}, FInk), 0));
        DrawPolyline(p, screen);
        break;
    case TKind::Polygon:
    case TKind::Rectangle: {
        const QColor fill = kind == TKind::Polygon
                                ? ElementColor(e, {u8"цвет"}, FInk)
                                : ElementColor(e, {u8"цвет_заполнения", u8"цвет"}, FInk);
        if (kind == TKind::Rectangle) {
            const QPointF a = screen[0], b = screen[1];
            screen.clear();
            screen << a << QPointF(b.x(), a.y()) << b << QPointF(a.x(), b.y());
        }
        std::vector<TPointL> corners, scratch;
        corners.reserve(static_cast<size_t>(screen.size()));
        for (const QPointF& c : screen)
            corners.push_back(Long(c));
        ClipPolygon(corners, ClipBoxOf(FClip), scratch);
        if (corners.empty())
            break;
        QPolygonF clipped;
        clipped.reserve(static_cast<qsizetype>(corners.size()));
        for (const TPointL& c : corners)
            clipped << Short(c);
        p.setPen(QPen(fill, 0));
        p.setBrush(fill);
        p.drawPolygon(clipped);
        break;
    }
    case TKind::Caption: {
        const Param* text = FindParam(e, W(u8"текст"));
        if (text == nullptr || !FClip.contains(screen[0]))
            break;
        p.setPen(ElementColor(e, {u8"цвет_текста", u8"цвет"}, FInk));
        p.drawText(screen[0], text->Value.left(MaxTextChars));
        break;
    }
    case TKind::Dot:
    case TKind::Symbol: {
        if (!FClip.contains(screen[0]))
            break;
        p.setPen(QPen(ElementColor(e, {u8"цвет"}, FInk), 0));
        p.setBrush(Qt::NoBrush);
        const QRectF box(screen[0] - QPointF(SymbolHalf, SymbolHalf),
                         QSizeF(2 * SymbolHalf, 2 * SymbolHalf));
        if (kind == TKind::Dot)
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
        else
            p.drawRect(box);
        break;
    }
    case TKind::Container: break;
    }
}

void TSdeView::DrawPolyline(QPainter& p, const QPolygonF& line)
{
    if (line.size() == 1) {
        if (FClip.contains(line[0]))
            p.drawPoint(line[0]);
        return;
    }
    if (FClip.contains(line.boundingRect())) {
        p.drawPolyline(line);
        return;
    }
    // Far outside the window the coordinates would overflow the painter's
    // fixed-point rasterizer: each segment is cut to the window first.
    const TClipBox box = ClipBoxOf(FClip);
    for (int i = 1; i < line.size(); ++i) {
        const TPointL a = Long(line[i - 1]), b = Long(line[i]);
        long double t0, t1;
        if (ClipSegment(a, b, box, t0, t1))
            p.drawLine(Short(SegmentPoint(a, b, t0)), Short(SegmentPoint(a, b, t1)));
    }
}

void TSdeView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    const double notches = std::clamp(delta / 120.0, -10.0, 10.0);
    FForm.ZoomAbout(std::pow(ZoomStep, notches), event->position());
    event->accept();
}

// ---- The control ----------------------------------------------------------------------

THTSDEForm2::THTSDEForm2(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("SdeToolBar"));
    FZoomIn = FToolBar->addAction(W(u8"Увеличить"), this, &THTSDEForm2::ZoomIn);
    FZoomOut = FToolBar->addAction(W(u8"Уменьшить"), this, &THTSDEForm2::ZoomOut);
    FZoomFit = FToolBar->addAction(W(u8"Целиком"), this, &THTSDEForm2::ZoomToFit);
    FZoomIn->setObjectName(QStringLiteral("SdeZoomIn"));
    FZoomOut->setObjectName(QStringLiteral("SdeZoomOut"));
    FZoomFit->setObjectName(QStringLiteral("SdeZoomFit"));
    layout->addWidget(FToolBar);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    FView = new TSdeView(*this);
    FHScroll = new QScrollBar(Qt::Horizontal, this);
    FVScroll = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {FHScroll, FVScroll}) {
        bar->setRange(0, ScrollSteps);
        bar->setPageStep(ScrollSteps / 10);
        bar->setVisible(FScrollVisible);
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int value) { ScrollTo(bar->orientation(), value); });
    }
    grid->addWidget(FView, 0, 0);
    grid->addWidget(FVScroll, 0, 1);
    grid->addWidget(FHScroll, 1, 0);
    layout->addLayout(grid, 1);

    FStatus = new QStatusBar(this);
    FStatus->setObjectName(QStringLiteral("SdeStatus"));
    FStatus->setSizeGripEnabled(false);
    FFileLabel = new QLabel(FStatus);
    FFileLabel->setObjectName(QStringLiteral("SdeFile"));
    FMouseLabel = new QLabel(FStatus);
    FMouseLabel->setObjectName(QStringLiteral("SdeMouse"));
    FStatus->addWidget(FFileLabel, 1);
    FStatus->addPermanentWidget(FMouseLabel);
    layout->addWidget(FStatus);

    UpdateStatus();
    SyncScrollBars();
}

THTSDEForm2::~THTSDEForm2() = default;

void THTSDEForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FCreateScheduled)
        return;
    FCreateScheduled = true;
    // After the event loop takes over, the windows created together with the
    // control exist; a control destroyed before that reports nothing.
    QTimer::singleShot(0, this, [this] { emit OnCreate(); });
}

void THTSDEForm2::SetFileName(const QString& fileName)
{
    if (fileName.isEmpty()) {
        FDocument.reset();
        FFileName.clear();
        FBounds = QRectF();
        FElementCount = 0;
        FScale = 0;
    } else {
        // Throws before anything is changed.
        std::unique_ptr<ISDEDocument> document = LoadSchematic(fileName);
        TExtent extent;
        try {
            extent.Add(document->Pages().Item(0).SDEObjects(), 1);
        } catch (const std::exception&) {
        }
        FDocument = std::move(document);
        FFileName = fileName;
        FBounds = extent.Bounds();
        FElementCount = extent.Count();
        FScale = 0;
    }
    ShowMousePosition(nullptr);
    UpdateStatus();
    ViewChanged();
}

void THTSDEForm2::SetToolbarVisible(bool visible)
{
    FToolbarVisible = visible;
    FToolBar->setVisible(visible);
}

void THTSDEForm2::SetStatusVisible(bool visible)
{
    FStatusVisible = visible;
    FStatus->setVisible(visible);
}

void THTSDEForm2::SetScrollVisible(bool visible)
{
    FScrollVisible = visible;
    FHScroll->setVisible(visible);
    FVScroll->setVisible(visible);
}

void THTSDEForm2::SetScale(int scale)
{
    if (scale <= 0) {
        ZoomToFit();
        return;
    }
    const QPointF center = Center();
    SetFixedZoom(scale / 100.0, center);
    FScale = scale;
}

void THTSDEForm2::ZoomIn()
{
    ZoomAbout(ZoomStep, QPointF(FView->width() / 2.0, FView->height() / 2.0));
}

void THTSDEForm2::ZoomOut()
{
    ZoomAbout(1 / ZoomStep, QPointF(FView->width() / 2.0, FView->height() / 2.0));
}

void THTSDEForm2::ZoomToFit()
{
    FScale = 0;
    ViewChanged();
}

double THTSDEForm2::Zoom() const
{
    if (FScale > 0)
        return FFixedZoom;
    const double w = std::max(1.0, FView->width() - 2 * FitMargin);
    const double h = std::max(1.0, FView->height() - 2 * FitMargin);
    double zoom = std::numeric_limits<double>::infinity();
    if (FBounds.width() > 0)
        zoom = w / FBounds.width();
    if (FBounds.height() > 0)
        zoom = std::min(zoom, h / FBounds.height());
    if (!std::isfinite(zoom))
        zoom = 1;  // a page of one point, or none
    return std::clamp(zoom, MinZoom, MaxZoom);
}

QPointF THTSDEForm2::Center() const { return FScale > 0 ? FFixedCenter : FBounds.center(); }

QPointF THTSDEForm2::ToSchematic(const QPointF& screen) const
{
    const double zoom = Zoom();
    const QPointF c = Center();
    return QPointF((screen.x() - FView->width() / 2.0) / zoom + c.x(),
                   (screen.y() - FView->height() / 2.0) / zoom + c.y());
}

void THTSDEForm2::ZoomAbout(double factor, const QPointF& screen)
{
    const QPointF fixed = ToSchematic(screen);
    const double zoom = std::clamp(Zoom() * factor, MinZoom, MaxZoom);
    const QPointF mid(FView->width() / 2.0, FView->height() / 2.0);
    SetFixedZoom(zoom, fixed - (screen - mid) / zoom);
}

void THTSDEForm2::SetFixedZoom(double zoom, const QPointF& center)
{
    FFixedZoom = std::clamp(zoom, MinZoom, MaxZoom);
    FFixedCenter = QPointF(std::clamp(center.x(), -CenterBound, CenterBound),
                           std::clamp(center.y(), -CenterBound, CenterBound));
    FScale = static_cast<int>(std::clamp<double>(std::llround(FFixedZoom * 100), 1, INT_MAX));
    ViewChanged();
}

void THTSDEForm2::ShowMousePosition(const QPointF* screen)
{
    if (screen == nullptr || !FDocument) {
        FMouseLabel->clear();
        return;
    }
    const QPointF at = ToSchematic(*screen);
    FMouseLabel->setText(
        QStringLiteral("X: %1  Y: %2").arg(at.x(), 0, 'f', 2).arg(at.y(), 0, 'f', 2));
}

void THTSDEForm2::UpdateStatus()
{
    if (!FDocument) {
        FFileLabel->setText(W(u8"Схема не открыта"));
        FFileLabel->setToolTip(QString());
        return;
    }
    FFileLabel->setText(
        W(u8"%1, элементов: %2").arg(QFileInfo(FFileName).fileName()).arg(FElementCount));
    FFileLabel->setToolTip(FFileName);
}

void THTSDEForm2::SyncScrollBars()
{
    FSyncing = true;
    const QPointF c = Center();
    auto sync = [](QScrollBar* bar, double start, double length, double at) {
        bar->setEnabled(length > 0);
        const double share = length > 0 ? (at - start) / length : 0.5;
        bar->setValue(static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * ScrollSteps)));
    };
    sync(FHScroll, FBounds.left(), FBounds.width(), c.x());
    sync(FVScroll, FBounds.top(), FBounds.height(), c.y());
    FSyncing = false;
}

void THTSDEForm2::ScrollTo(Qt::Orientation orientation, int value)
{
    if (FSyncing)
        return;
    QPointF c = Center();
    const double share = double(value) / ScrollSteps;
    if (orientation == Qt::Horizontal)
        c.setX(FBounds.left() + share * FBounds.width());
    else
        c.setY(FBounds.top() + share * FBounds.height());
    SetFixedZoom(Zoom(), c);
}

void THTSDEForm2::ViewChanged()
{
    SyncScrollBars();
    FView->update();
}
