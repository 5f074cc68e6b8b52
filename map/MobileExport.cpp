// The mobile export of the current page. The files, big-endian throughout:
//   squa/<row>_<column>.mkiv  one block per grid square: "MKIV", 1, u16 length
//                             of what follows it, origin, side twice, colour,
//                             layer and level counts, the layer and level records
//   commmrk.mmrk, mapmrk.mmrk the marks and library objects the blocks number
//   head.mmap                 the page's geographic reference and the grid
//   find/<code>.find          captions of the search layer by first byte
//   index.squa                the block names and file names of the blocks
//                             written (a block whose file failed is left out)
//   ../index.maps             title and folder name, on request
//
// Every file but the indices is written without a sync of its own; one sync
// of the folder's file system follows, then the block index is written and
// synced and the folder synced. After a sound export every file is on the
// disk, and the index never names a block that is not.
//
// Nothing is written wrapped: the settings are checked before the folder is
// touched, a record that would carry a block past 65535 bytes is left out with
// a warning, and every one-byte length cuts its text.

#include "map/MobileExport.h"

#include "map/MapDocument.h"
#include "map/MobileRecords.h"
#include "platform/Cp1251.h"
#include "platform/SafeFile.h"
#include "platform/SysUtils.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_set>

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// Big-endian bytes of the small files.
struct TBeOut {
    std::vector<uint8_t> B;
    void U8(uint8_t v) { B.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    // A length byte and the text; the text is already at most 255 bytes.
    void Text(const std::string& s)
    {
        U8(uint8_t(s.size()));
        B.insert(B.end(), s.begin(), s.end());
    }
    void Patch16(size_t at, uint16_t v)
    {
        B[at] = uint8_t(v >> 8);
        B[at + 1] = uint8_t(v);
    }
};

void PutBe16(TFileBuffer& file, uint64_t at, uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    file.Seek(at);
    file.WriteBytes(b, 2);
}

void PutBe32(TFileBuffer& file, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    file.WriteBytes(b, 4);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

struct TGrid {
    int64_t X = 0, Y = 0, Step = 1, Side = 1, Rows = 0, Columns = 0;
    int64_t Squares() const { return Rows * Columns; }
};

// The squares whose corner o (one axis) satisfies pos - side <= o <= pos +
// extent, the test by which a record writer lets a box into a block.
bool SquareRange(int64_t pos, int64_t extent, int64_t origin, int64_t step, int64_t side,
                 int64_t count, int64_t& lo, int64_t& hi)
{
    lo = std::max<int64_t>(0, CeilDiv(pos - side - origin, step));
    hi = std::min<int64_t>(count - 1, FloorDiv(pos + extent - origin, step));
    return lo <= hi;
}

// The candidates of one layer or level for each square, handed out in
// ascending item order as the squares are visited in row-major order. An item
// touching few squares is entered under each of them; one touching many is
// kept in a short list that every square tests by its square range, so that
// memory stays within a small multiple of the items.
class TCandidates {
public:
    struct TBox {
        int32_t X, Y, Width, Height;
    };

    TCandidates(const std::vector<TBox>& boxes, const TGrid& grid, TMobileCandidates mode)
        : FPlain(mode == TMobileCandidates::Plain)
        , FCount(boxes.size())
        , FColumns(grid.Columns)
    {
        if (FPlain)
            return;
        constexpr int64_t wideSpan = 64;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TBox& b = boxes[i];
            int64_t r0, r1, c0, c1;
            if (!SquareRange(b.X, b.Width, grid.X, grid.Step, grid.Side, grid.Columns, c0, c1) ||
                !SquareRange(b.Y, b.Height, grid.Y, grid.Step, grid.Side, grid.Rows, r0, r1))
                continue;
            if ((r1 - r0 + 1) * (c1 - c0 + 1) > wideSpan) {
                FWide.push_back({uint32_t(i), r0, r1, c0, c1});
                continue;
            }
            for (int64_t r = r0; r <= r1; ++r)
                for (int64_t c = c0; c <= c1; ++c)
                    FEntries.push_back(uint64_t(r * grid.Columns + c) << 32 | i);
        }
        std::sort(FEntries.begin(), FEntries.end());
    }

    // The items of the square, ascending; squares are asked in ascending order.
    template <class F>
    void ForEach(int64_t row, int64_t column, F&& f)
    {
        if (FPlain) {
            for (size_t i = 0; i < FCount; ++i)
                f(i);
            return;
        }
        const uint64_t square = uint64_t(row * FColumns + column);
        while (FCursor < FEntries.size() && (FEntries[FCursor] >> 32) < square)
            ++FCursor;
        size_t w = 0;
        const auto nextWide = [&]() {
            while (w < FWide.size() && !(FWide[w].R0 <= row && row <= FWide[w].R1 &&
                                         FWide[w].C0 <= column && column <= FWide[w].C1))
                ++w;
        };
        nextWide();
        while (true) {
            const bool haveEntry = FCursor < FEntries.size() && (FEntries[FCursor] >> 32) == square;
            const bool haveWide = w < FWide.size();
            if (!haveEntry && !haveWide)
                break;
            const uint32_t e = haveEntry ? uint32_t(FEntries[FCursor]) : UINT32_MAX;
            if (haveWide && (!haveEntry || FWide[w].Index < e)) {
                f(FWide[w].Index);
                ++w;
                nextWide();
            } else {
                f(e);
                ++FCursor;
            }
        }
    }

private:
    struct TWide {
        uint32_t Index;
        int64_t R0, R1, C0, C1;
    };
    bool FPlain;
    size_t FCount;
    int64_t FColumns;
    std::vector<uint64_t> FEntries;  // square << 32 | item
    size_t FCursor = 0;
    std::vector<TWide> FWide;
};

class TMobileExport {
public:
    TMobileExport(const TMapDocument& doc, const QString& folder, const TMobileExportSettings& s,
                  TMobileCandidates mode, TMobileExportResult& result)
        : FDoc(doc)
        , FFolder(folder)
        , FS(s)
        , FMode(mode)
        , FResult(result)
    {
    }

