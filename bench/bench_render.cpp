// Page rendering.
// 1. A full frame of 1280 x 800 pixels of the generated page of 100k objects
//    and 50k network lines, painted through the painter device context,
//    against a bare QPainter loop over the same primitives: the calls the
//    frame makes are recorded once and replayed with plain QPainter calls on
//    an image of the same size. Aim: within 1.5x.
// 2. The same-sized view zoomed in so that it shows about a hundred objects
//    (1% of the page of 10k objects) on pages of 10k, 100k and 1M objects of
//    the same density: the layers' spatial index hands the drawing only the
//    objects that can show, so the time stays nearly flat. Baseline: the walk
//    over every object, each culled by its own view test.

#include "BenchCommon.h"

#include "map/MapPage.h"
#include "platform/CaptionFont.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

constexpr int FrameWidth = 1280, FrameHeight = 800;

int Px(int64_t v) { return int(std::clamp<int64_t>(v, -(int64_t(1) << 24), int64_t(1) << 24)); }

QPolygon ToPolygon(const std::vector<TPoint>& points)
{
    QPolygon polygon(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        polygon[int(i)] = QPoint(Px(points[i].X), Px(points[i].Y));
    return polygon;
}

QPen ToQPen(const TPenSpec& pen)
{
    if (pen.Style == TPenStyle::None)
        return QPen(Qt::NoPen);
    QPen q(ColorToQColor(pen.Color));
    q.setWidth(std::max(pen.Width, 0));
    q.setStyle(pen.Style == TPenStyle::Dash  ? Qt::DashLine
               : pen.Style == TPenStyle::Dot ? Qt::DotLine
                                             : Qt::SolidLine);
    return q;
}

QBrush ToQBrush(const TBrushSpec& brush)
{
    switch (brush.Style) {
    case TBrushStyle::None: return QBrush(Qt::NoBrush);
    case TBrushStyle::Pattern: return QBrush(brush.Pattern);
    default: return QBrush(ColorToQColor(brush.Color));
    }
}

// The recorded calls drawn with plain QPainter calls, as a program without
// the device context would draw the same primitives.
void Replay(const std::vector<TDrawCall>& calls, QImage& image)
{
    QPainter p(&image);
    std::map<int, QFont> fonts;
    TPenSpec pen{TPenStyle::None, -1, 0};
    TBrushSpec brush{TBrushStyle::None, 0};
    TXForm transform;
    for (const TDrawCall& c : calls) {
        if (!(c.Pen == pen)) {
            pen = c.Pen;
            p.setPen(ToQPen(pen));
        }
        if (!(c.Brush == brush) && c.Kind != TDrawCall::TKind::FillRect) {
            brush = c.Brush;
            p.setBrush(ToQBrush(brush));
        }
        p.setBackgroundMode(c.BkMode == TBkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
        const auto& v = c.Points;
        switch (c.Kind) {
        case TDrawCall::TKind::LineTo:
            p.drawLine(Px(v[0].X), Px(v[0].Y), Px(v[1].X), Px(v[1].Y));
            break;
        case TDrawCall::TKind::Polyline: p.drawPolyline(ToPolygon(v)); break;
        case TDrawCall::TKind::Polygon:
            p.setBrushOrigin(Px(c.BrushOrigin.X), Px(c.BrushOrigin.Y));
            p.drawPolygon(ToPolygon(v), Qt::OddEvenFill);
            break;
        case TDrawCall::TKind::Rectangle:
            p.drawRect(Px(v[0].X), Px(v[0].Y), Px(v[1].X - v[0].X - 1), Px(v[1].Y - v[0].Y - 1));
            break;
        case TDrawCall::TKind::Ellipse:
            p.drawEllipse(Px(v[0].X), Px(v[0].Y), Px(v[1].X - v[0].X - 1), Px(v[1].Y - v[0].Y - 1));
            break;
        case TDrawCall::TKind::Arc:
            p.drawArc(Px(v[0].X), Px(v[0].Y), Px(v[1].X - v[0].X), Px(v[1].Y - v[0].Y), 0, 5760);
            break;
        case TDrawCall::TKind::FillRect:
            p.fillRect(Px(v[0].X), Px(v[0].Y), Px(v[1].X - v[0].X), Px(v[1].Y - v[0].Y),
                       ToQBrush(c.Brush));
            break;
        case TDrawCall::TKind::TextOut: {
            auto it = fonts.find(c.Font.Height);
            if (it == fonts.end())
                it = fonts
                         .emplace(c.Font.Height,
                                  c.Font.Height == 0 ? QFont() : CaptionFont(c.Font.Height))
                         .first;
            p.setFont(it->second);
            p.setPen(ColorToQColor(c.TextColor));
            pen = TPenSpec{TPenStyle::None, -2, 0};
            const QString text = FromCp1251(c.Text);
            if (c.Font.Escapement == 0) {
                p.drawText(Px(v[0].X), Px(v[0].Y) + p.fontMetrics().ascent(), text);
            } else {
                p.save();
                p.translate(Px(v[0].X), Px(v[0].Y));
                p.rotate(-c.Font.Escapement / 10.0);
                p.drawText(0, p.fontMetrics().ascent(), text);
                p.restore();
            }
            break;
        }
        case TDrawCall::TKind::WorldTransform:
            transform = c.Transform;
            p.setWorldTransform(QTransform(transform.M11, transform.M12, transform.M21,
                                           transform.M22, transform.Dx, transform.Dy));
            break;
        case TDrawCall::TKind::ClipPolygon:
            p.setClipRegion(QRegion(ToPolygon(v), Qt::OddEvenFill));
            break;
        case TDrawCall::TKind::ClipRect:
            p.setClipRect(Px(v[0].X), Px(v[0].Y), Px(v[1].X - v[0].X), Px(v[1].Y - v[0].Y));
            break;
        case TDrawCall::TKind::StretchCopy:
            p.drawImage(QRect(Px(v[0].X), Px(v[0].Y), Px(v[1].X), Px(v[1].Y)), c.Image,
                        QRect(Px(v[2].X), Px(v[2].Y), Px(v[3].X), Px(v[3].Y)));
            break;
        case TDrawCall::TKind::Raster: {
            QImage raster = c.Image;
            raster.setColorCount(2);
            raster.setColor(0, 0);
            raster.setColor(1, ColorToQColor(c.RasterColor).rgba());
            p.drawImage(QRect(Px(v[0].X), Px(v[0].Y), Px(v[1].X), Px(v[1].Y)), raster);
            break;
        }
        }
    }
}

// Best time of `runs` calls of f, seconds.
template <class F>
double Best(int runs, F&& f)
{
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < runs; ++r)
        best = std::min(best, TimeSeconds(f));
    return best;
}

// The best of ten frames of the page's view into the image, and of ten
// replays of its recorded calls, seconds.
void TimeFrames(TMapPage& page, QImage& image, const TRecordingDC& recorded, double& frame,
                double& bare)
{
    frame = Best(10, [&] {
        TPainterDC dc(image);
        page.PaintView(dc);
    });
    bare = Best(10, [&] { Replay(recorded.Calls, image); });
}

void BM_FullFrame(benchmark::State& state)
{
    TBenchDocShape shape;  // 100k objects, 50k lines
    auto doc = MakeBenchDocument(shape);
    TMapPage& page = *doc->Pages->Get(0);
    page.SetWindow(nullptr, 0, 0, FrameWidth, FrameHeight);
    // Zoom 6: objects of 36 map units are 2 pixels, above the drawing's
    // lower limit; the frame holds about 42k objects and 2k lines.
    page.SetScale(6);
    page.SetOffset(0, 0);

    TRecordingDC recorded;
    page.PaintView(recorded);
    QImage image(FrameWidth, FrameHeight, QImage::Format_RGB32);
    double frame = 0, bare = 0;
    for (auto _ : state) {
        TimeFrames(page, image, recorded, frame, bare);
        state.SetIterationTime(frame);
    }
    size_t drawn = 0;
    for (int l = 0; l < page.LayerCount(); ++l)
        drawn += page.GetLayer(l)->Drawn.size();
    TBenchReport report(state);
    report.Value("objects drawn", double(drawn), "");
    report.Value("calls", double(recorded.Calls.size()), "");
    report.Figure("frame ms", frame * 1e3, "bare QPainter ms", bare * 1e3, "ms", 1.5);
}
BENCHMARK(BM_FullFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The view of 1% of the generated city (100k buildings, 50k lines), with
// captions and without, against replaying its own drawing calls on a bare
// QPainter.
void BM_CityView(benchmark::State& state)
{
    const bool captions = state.range(0) != 0;
    auto doc = MakeCityDocument(100000, 50000, nullptr, captions);
    TMapPage& page = *doc->Pages->Get(0);
    SetCityView(page);
    QImage image(page.ViewWidth, page.ViewHeight, QImage::Format_RGB32);
    TRecordingDC recorded;
    page.PaintView(recorded);
    double frame = 0, bare = 0;
    for (auto _ : state) {
        TimeFrames(page, image, recorded, frame, bare);
        state.SetIterationTime(frame);
    }
    TBenchReport report(state);
    report.Value("calls", double(recorded.Calls.size()), "");
    report.Figure("frame ms", frame * 1e3, "bare QPainter ms", bare * 1e3, "ms", 1.5);
}
BENCHMARK(BM_CityView)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A view of about a hundred objects in the middle of the page.
struct TZoomedRun {
    double Indexed = 0, Plain = 0;
    size_t Drawn = 0;
};

TZoomedRun ZoomedView(int objects)
{
    TBenchDocShape shape;
    shape.Objects = objects;
    shape.Lines = 0;  // the layers only
    auto doc = MakeBenchDocument(shape);
    TMapPage& page = *doc->Pages->Get(0);
    page.SetWindow(nullptr, 0, 0, FrameWidth, FrameHeight);
    page.SetScale(200);  // 640 x 400 map units: 13 x 8 objects
    const int rows = objects / 1000;
    page.SetOffset(20000, (rows / 2) * 50 - 200);
    QImage image(FrameWidth, FrameHeight, QImage::Format_RGB32);
    const auto paint = [&] {
        TPainterDC dc(image);
        page.PaintView(dc);
    };
    TZoomedRun run;
    paint();  // builds the layers' indices
    run.Indexed = Best(20, paint);
    for (int l = 0; l < page.LayerCount(); ++l)
        run.Drawn += page.GetLayer(l)->Drawn.size();
    for (int l = 0; l < page.LayerCount(); ++l)
        page.GetLayer(l)->PlainObjectSearch = true;
    run.Plain = Best(5, paint);
    return run;
}

void BM_ZoomedView(benchmark::State& state)
{
    const int sizes[] = {10000, 100000, 1000000};
    TZoomedRun runs[3];
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < 3; ++s) {
            runs[s] = ZoomedView(sizes[s]);
            total += runs[s].Indexed;
        }
        state.SetIterationTime(total);
    }
    TBenchReport report(state);
    const char* names[] = {"@10k", "@100k", "@1M"};
    for (int s = 0; s < 3; ++s) {
        report.Value(std::string("drawn") + names[s], double(runs[s].Drawn), "");
        report.Figure(std::string("ms") + names[s], runs[s].Indexed * 1e3,
                      std::string("walk ms") + names[s], runs[s].Plain * 1e3, "ms");
    }
    report.Figure("ms@1M", runs[2].Indexed * 1e3, "ms@10k", runs[0].Indexed * 1e3, "ms", 1.5);
}
BENCHMARK(BM_ZoomedView)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Text needs a GUI application (offscreen).
int main(int argc, char** argv) { return RunBenchmarksWithGuiApplication(argc, argv); }
