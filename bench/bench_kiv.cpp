// The map file of a large map (100k map objects, 50k network lines of 5 nodes
// whose ends are linked, about 100 MiB): saving against a plain write of the
// same bytes, loading against a plain read of the file, and the memory a load
// takes against the file's size; the memory that hostile files of bare chunks
// in one list take to load; and a generated city (about 55 MB, and 550 MB with
// BENCH_KIV_LARGE=1): opening in a fresh process against reading the file and
// against a later load, closing, memory, the first frame after the load, and
// saving against write + fsync + rename and against memcpy.

#include "BenchCommon.h"
#include "DamagedFiles.h"
#include "platform/PainterDC.h"
#include "platform/WholeFile.h"

#include <QGuiApplication>
#include <QImage>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

constexpr uint64_t TargetFileSize = 100ull << 20;
constexpr double MiB = 1024.0 * 1024.0;

// The generated map, its bytes and its file, made once for every benchmark.
struct TKivFixture {
    QTemporaryDir Dir;
    QString MapPath, SavePath, PlainPath;
    std::unique_ptr<TMapDocument> Doc;
    std::vector<uint8_t> Bytes;
    bool Ok = false;
};

TKivFixture& Fixture()
{
    static std::unique_ptr<TKivFixture> f;
    if (f)
        return *f;
    f = std::make_unique<TKivFixture>();
    f->MapPath = f->Dir.filePath("bench.kiv");
    f->SavePath = f->Dir.filePath("saved.kiv");
    f->PlainPath = f->Dir.filePath("plain.bin");
    TBenchDocShape layout;
    double seconds = TimeSeconds([&] {
        layout.TextPad = TextPadForSize(layout, TargetFileSize);
        f->Doc = MakeBenchDocument(layout);
    });
    TFileBuffer file;
    f->Ok =
        f->Dir.isValid() && f->Doc->WriteMap(file) && f->Doc->SaveToFile(f->MapPath) == MapFileOK;
    f->Bytes = file.TakeBytes();
    std::fprintf(stderr,
                 "generated %d objects, %d lines of %d nodes (description %d bytes) in %.1f s: "
                 "%llu bytes\n",
                 layout.Objects, layout.Lines, layout.NodesPerLine, layout.TextPad, seconds,
                 static_cast<unsigned long long>(f->Bytes.size()));
    return *f;
}

// Map objects on the document's pages.
int ObjectCount(const TMapDocument& doc)
{
    int n = 0;
    for (int p = 0; p < doc.Pages->Count(); ++p)
        for (int l = 0; l < doc.Pages->Get(p)->LayerCount(); ++l)
            n += doc.Pages->Get(p)->GetLayer(l)->Count();
    return n;
}

bool PlainWrite(const QString& path, const std::vector<uint8_t>& bytes, bool sync)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 n = f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    if (!f.flush() || n != qint64(bytes.size()))
        return false;
    if (sync && ::fsync(f.handle()) != 0)
        return false;
    f.close();
    return true;
}