    void Run();

private:
    bool Validate();
    void PrepareSubFolder(const QString& name);
    // Without sync the file reaches the disk with the sync of the file system
    // before the block index is written.
    bool Save(const QString& path, const uint8_t* data, uint64_t size, bool sync = false);
    bool Save(const QString& path, const std::vector<uint8_t>& bytes, bool sync = false)
    {
        return Save(path, bytes.data(), bytes.size(), sync);
    }
    void WriteBlock(int64_t row, int64_t column);
    void WriteMarks();
    void WriteLibrary();
    void WriteHead();
    void WriteFind();
    void WriteIndex();
    void WriteMapList();
    void Warn(const std::string& text) { FResult.Warnings.push_back(text); }
    void Error(const std::string& text)
    {
        FResult.Ok = false;
        FResult.Errors.push_back(text);
    }
    // A text cut to what a length byte holds.
    std::string Cut255(const std::string& text, const std::string& what)
    {
        if (text.size() <= 255)
            return text;
        Warn(what + Cp1251(u8" обрезан до 255 байт"));
        return text.substr(0, 255);
    }

    const TMapDocument& FDoc;
    QString FFolder;
    const TMobileExportSettings& FS;
    TMobileCandidates FMode;
    TMobileExportResult& FResult;
    const TMapPage* FPage = nullptr;
    TGrid FGrid;

    std::vector<int> FLibraryNumbers, FMarkNumbers;
    // The blocks whose files were written, in the order written: the block
    // index names no other.
    std::vector<std::string> FBlockNames, FBlockFiles;
    std::vector<std::string> FCaptions, FSquares;
    // The captions as the written blocks report them, each text once (the
    // first block that reports it is kept), sorted into FCaptions and FSquares
    // once at the end: the same lists as inserting each in order, without a
    // search and an insert per caption.
    std::unordered_set<std::string> FCaptionSeen;
    std::vector<std::pair<std::string, std::string>> FCaptionReports;

