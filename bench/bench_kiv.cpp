// The map file of a large map (100k map objects, 50k network lines of 5 nodes
// whose ends are linked, about 100 MiB): saving against a plain write of the
// same bytes, loading against a plain read of the file, and the memory a load
// takes against the file's size; and the memory that hostile files of bare
// chunks in one list take to load.

#include "BenchCommon.h"
#include "DamagedFiles.h"
#include "platform/WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// The child: a fresh process (this program run again) that loads the file
// and prints its resident set before the load, its peak during it, its
// resident set after it, the load's seconds and result.
int LoadChild(const char* path)
{
    auto doc = std::make_unique<TMapDocument>();
    // Writing 5 to clear_refs sets the peak back to the current resident set,
    // so that the peak after the load less the set before is the load's own.
    bool reset = false;
    {
        std::ofstream clear("/proc/self/clear_refs");
        reset = clear && (clear << "5").flush();
    }
    const long long before = reset ? StatusKiB("VmRSS") : StatusKiB("VmHWM");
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

TChildLoad LoadInChild(const QString& fileName)
{
    TChildLoad load;
    int fd[2];
    if (::pipe(fd) != 0)
        return load;
    const QByteArray path = fileName.toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd[1], STDOUT_FILENO);
        ::close(fd[0]);
        ::close(fd[1]);
        ::execl("/proc/self/exe", "bench_kiv", "--load-child", path.constData(), nullptr);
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
    load.Ok = pid > 0 && std::sscanf(out.c_str(), "%lld %lld %lld %lf %d", &load.Before, &load.Peak,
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load-child") == 0)
        return LoadChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