// (a) SaveToFile against a QFile write of the same bytes; the save split into
// building the bytes (WriteMap) and storing them (SaveBytesToFile, a save file
// renamed over the target on commit). Best of the iterations.
void BM_KivSave(benchmark::State& state)
{
    TKivFixture& f = Fixture();
    if (!f.Ok) {
        state.SkipWithError("the generated map could not be written");
        return;
    }
    double save = std::numeric_limits<double>::max(), write = save, writeSync = save,
           serialize = save, store = save;
    for (auto _ : state) {
        int code = -1;
        const double s = TimeSeconds([&] { code = f.Doc->SaveToFile(f.SavePath); });
        bool plain = false;
        const double w = TimeSeconds([&] { plain = PlainWrite(f.PlainPath, f.Bytes, false); });
        if (code != MapFileOK || !plain || QFileInfo(f.SavePath).size() != qint64(f.Bytes.size())) {
            state.SkipWithError("save failed");
            return;
        }
        const double ws = TimeSeconds([&] { PlainWrite(f.PlainPath, f.Bytes, true); });
        TFileBuffer buffer;
        const double se = TimeSeconds([&] { f.Doc->WriteMap(buffer); });
        const double st =
            TimeSeconds([&] { SaveBytesToFile(f.SavePath, buffer.Data(), buffer.Size()); });
        save = std::min(save, s);
        write = std::min(write, w);
        writeSync = std::min(writeSync, ws);
        serialize = std::min(serialize, se);
        store = std::min(store, st);
        state.SetIterationTime(s);
    }
    TBenchReport report(state);
    report.Value("file_MiB", f.Bytes.size() / MiB, "MiB");
    report.Figure("save_ms", save * 1e3, "write_ms", write * 1e3, "ms", 3);
    report.Figure("save_ms", save * 1e3, "write+fsync_ms", writeSync * 1e3, "ms");
    report.Value("WriteMap_ms", serialize * 1e3, "ms");
    report.Value("SaveBytesToFile_ms", store * 1e3, "ms");
}
BENCHMARK(BM_KivSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// (b) LoadFromFile into a new document against QFile::readAll of the same
// file (in the page cache for both); ReadMap alone on the bytes in memory is
// the parsing share of the load. Best of the iterations; building and
// destroying the documents is not timed.
void BM_KivLoad(benchmark::State& state)
{
    TKivFixture& f = Fixture();
    if (!f.Ok) {
        state.SkipWithError("the generated map could not be written");
        return;
    }
    double load = std::numeric_limits<double>::max(), read = load, parse = load;
    for (auto _ : state) {
        auto doc = std::make_unique<TMapDocument>();
        int code = -1;
        const double l = TimeSeconds([&] { code = doc->LoadFromFile(f.MapPath); });
        if (code != MapFileOK || ObjectCount(*doc) != ObjectCount(*f.Doc)) {
            state.SkipWithError("load failed");
            return;
        }
        doc.reset();

        qint64 got = -1;
        const double r = TimeSeconds([&] {
            QFile file(f.MapPath);
            if (file.open(QIODevice::ReadOnly))
                got = file.readAll().size();
        });
        if (got != qint64(f.Bytes.size())) {
            state.SkipWithError("read failed");
            return;
        }

        TFileBuffer buffer(f.Bytes);
        auto parsed = std::make_unique<TMapDocument>();
        const double p = TimeSeconds([&] { parsed->ReadMap(buffer); });
        parsed.reset();

        load = std::min(load, l);
        read = std::min(read, r);
        parse = std::min(parse, p);
        state.SetIterationTime(l);
    }
    TBenchReport report(state);
    report.Value("file_MiB", f.Bytes.size() / MiB, "MiB");
    report.Figure("load_ms", load * 1e3, "read_ms", read * 1e3, "ms", 10);
    report.Value("ReadMap_ms", parse * 1e3, "ms");
}
BENCHMARK(BM_KivLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Peak memory of a load ------------------------------------------------------------

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 when missing.
long long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size()));
    return -1;
}

// Sets the peak of the resident set back to the resident set and returns it
// in KiB (writing 5 to clear_refs does that), so that the peak after a load
// less this is the load's own; the peak so far where that cannot be done.
long long ResetPeak()
{
    bool reset = false;
    {
        std::ofstream clear("/proc/self/clear_refs");
        reset = clear && (clear << "5").flush();
    }
    return reset ? StatusKiB("VmRSS") : StatusKiB("VmHWM");
}

// The child: a fresh process (this program run again) that loads the file
// and prints its resident set before the load, its peak during it, its
// resident set after it, the load's seconds and result.
int LoadChild(const char* path)
{
    auto doc = std::make_unique<TMapDocument>();
    const long long before = ResetPeak();
    int code = -1;
    const double seconds =
        TimeSeconds([&] { code = doc->LoadFromFile(QString::fromLocal8Bit(path)); });
    std::printf("%lld %lld %lld %.6f %d\n", before, StatusKiB("VmHWM"), StatusKiB("VmRSS"), seconds,
                code);
    return 0;
}

// What a load in a child process measured, in KiB and seconds; Ok is false
// when the child could not be run or its answer not read.
struct TChildLoad {
    bool Ok = false;
    long long Before = -1, Peak = -1, After = -1;
    double Seconds = 0;
    int Code = -1;
};