    struct TLayerWork {
        int Index;
        std::vector<const TMapObject*> Objects;
        TCandidates Candidates;
    };
    struct TLevelWork {
        std::vector<const TMapComm*> Lines;
        TCandidates Candidates;
    };
    std::vector<TLayerWork> FLayers;  // the visible ones, in page order
    std::vector<TLevelWork> FLevels;
};

bool TMobileExport::Validate()
{
    const size_t errors = FResult.Errors.size();
    if (FFolder.isEmpty())
        Error(Cp1251(u8"Не указана папка экспорта"));
    FPage = FDoc.Pages ? FDoc.Pages->Current() : nullptr;
    if (!FPage)
        Error(Cp1251(u8"Нет текущей страницы"));
    if (FS.SquareSize < 1 || FS.SquareSize > 32767)
        Error(Cp1251(u8"Размер квадрата должен быть от 1 до 32767"));
    else if (FS.Overlap < 0 || FS.Overlap >= FS.SquareSize)
        Error(Cp1251(u8"Перекрытие должно быть от 0 до размера квадрата - 1"));
    // A width or height of 0 still gives one row or column of squares.
    if (FS.BlockWidth < 0 || FS.BlockHeight < 0)
        Error(Cp1251(u8"Ширина и высота области не могут быть меньше 0"));
    else if (int64_t(FS.BlockX) + FS.BlockWidth > INT32_MAX ||
             int64_t(FS.BlockY) + FS.BlockHeight > INT32_MAX)
        Error(Cp1251(u8"Область выходит за пределы координат"));
    if (FResult.Errors.size() != errors)
        return false;

    FGrid.X = FS.BlockX;
    FGrid.Y = FS.BlockY;
    FGrid.Side = FS.SquareSize;
    FGrid.Step = int64_t(FS.SquareSize) - FS.Overlap;
    FGrid.Rows = FS.BlockHeight / FGrid.Step + 1;
    FGrid.Columns = FS.BlockWidth / FGrid.Step + 1;
    if (FGrid.Squares() > MobileMaxSquares) {
        Error(Cp1251(u8"Слишком много квадратов: ") + Num(FGrid.Squares()) +
              Cp1251(u8", не больше ") + Num(MobileMaxSquares));
        return false;
    }
    if (FS.SearchLayer != -1 && (FS.SearchLayer < 0 || FS.SearchLayer >= FPage->LayerCount()))
        Warn(Cp1251(u8"Слоя поиска ") + Num(FS.SearchLayer) + Cp1251(u8" нет: файлы поиска пусты"));
    return true;
}

void TMobileExport::PrepareSubFolder(const QString& name)
{
    const QString path = FFolder + "/" + name;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The link goes, never what it points to.
        QFile::remove(path);
    } else if (info.isDir()) {
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& e : entries) {
            // Regular files and links (the link itself); folders stay.
            if (e.isSymLink() || e.isFile())
                QFile::remove(e.absoluteFilePath());
        }
        if (!QDir().rmdir(path))
            Warn(Cp1251(u8"Папка ") + ToCp1251(name) +
                 Cp1251(u8" не удалена и используется как есть"));
    }
    if (!QDir().mkpath(path))
        Error(Cp1251(u8"Не удалось создать папку ") + ToCp1251(path));
}

bool TMobileExport::Save(const QString& path, const uint8_t* data, uint64_t size, bool sync)
{
    // A save replaces the file a link names: the link is removed first, so
    // that nothing outside the folder is written.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    std::string reason;
    if (SaveBytesToFile(path, data, size, &reason, sync))
        return true;
    Error(reason);
    return false;
}

