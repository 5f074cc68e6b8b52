// The map control.
// 1. Pan: a scripted right-drag over the generated page of 100k objects and
//    50k network lines in a control of 1280 x 800 pixels, one frame per mouse
//    step (the move, the paint it asks for and the paint event's render and
//    showing), against TMapPage::PaintView into an image at the same view
//    origins. Aim: within 1.2x.
// 2. "Найти" over the 100k objects with 1% and with all of them matching,
//    the result list filled, against a plain loop over the same lower-cased
//    bytes. Aim: within 2x.
// 3. A 50 MB download from a server on 127.0.0.1 into the cache (the body
//    streamed to the file in chunks and synced before the rename) against
//    reading the same answer with a plain QTcpSocket, and against the same
//    plain read written to a file synced alike. Aim: within 2x.

#include "BenchCommon.h"
#include "LoopbackServer.h"

#include "map/controls/MapDownload.h"
#include "map/controls/MapFind.h"
#include "map/controls/Urbano.h"
#include "platform/PainterDC.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <vector>

#include <unistd.h>

namespace {

constexpr int FrameWidth = 1280, FrameHeight = 800;

void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint at)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void BM_Pan(benchmark::State& state)
{
    TUrbano control;
    control.Document = MakeBenchDocument(TBenchDocShape{});
    control.resize(FrameWidth, FrameHeight);
    control.show();
    TMapPage& page = *control.Document->Pages->Current();
    // As the page rendering benchmark: the frame holds about 42k objects.
    page.SetScale(6);
    page.SetOffset(0, 0);
    control.Paint();
    QCoreApplication::processEvents();

    constexpr int Frames = 40;
    double frame = 0, bare = 0;
    int renders = 0;
    std::vector<std::pair<int32_t, int32_t>> origins;
    for (auto _ : state) {
        page.SetOffset(0, 0);
        origins.clear();
        const int before = control.RenderCount();
        SendMouse(control, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {1200, 700});
        frame = TimeSeconds([&] {
                    for (int f = 1; f <= Frames; ++f) {
                        SendMouse(control, QEvent::MouseMove, Qt::NoButton, Qt::RightButton,
                                  {1200 - 7 * f, 700 - 3 * f});
                        QCoreApplication::processEvents();
                        origins.push_back({page.OffsetX, page.OffsetY});
                    }
                }) /
                Frames;
        SendMouse(control, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton,
                  {1200 - 7 * Frames, 700 - 3 * Frames});
        renders = control.RenderCount() - before;

        QImage image(FrameWidth, FrameHeight, QImage::Format_RGB32);
        bare = TimeSeconds([&] {
                   for (auto [x, y] : origins) {
                       page.SetOffset(x, y);
                       TPainterDC dc(image);
                       page.PaintView(dc);
                   }
               }) /
               Frames;
        state.SetIterationTime(frame);
    }
    TBenchReport report(state);
    report.Value("frames", Frames, "");
    report.Value("renders", renders, "");
    report.Figure("drag frame ms", frame * 1e3, "PaintView ms", bare * 1e3, "ms", 1.2);
}
BENCHMARK(BM_Pan)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Find(benchmark::State& state)
{
    auto doc = MakeBenchDocument(TBenchDocShape{});
    TMapPage& page = *doc->Pages->Get(0);
    TMapFind find;
    find.SetPage(&page);

    // The plain loop's bytes: every object's name and caption, lower-cased
    // beforehand.
    std::vector<std::pair<std::string, std::string>> lowered;
    std::vector<TMapObject*> objects;
    for (int l = 0; l < page.LayerCount(); ++l)
        for (int i = 0; i < page.GetLayer(l)->Count(); ++i) {
            TMapObject* o = page.GetLayer(l)->Get(i);
            objects.push_back(o);
            lowered.push_back({AnsiLowerCase(o->Values.GetValue(ObjectNameID)),
                               AnsiLowerCase(o->Values.GetValue(ObjectCaptionID))});
        }

    // "дом 12" matches 12, 120..129, 1200..1299 and 12000..12999: about 1%.
    const struct {
        const char* Name;
        const char8_t* Text;
    } searches[] = {{"1%", u8"ДОМ 12"}, {"all", u8"Дом"}};
    for (auto _ : state) {
        TBenchReport report(state);
        for (const auto& s : searches) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s.Text));
            find.SearchMemo->setPlainText(text);
            double found = 0;
            const double window = TimeSeconds([&] { find.FindClick(); });
            found = double(find.ResultCount());
            const std::string needle = AnsiLowerCase(ToCp1251(text));
            std::vector<TMapObject*> plain;
            const double loop = TimeSeconds([&] {
                for (size_t i = 0; i < lowered.size(); ++i)
                    if (lowered[i].first.find(needle) != std::string::npos ||
                        lowered[i].second.find(needle) != std::string::npos)
                        plain.push_back(objects[i]);
            });
            if (plain.size() != find.Results.size())
                state.SkipWithError("the search and the plain loop disagree");
            // The search alone, and the literal search that copies and
            // lower-cases every name and caption before it looks.
            const double search = TimeSeconds([&] { find.Search(needle); });
            std::vector<TMapObject*> literal;
            const double copying = TimeSeconds([&] {
                for (TMapObject* o : objects)
                    if (AnsiLowerCase(o->Values.GetValue(ObjectNameID)).find(needle) !=
                            std::string::npos ||
                        AnsiLowerCase(o->Values.GetValue(ObjectCaptionID)).find(needle) !=
                            std::string::npos)
                        literal.push_back(o);
            });
            report.Figure(std::string(s.Name) + " search ms", search * 1e3,
                          std::string(s.Name) + " copying search ms", copying * 1e3, "ms");
            report.Value(std::string(s.Name) + " found", found, "");
            report.Figure(std::string(s.Name) + " find ms", window * 1e3,
                          std::string(s.Name) + " plain ms", loop * 1e3, "ms", 2.0);
            state.SetIterationTime(window);
        }
    }
}
BENCHMARK(BM_Find)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Download(benchmark::State& state)
{
    QTemporaryDir folder;
    const qint64 size = 50 << 20;
    QByteArray body(size, 'm');
    for (qint64 i = 0; i < size; i += 4096)
        body[i] = char(i >> 12);
    TLoopbackServer server;
    server.Answers = {TAnswer{{{AnswerHead(200, "OK", size) + body, 0}}, true}};
    const QString target = folder.filePath("bench.kiv");

    double download = 0, socket = 0, socketToFile = 0;
    bool ok = false;
    for (auto _ : state) {
        TMapDownload get;
        download = TimeSeconds([&] {
            ok = get.Get(QUrl(server.Url("/bench.kiv")), target, TMapProxy{},
                         [](int64_t, int64_t) {});
        });
        if (!ok || QFileInfo(target).size() != size)
            state.SkipWithError("the download failed");

        // The same answer read with a plain socket, the bytes only counted;
        // then once more written to a file that is synced before it is
        // renamed, as the cache file is.
        const auto plainRead = [&](QFile* file) {
            QTcpSocket plain;
            QEventLoop loop;
            qint64 received = 0;
            QObject::connect(&plain, &QTcpSocket::connected, [&] {
                plain.write("GET /bench.kiv HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            });
            QObject::connect(&plain, &QTcpSocket::readyRead, [&] {
                char buffer[64 * 1024];
                qint64 n = 0;
                while ((n = plain.read(buffer, sizeof buffer)) > 0) {
                    received += n;
                    if (file)
                        file->write(buffer, n);
                }
            });
            QObject::connect(&plain, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
            plain.connectToHost(QHostAddress(QHostAddress::LocalHost), server.Port());
            loop.exec();
            if (received < size)
                state.SkipWithError("the plain read fell short");
        };
        socket = TimeSeconds([&] { plainRead(nullptr); });
        socketToFile = TimeSeconds([&] {
            QFile file(folder.filePath("plain.tmp"));
            file.open(QIODevice::WriteOnly);
            plainRead(&file);
            file.flush();
            ::fdatasync(file.handle());
            file.close();
            QFile::remove(folder.filePath("plain.kiv"));
            file.rename(folder.filePath("plain.kiv"));
        });
        state.SetIterationTime(download);
    }
    TBenchReport report(state);
    report.Value("MB", double(size) / (1 << 20), "");
    report.Figure("download ms", download * 1e3, "QTcpSocket ms", socket * 1e3, "ms", 2.0);
    report.Figure("download ms", download * 1e3, "QTcpSocket to a synced file ms",
                  socketToFile * 1e3, "ms", 2.0);
}
BENCHMARK(BM_Download)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWith<QApplication>(argc, argv); }