// What this program run again with the mode and the file printed; empty when
// it could not be run.
std::string RunChild(const char* mode, const QString& fileName)
{
    int fd[2];
    if (::pipe(fd) != 0)
        return std::string();
    const QByteArray path = fileName.toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd[1], STDOUT_FILENO);
        ::close(fd[0]);
        ::close(fd[1]);
        ::execl("/proc/self/exe", "bench_kiv", mode, path.constData(), nullptr);
        ::_exit(127);
    }
    ::close(fd[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fd[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    ::close(fd[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return pid > 0 ? out : std::string();
}

TChildLoad LoadInChild(const QString& fileName)
{
    TChildLoad load;
    const std::string out = RunChild("--load-child", fileName);
    load.Ok = std::sscanf(out.c_str(), "%lld %lld %lld %lf %d", &load.Before, &load.Peak,
                          &load.After, &load.Seconds, &load.Code) == 5;
    return load;
}

// (c) The growth of the resident set's peak during a load, in a child
// process, against the file's size.
void BM_KivLoadPeakMemory(benchmark::State& state)
{
    TKivFixture& f = Fixture();
    if (!f.Ok) {
        state.SkipWithError("the generated map could not be written");
        return;
    }
    TChildLoad load;
    for (auto _ : state) {
        load = LoadInChild(f.MapPath);
        if (!load.Ok || load.Code != MapFileOK) {
            state.SkipWithError("the child's load failed");
            return;
        }
        state.SetIterationTime(load.Seconds);
    }
    TBenchReport report(state);
    report.Figure("peak_MiB", (load.Peak - load.Before) / 1024.0, "file_MiB", f.Bytes.size() / MiB,
                  "MiB", 4);
    report.Value("kept_MiB", (load.After - load.Before) / 1024.0, "MiB");
}
BENCHMARK(BM_KivLoadPeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// (d) A hostile file: one list (argument: its index in ListKinds) made of
// nothing but back-to-back 8-byte chunks, 4 MiB of them, every one of which
// makes an element. The peak of the load against the file's size shows the
// memory budget at work: the elements stop at 32 bytes of model per byte of
// file (TFileBuffer::ModelBytesPerFileByte), where those of every list but the
// definitions, the menus and the functions would pass it.
void BM_BareChunkListPeakMemory(benchmark::State& state)
{
    const TListKind kind = ListKinds[state.range(0)];
    QTemporaryDir dir;
    const QString path = dir.filePath("hostile.kiv");
    const std::vector<uint8_t> bytes = MapWithList(kind, ListOfBareChunks(kind, 1 << 19));
    if (!dir.isValid() || !SaveBytesToFile(path, bytes)) {
        state.SkipWithError("the hostile map could not be written");
        return;
    }
    TChildLoad load;
    for (auto _ : state) {
        load = LoadInChild(path);
        if (!load.Ok || load.Code != MapFileDamaged) {
            state.SkipWithError("the child's load did not report the damage");
            return;
        }
        state.SetIterationTime(load.Seconds);
    }
    state.SetLabel(ListName(kind));
    TBenchReport report(state);
    report.Figure("peak_MiB", (load.Peak - load.Before) / 1024.0, "file_MiB", bytes.size() / MiB,
                  "MiB", 2.0 * TFileBuffer::ModelBytesPerFileByte);
}
BENCHMARK(BM_BareChunkListPeakMemory)
    ->DenseRange(0, std::size(ListKinds) - 1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- The generated city --------------------------------------------------------------

// The city at density 1 (100k buildings, 50k lines, about 55 MB) always; at
// density 10 (about 550 MB) only when BENCH_KIV_LARGE=1 is set, as it takes
// minutes and gigabytes.
struct TCityFixture {
    QTemporaryDir Dir;
    QString MapPath, SavePath, PlainPath;
    std::unique_ptr<TMapDocument> Doc;
    std::vector<uint8_t> Bytes;
    TCityShape Shape;
    bool Ok = false;
};

TCityFixture& City(int density)
{
    static std::unique_ptr<TCityFixture> fixtures[11];
    std::unique_ptr<TCityFixture>& f = fixtures[density];
    if (f)
        return *f;
    for (auto& other : fixtures)
        other.reset();  // one city at a time in memory
    f = std::make_unique<TCityFixture>();
    f->MapPath = f->Dir.filePath("city.kiv");
    f->SavePath = f->Dir.filePath("saved.kiv");
    f->PlainPath = f->Dir.filePath("plain.kiv");
    const double seconds = TimeSeconds(
        [&] { f->Doc = MakeCityDocument(100000 * density, 50000 * density, &f->Shape); });
    TFileBuffer file;
    f->Ok = f->Dir.isValid() && f->Doc->WriteMap(file);
    f->Bytes = file.TakeBytes();
    f->Ok = f->Ok && SaveBytesToFile(f->MapPath, f->Bytes);
    std::fprintf(stderr,
                 "city x%d: %d buildings, %d lines, %d nodes, %d links in %.1f s: %llu bytes\n",
                 density, f->Shape.Buildings, f->Shape.Lines, f->Shape.Nodes, f->Shape.Links,
                 seconds, static_cast<unsigned long long>(f->Bytes.size()));
    return *f;
}

// The child of the city: in a fresh process, QFile::readAll of the file, the
// paint of an empty page (the window shown before a map is opened, which sets
// up the painter and fonts for the process), the first load with its peak and
// kept memory, the first and a later frame of the 1% view, the close
// (destroying the document), and a second load and close. Prints the figures
// in seconds and KiB.
int CityChild(const char* path, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString fileName = QString::fromLocal8Bit(path);
    qint64 got = -1;
    const double read = TimeSeconds([&] {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly))
            got = file.readAll().size();
    });
    // The window a program shows before a map is opened: its first paint sets
    // up the painter and the fonts once for the process.
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(0);
    const double empty = TimeSeconds([&] {
        TMapDocument none;
        TMapPage& page = *none.Pages->Get(none.Pages->Add());
        SetCityView(page);
        TPainterDC dc(image);
        page.PaintView(dc);
    });
    auto doc = std::make_unique<TMapDocument>();
    const long long before = ResetPeak();
    int code = -1;
    const double load = TimeSeconds([&] { code = doc->LoadFromFile(fileName); });
    const long long peak = StatusKiB("VmHWM"), after = StatusKiB("VmRSS");

    TMapPage& page = *doc->Pages->Get(0);
    SetCityView(page);
    const auto paint = [&] {
        TPainterDC dc(image);
        page.PaintView(dc);
    };
    const double first = TimeSeconds(paint);
    double later = std::numeric_limits<double>::max();
    for (int i = 0; i < 5; ++i)
        later = std::min(later, TimeSeconds(paint));

    const double close = TimeSeconds([&] { doc.reset(); });
    doc = std::make_unique<TMapDocument>();
    int code2 = -1;
    const double load2 = TimeSeconds([&] { code2 = doc->LoadFromFile(fileName); });
    const double close2 = TimeSeconds([&] { doc.reset(); });
    std::printf("%lld %.6f %.6f %lld %lld %lld %.6f %.6f %.6f %.6f %.6f %d %d %.6f\n", got, read,
                load, before, peak, after, first, later, close, load2, close2, code, code2, empty);
    return 0;
}

void BM_CityOpen(benchmark::State& state)
{
    TCityFixture& f = City(int(state.range(0)));
    if (!f.Ok) {
        state.SkipWithError("the city could not be written");
        return;
    }
    long long got = -1, before = 0, peak = 0, after = 0;
    double read = 0, load = 0, first = 0, later = 0, close = 0, load2 = 0, close2 = 0, empty = 0;
    int code = -1, code2 = -1;
    for (auto _ : state) {
        const std::string out = RunChild("--city-child", f.MapPath);
        if (std::sscanf(out.c_str(), "%lld %lf %lf %lld %lld %lld %lf %lf %lf %lf %lf %d %d %lf",
                        &got, &read, &load, &before, &peak, &after, &first, &later, &close, &load2,
                        &close2, &code, &code2, &empty) != 14 ||
            got != qint64(f.Bytes.size()) || code != MapFileOK || code2 != MapFileOK) {
            state.SkipWithError("the child's load failed");
            return;
        }
        state.SetIterationTime(load);
    }
    TBenchReport report(state);
    const double file = f.Bytes.size() / MiB;
    report.Value("file_MiB", file, "MiB");
    report.Figure("first_load_ms", load * 1e3, "readAll_ms", read * 1e3, "ms", 3);
    report.Figure("first_load_ms", load * 1e3, "later_load_ms", load2 * 1e3, "ms", 1.2);
    report.Figure("close_ms", close * 1e3, "first_load_ms", load * 1e3, "ms", 0.2);
    report.Figure("later_close_ms", close2 * 1e3, "later_load_ms", load2 * 1e3, "ms", 0.2);
    report.Figure("peak_MiB", (peak - before) / 1024.0, "file_MiB", file, "MiB", 2);
    report.Figure("kept_MiB", (after - before) / 1024.0, "file_MiB", file, "MiB", 1.5);
    report.Figure("first_frame_ms", first * 1e3, "later_frame_ms", later * 1e3, "ms", 2);
    report.Value("first_paint_of_the_process_ms", empty * 1e3, "ms");
}

// Whether the large city is asked for.
bool LargeCity()
{
    const char* large = std::getenv("BENCH_KIV_LARGE");
    return large && std::strcmp(large, "0") != 0 && *large;
}

// write + fsync + rename of the bytes, the plain form of a safe save.
bool PlainSafeWrite(const QString& path, const QString& target, const std::vector<uint8_t>& bytes)
{
    return PlainWrite(path, bytes, true) && ::rename(QFile::encodeName(path).constData(),
                                                     QFile::encodeName(target).constData()) == 0;
}

void BM_CitySave(benchmark::State& state)
{
    TCityFixture& f = City(int(state.range(0)));
    if (!f.Ok) {
        state.SkipWithError("the city could not be written");
        return;
    }
    double save = std::numeric_limits<double>::max(), plain = save, serialize = save, copy = save,
           again = save, freshCopy = save;
    bool same = true;
    for (auto _ : state) {
        int code = -1;
        const double s = TimeSeconds([&] { code = f.Doc->SaveToFile(f.SavePath); });
        bool written = false;
        const double w = TimeSeconds(
            [&] { written = PlainSafeWrite(f.PlainPath, f.SavePath + ".plain", f.Bytes); });
        if (code != MapFileOK || !written) {
            state.SkipWithError("save failed");
            return;
        }
        TFileBuffer buffer;
        const double se = TimeSeconds([&] { f.Doc->WriteMap(buffer); });
        same = same && buffer.Size() == f.Bytes.size() &&
               std::memcmp(buffer.Data(), f.Bytes.data(), f.Bytes.size()) == 0;
        // The writer once more into the same buffer, emptied but keeping its
        // memory, touched already as memcpy's target is: the work of forming
        // the bytes alone.
        buffer.Resize(0);
        const double a = TimeSeconds([&] { f.Doc->WriteMap(buffer); });
        std::vector<uint8_t> target(f.Bytes.size());
        const double c = TimeSeconds([&] {
            std::memcpy(target.data(), f.Bytes.data(), f.Bytes.size());
            benchmark::DoNotOptimize(target.data());
        });
        // And memcpy into memory fresh from the system, as the first write's
        // buffer is: what the system takes to hand out that memory.
        const double fc = TimeSeconds([&] {
            std::unique_ptr<uint8_t[]> fresh(new uint8_t[f.Bytes.size()]);
            std::memcpy(fresh.get(), f.Bytes.data(), f.Bytes.size());
            benchmark::DoNotOptimize(fresh.get());
        });
        save = std::min(save, s);
        again = std::min(again, a);
        freshCopy = std::min(freshCopy, fc);
        plain = std::min(plain, w);
        serialize = std::min(serialize, se);
        copy = std::min(copy, c);
        state.SetIterationTime(s);
    }
    if (!same) {
        state.SkipWithError("the writer wrote other bytes");
        return;
    }
    TBenchReport report(state);
    report.Value("file_MiB", f.Bytes.size() / MiB, "MiB");
    report.Figure("save_ms", save * 1e3, "write+fsync+rename_ms", plain * 1e3, "ms", 1.3);
    report.Figure("WriteMap_ms", serialize * 1e3, "memcpy_ms", copy * 1e3, "ms", 10);
    report.Figure("WriteMap_ms", serialize * 1e3, "memcpy_to_fresh_memory_ms", freshCopy * 1e3,
                  "ms");
    report.Figure("WriteMap_again_ms", again * 1e3, "memcpy_ms", copy * 1e3, "ms");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load-child") == 0)
        return LoadChild(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--city-child") == 0)
        return CityChild(argv[2], argc, argv);
    // For the profilers: the city of a density into a file, which --city-child then opens.
    if (argc == 4 && std::strcmp(argv[1], "--write-city") == 0) {
        const int density = std::atoi(argv[2]);
        auto doc = MakeCityDocument(100000 * density, 50000 * density);
        return doc->SaveToFile(QString::fromLocal8Bit(argv[3])) == MapFileOK ? 0 : 1;
    }
    for (const int density : {1, 10}) {
        if (density == 10 && !LargeCity())
            continue;
        const std::string at = "/x" + std::to_string(density);
        benchmark::RegisterBenchmark(("BM_CityOpen" + at).c_str(), BM_CityOpen)
            ->Arg(density)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_CitySave" + at).c_str(), BM_CitySave)
            ->Arg(density)
            ->UseManualTime()
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