void TMobileExport::Run()
{
    if (!Validate())
        return;
    if (!QDir().mkpath(FFolder)) {
        Error(Cp1251(u8"Не удалось создать папку ") + ToCp1251(FFolder));
        return;
    }
    // The old block index names the old blocks, which go next: it goes first,
    // so that no index ever names a block file that is not there, also when
    // the new one cannot be written.
    const QString index = FFolder + "/index.squa";
    const QFileInfo indexInfo(index);
    if ((indexInfo.exists() || indexInfo.isSymLink()) && !QFile::remove(index)) {
        Error(Cp1251(u8"Не удалось удалить старый индекс блоков ") + ToCp1251(index) +
              Cp1251(u8"; папка не тронута"));
        return;
    }
    PrepareSubFolder("squa");
    PrepareSubFolder("find");

    FLibraryNumbers.assign(FDoc.LibraryLayer ? size_t(FDoc.LibraryLayer->Count()) : 0, -1);
    FMarkNumbers.assign(FDoc.Marks ? size_t(FDoc.Marks->Count()) : 0, -1);

    for (int l = 0; l < FPage->LayerCount(); ++l) {
        const TMapObjects* layer = FPage->GetLayer(l);
        if (!layer || !layer->Visible)
            continue;
        std::vector<const TMapObject*> objects;
        std::vector<TCandidates::TBox> boxes;
        for (int i = 0; i < layer->Count(); ++i) {
            const TMapObject* o = layer->Get(i);
            objects.push_back(o);
            boxes.push_back({o->X, o->Y, o->Width, o->Height});
        }
        FLayers.push_back({l, std::move(objects), TCandidates(boxes, FGrid, FMode)});
    }
    if (FPage->Levels) {
        for (int v = 0; v < FPage->Levels->Count(); ++v) {
            const TMapComms* level = FPage->Levels->Get(v);
            if (!level || !level->Visible)
                continue;
            std::vector<const TMapComm*> lines;
            std::vector<TCandidates::TBox> boxes;
            for (int i = 0; i < level->Count(); ++i) {
                const TMapComm* line = level->Get(i);
                lines.push_back(line);
                boxes.push_back({line->X, line->Y, line->Width, line->Height});
            }
            FLevels.push_back({std::move(lines), TCandidates(boxes, FGrid, FMode)});
        }
    }

    for (int64_t r = 0; r < FGrid.Rows; ++r)
        for (int64_t c = 0; c < FGrid.Columns; ++c)
            WriteBlock(r, c);
    WriteMarks();
    WriteLibrary();
    WriteHead();
    WriteFind();
    // Every file so far reaches the disk with one sync, before the index that
    // names the blocks: the index never names a block that is not on the
    // disk. Then the index, synced on its own, and the folder that holds it.
    std::string reason;
    if (!SyncFileSystem(FFolder, &reason)) {
        Error(reason);
        return;
    }
    WriteIndex();
    if (!SyncFolder(FFolder, &reason)) {
        Error(reason);
        return;
    }
    if (FS.CreateMapList != 0)
        WriteMapList();
}

