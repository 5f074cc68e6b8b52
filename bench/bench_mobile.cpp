// The mobile export of a page of 50k objects and 5k network lines over a grid
// of about 100 x 100 squares, and over the grid doubled in each direction
// (four times the squares). The export sorts the objects and lines into the
// squares their boxes touch; the baseline, measured in the same run, offers
// every object and line to every square. Both must give the same files. The
// export against its own files written plainly (no sync of their own) and
// synced once with syncfs, as the export waits for the disk.

#include "BenchCommon.h"

#include "map/MobileExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

// Writes the files (names relative to the folder) plainly, then one syncfs.
bool WritePlainlyAndSync(const QString& folder, const std::map<QString, QByteArray>& files)
{
    for (const auto& [name, bytes] : files) {
        const QString path = folder + "/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

std::map<QString, QByteArray> Files(const QString& folder)
{
    std::map<QString, QByteArray> all;
    for (const QString& sub : {QString(), QString("squa"), QString("find")}) {
        const QString dir = sub.isEmpty() ? folder : folder + "/" + sub;
        for (const QString& name : QDir(dir).entryList(QDir::Files)) {
            QFile f(dir + "/" + name);
            if (f.open(QIODevice::ReadOnly))
                all[sub + "/" + name] = f.readAll();
        }
    }
    return all;
}

void BM_MobileExport(benchmark::State& state)
{
    TBenchDocShape shape;
    shape.Objects = 50000;
    shape.Lines = 5000;
    const auto doc = MakeBenchDocument(shape);
    const TMapPage& page = *doc->Pages->Current();
    int32_t x, y, w, h;
    page.GetExtent(x, y, w, h);
    const int32_t side = std::max(w, h);
    const int split = int(state.range(0));  // squares along a side

    TMobileExportSettings s;
    s.SearchLayer = 0;
    std::strcpy(s.Title, "Bench");
    s.BlockX = x;
    s.BlockY = y;
    s.BlockWidth = side;
    s.BlockHeight = side;
    s.SquareSize = std::max(1, side / split);
    s.Overlap = 0;
    for (auto _ : state) {
        QTemporaryDir a, b;
        const double bucketed =
            TimeSeconds([&] { ExportMobileFiles(*doc, a.path(), s, TMobileCandidates::Bucketed); });
        const double plain =
            TimeSeconds([&] { ExportMobileFiles(*doc, b.path(), s, TMobileCandidates::Plain); });
        state.SetIterationTime(bucketed);
        const auto fa = Files(a.path()), fb = Files(b.path());
        QTemporaryDir c;
        bool written = false;
        const double plainWrite = TimeSeconds([&] { written = WritePlainlyAndSync(c.path(), fa); });
        TBenchReport report(state);
        report.Value("squares", double((side / s.SquareSize + 1) * (side / s.SquareSize + 1)), "");
        report.Value("files", double(fa.size()), "");
        report.Value("identical", fa == fb ? 1 : 0, "");
        if (fa != fb)
            state.SkipWithError("bucketed and plain files differ");
        report.Figure("bucketed_s", bucketed, "plain_s", plain, "s", 0.5);
        if (!written)
            state.SkipWithError("the plain write failed");
        report.Figure("export_s", bucketed, "write+syncfs_s", plainWrite, "s", 1.5);
    }
}

}  // namespace

BENCHMARK(BM_MobileExport)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