void TMobileExport::WriteBlock(int64_t row, int64_t column)
{
    const std::string rc = Num(row) + "_" + Num(column);
    const std::string fileName = rc + ".mkiv";
    // The captions this block adds to the find index, once it is written.
    std::vector<std::pair<std::string, std::string>> captions;
    std::unordered_set<std::string> blockCaptions;
    const int32_t ox = int32_t(FGrid.X + FGrid.Step * column);
    const int32_t oy = int32_t(FGrid.Y + FGrid.Step * row);
    const int32_t side = FS.SquareSize;
    try {
        TFileBuffer file;
        const uint8_t magic[5] = {'M', 'K', 'I', 'V', 1};
        file.WriteBytes(magic, 5);
        PutBe16(file, 5, 0);
        PutBe32(file, uint32_t(ox));
        PutBe32(file, uint32_t(oy));
        PutBe32(file, uint32_t(side));
        PutBe32(file, uint32_t(side));
        const TColorRef back = FS.BackGrey ? 0x7F7F7F : FS.BackWhite ? 0xFFFFFF : 0;
        PutBe16(file, 23, back ? MobileColor(back) : 0);
        PutBe16(file, 25, 0);
        PutBe16(file, 27, 0);
        uint64_t end = 29;
        const std::string blockTooLong =
            Cp1251(u8" пропущен: блок ") + rc + Cp1251(u8" длиннее 65535 байт");
        // What a record may add before the block's length (end - 7) passes 65535.
        const auto room = [&](const TMobileWriter& w) -> int64_t {
            return int64_t(MobileMaxLength) - int64_t(end - 7) - 4 - int64_t(w.Length());
        };

        int layers = 0;
        for (TLayerWork& work : FLayers) {
            if (end - 7 + 4 > MobileMaxLength) {
                Warn(Cp1251(u8"Слой ") + Num(work.Index) + blockTooLong);
                continue;
            }
            const bool search = work.Index == FS.SearchLayer;
            TMobileWriter w(file, uint32_t(end), MobileRecord::Layer, 0x01);
            work.Candidates.ForEach(row, column, [&](size_t i) {
                const TMapObject& o = *work.Objects[i];
                // A record that does not fit the block is left out and takes no number.
                const uint32_t size =
                    WriteMobileObject(o, file, w.Next(), ox, oy, side, side, &FLibraryNumbers,
                                      uint64_t(std::max<int64_t>(room(w), 0)), &FResult.Warnings);
                if (size == 0)
                    return;
                w.AddChild(size);
                if (!search)
                    return;
                std::string caption = MobileFindCaption(o, ox, oy, side, side);
                if (!caption.empty() && !FCaptionSeen.count(caption) &&
                    blockCaptions.insert(caption).second)
                    captions.emplace_back(std::move(caption), rc);
            });
            end += w.Finish();
            ++layers;
        }
        PutBe16(file, 25, uint16_t(layers));

        int levels = 0;
        for (TLevelWork& work : FLevels) {
            if (end - 7 + 4 > MobileMaxLength) {
                Warn(Cp1251(u8"Уровень") + blockTooLong);
                continue;
            }
            TMobileWriter w(file, uint32_t(end), MobileRecord::Level, 0x01);
            work.Candidates.ForEach(row, column, [&](size_t i) {
                const TMapComm& line = *work.Lines[i];
                const uint32_t size =
                    WriteMobileLine(line, file, w.Next(), ox, oy, side, side, &FMarkNumbers,
                                    uint64_t(std::max<int64_t>(room(w), 0)), &FResult.Warnings);
                if (size != 0)
                    w.AddChild(size);
            });
            end += w.Finish();
            ++levels;
        }
        PutBe16(file, 27, uint16_t(levels));
        PutBe16(file, 5, uint16_t(end - 7));
        if (!Save(FFolder + "/squa/" + QString::fromStdString(fileName), file.Data(), end))
            return;
        FBlockNames.push_back("Square " + Num(row) + ":" + Num(column));
        FBlockFiles.push_back(fileName);
        for (auto& found : captions) {
            FCaptionSeen.insert(found.first);
            FCaptionReports.push_back(std::move(found));
        }
    } catch (const std::exception&) {
        Error(Cp1251(u8"Блок ") + rc + Cp1251(u8" не записан"));
    }
}

// The items of a numbering table in number order.
std::vector<int> NumberOrder(const std::vector<int>& table)
{
    std::vector<int> order;
    for (int n = 0;; ++n) {
        const auto it = std::find(table.begin(), table.end(), n);
        if (it == table.end())
            break;
        order.push_back(int(it - table.begin()));
    }
    return order;
}

void TMobileExport::WriteMarks()
{
    TFileBuffer file;
    const uint8_t head[4] = {0x13, 0x01, 0, 0};
    file.WriteBytes(head, 4);
    uint64_t end = 4;
    const std::vector<int> order = NumberOrder(FMarkNumbers);
    for (size_t n = 0; n < order.size(); ++n) {
        const TMapMark* mark = FDoc.Marks->Get(order[n]);
        uint32_t size = mark ? mark->WriteMobile(file, uint32_t(end), &FResult.Warnings) : 0;
        if (size == 0) {
            // An empty mark keeps the numbers of the marks after it.
            Warn(Cp1251(u8"Знак ") + Num(n) + Cp1251(u8" записан пустым"));
            TMobileWriter empty(file, uint32_t(end), MobileRecord::Mark, 0x01);
            size = empty.Finish();
        }
        if (end - 4 + size > MobileMaxLength) {
            Warn(Cp1251(u8"Знаки с номера ") + Num(n) +
                 Cp1251(u8" пропущены: файл знаков длиннее 65535 байт"));
            break;
        }
        end += size;
    }
    PutBe16(file, 2, uint16_t(end - 4));
    Save(FFolder + "/commmrk.mmrk", file.Data(), end);
}

void TMobileExport::WriteLibrary()
{
    TFileBuffer file;
    const uint8_t head[4] = {MobileRecord::Layer, 0x01, 0, 0};
    file.WriteBytes(head, 4);
    uint64_t end = 4;
    const std::vector<int> order = NumberOrder(FLibraryNumbers);
    for (size_t n = 0; n < order.size(); ++n) {
        const TMapObject* o = FDoc.LibraryLayer->Get(order[n]);
        uint32_t size = 0;
        if (o && o->Kind != ObjectReference)
            size = o->WriteMobile(file, uint32_t(end), 0, 0, MobileNoBlock, MobileNoBlock, nullptr,
                                  &FResult.Warnings);
        if (size == 0) {
            // An empty polygon keeps the numbers of the objects after it.
            Warn(Cp1251(u8"Библиотечный объект ") + Num(n) + Cp1251(u8" записан пустым"));
            TMobileWriter empty(file, uint32_t(end), MobileRecord::Object,
                                MobileRecord::ObjectPolygon);
            empty.BE16(0);  // colour
            empty.U8(0);    // no caption
            empty.U8(0);    // line width
            empty.BE16(0);  // no points
            size = empty.Finish();
        }
        if (end - 4 + size > MobileMaxLength) {
            Warn(Cp1251(u8"Библиотечные объекты с номера ") + Num(n) +
                 Cp1251(u8" пропущены: файл длиннее 65535 байт"));
            break;
        }
        end += size;
    }
    PutBe16(file, 2, uint16_t(end - 4));
    Save(FFolder + "/mapmrk.mmrk", file.Data(), end);
}

void TMobileExport::WriteHead()
{
    TBeOut out;
    out.U16(2);
    out.U32(uint32_t(FPage->UnitScale));
    out.U32(uint32_t(FPage->HalfCircumference));
    out.U32(uint32_t(FS.BlockX));
    out.U32(uint32_t(FS.BlockY));
    uint8_t latD, latM, latNeg, lonD, lonM, lonNeg;
    uint16_t latT, lonT;
    TMapGeography::SplitDegrees(latD, latM, FPage->LatitudeOffset, latT, latNeg);
    TMapGeography::SplitDegrees(lonD, lonM, FPage->LongitudeOffset, lonT, lonNeg);
    out.U8(latD);
    out.U8(latM);
    out.U16(latT);
    out.U8(lonD);
    out.U8(lonM);
    out.U16(lonT);
    out.U8(uint8_t((latNeg ? 2 : 0) | (lonNeg ? 1 : 0)));
    for (int32_t id : {PageAdjustmentYID, PageAdjustmentXID}) {
        int value = 0;
        TryStrToInt(FPage->Values.GetValue(id), value);
        // A wrapped value would shift the map by a wrong amount: none is written.
        if (!FitsI16(value)) {
            Warn(Cp1251(u8"Поправка ") + Num(value) +
                 Cp1251(u8" не помещается в 16 бит; записан 0"));
            value = 0;
        }
        out.U16(uint16_t(value));
    }
    out.U16(uint16_t(FS.SquareSize));
    out.U16(uint16_t(FS.Overlap));
    out.U8(FS.HeadFlag);
    Save(FFolder + "/head.mmap", out.B);
}

void TMobileExport::WriteFind()
{
    // Ascending unsigned byte order, as the caption list keeps it.
    std::stable_sort(
        FCaptionReports.begin(), FCaptionReports.end(),
        [](const auto& a, const auto& b) { return CompareBytes(a.first, b.first) < 0; });
    FCaptions.clear();
    FSquares.clear();
    for (auto& [caption, square] : FCaptionReports) {
        FCaptions.push_back(std::move(caption));
        FSquares.push_back(std::move(square));
    }
    FCaptionReports.clear();
    std::vector<int> codes;
    for (int code = 192; code <= 223; ++code)
        codes.push_back(code);
    for (int code = 65; code <= 90; ++code)
        codes.push_back(code);
    codes.push_back(0);
    const auto fileOf = [](uint8_t first) {
        return (first >= 192 && first <= 223) || (first >= 65 && first <= 90) ? int(first) : 0;
    };
    for (int code : codes) {
        TBeOut out;
        out.U16(0);
        uint32_t count = 0;
        for (size_t i = 0; i < FCaptions.size(); ++i) {
            const std::string& caption = FCaptions[i];
            if (caption.empty() || fileOf(uint8_t(caption[0])) != code)
                continue;
            if (count == 0xFFFF) {
                Warn(Cp1251(u8"Файл поиска ") + Num(code) +
                     Cp1251(u8": больше 65535 подписей, лишние пропущены"));
                break;
            }
            out.Text(Cut255(caption, Cp1251(u8"Текст поиска")));
            out.Text(i < FSquares.size() ? FSquares[i].substr(0, 255) : std::string());
            ++count;
        }
        out.Patch16(0, uint16_t(count));
        char name[16];
        std::snprintf(name, sizeof name, "%03d.find", code);
        Save(FFolder + "/find/" + name, out.B);
    }
}

void TMobileExport::WriteIndex()
{
    TBeOut out;
    out.U16(uint16_t(FBlockNames.size()));  // at most MobileMaxSquares
    for (size_t i = 0; i < FBlockNames.size(); ++i) {
        out.Text(FBlockNames[i]);
        out.Text(FBlockFiles[i]);
    }
    Save(FFolder + "/index.squa", out.B, true);
}

void TMobileExport::WriteMapList()
{
    const qsizetype slash = FFolder.lastIndexOf('/');
    const QString parent = FFolder.left(slash + 1);
    const QString own = FFolder.mid(slash + 1);
    TBeOut out;
    out.U16(1);
    out.Text(Cut255(std::string(FS.Title, strnlen(FS.Title, sizeof FS.Title)),
                    Cp1251(u8"Название карты")));
    out.Text(Cut255(ToCp1251(own), Cp1251(u8"Имя папки")));
    if (Save(parent + "index.maps", out.B, true)) {
        std::string reason;
        if (!SyncFolder(parent.isEmpty() ? QString(".") : parent, &reason))
            Error(reason);
    }
}

}  // namespace

TMobileExportResult ExportMobileFiles(const TMapDocument& document, const QString& folder,
                                      const TMobileExportSettings& settings,
                                      TMobileCandidates candidates)
{
    TMobileExportResult result;
    try {
        TMobileExport(document, folder, settings, candidates, result).Run();
    } catch (const std::exception&) {
        result.Ok = false;
        result.Errors.push_back(Cp1251(u8"Экспорт прерван: ошибка записи"));
    }
    return result;
}

TMobileExportResult TMapDocument::ExportMobile(const QString& folder,
                                               const TMobileExportSettings& settings) const
{
    return ExportMobileFiles(*this, folder, settings);
}
