// The bytes a save writes, pinned: the map files of the rich document, of a
// small generated city and of damaged files after their load, and the element
// library file, each by its SHA-1. Any change to how a model is held, read or
// written must leave every one of these files byte for byte as it was; a load
// of each file and a save again must give the same bytes.

#include "map/MapDocument.h"

#include "CityDocument.h"
#include "DamagedFiles.h"
#include "MemorySource.h"
#include "RichDocument.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string Sha1(const uint8_t* data, uint64_t size)
{
    return QCryptographicHash::hash(QByteArrayView(data, qsizetype(size)), QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

std::vector<uint8_t> Written(const TMapDocument& doc)
{
    TFileBuffer file;
    EXPECT_TRUE(doc.WriteMap(file));
    return file.TakeBytes();
}

struct TPinnedMap {
    const char* Name;
    std::function<std::vector<uint8_t>()> Bytes;  // the map file that is loaded and saved again
    const char* Sha1;                             // of the save after the load
};

TEST(SaveBytes, EveryMapIsSavedAsBefore)
{
    const TPinnedMap maps[] = {
        {"rich", [] { return Written(*MakeRichDocument()); },
         "26ccbe38a5e0fa7d73b2d9fbbc2f184414970d57"},
        {"city", [] { return Written(*MakeCityDocument(3000, 1500)); },
         "281b3c65716376211d6e6a268c91dba51d67448b"},
        {"line with a node too many", [] { return MapWithLineOfOneNodeTooMany(); },
         "297ab9fa9f31e3b791016ddde035f9d3934e0fed"},
        {"page with a layer too many", [] { return MapWithPageOfOneLayerTooMany(); },
         "ebf59b23395532f082e4e2dda28766853ad136dc"},
        {"empty definitions", [] { return MapWithEmptyDefinitionsChunk(); },
         "6e5fca250d4e325dd54a16f1f56759eb188a6ab3"},
        {"cut in the script data", [] { return MapCutInScriptData(20); },
         "1411480b04868c32a646d936c644a6001f380742"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TPinnedMap& m : maps) {
        SCOPED_TRACE(m.Name);
        const std::vector<uint8_t> bytes = m.Bytes();
        TFileBuffer in(bytes);
        TMapDocument doc;
        doc.ReadMap(in);
        const std::vector<uint8_t> saved = Written(doc);
        EXPECT_EQ(Sha1(saved.data(), saved.size()), m.Sha1);

        // Read through a window that moves on a few bytes at a time, the map
        // loads the same, damage and all, and every byte is taken once.
        for (const uint64_t step : {1, 7, 64, 4096}) {
            SCOPED_TRACE(step);
            TMemorySource source(bytes);
            TFileBuffer window;
            window.SetSource(&source, bytes.size(), step);
            TMapDocument piecewise;
            EXPECT_EQ(piecewise.ReadMap(window), in.Damaged() ? MapFileDamaged : MapFileOK);
            EXPECT_EQ(window.DamageReport(), in.DamageReport());
            EXPECT_EQ(Written(piecewise), saved);
            EXPECT_EQ(source.Given, bytes.size());
        }

        // SaveToFile writes the same bytes as the writer into memory.
        const QString path = dir.filePath("saved.kiv");
        ASSERT_EQ(doc.SaveToFile(path), MapFileOK);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        EXPECT_EQ(Sha1(reinterpret_cast<const uint8_t*>(onDisk.constData()), onDisk.size()),
                  m.Sha1);

        // And a load of the save saves it again unchanged.
        TFileBuffer again(saved);
        TMapDocument reloaded;
        EXPECT_EQ(reloaded.ReadMap(again), MapFileOK);
        EXPECT_EQ(Written(reloaded), saved);
    }
}

TEST(SaveBytes, ElementLibraryIsSavedAsBefore)
{
    auto doc = MakeRichDocument();
    TFileBuffer file;
    ASSERT_TRUE(WriteElementLibrary(*doc, file));
    EXPECT_EQ(Sha1(file.Data(), file.Size()), "873d1d37e1240b7199bcaf59c6fc58791e919270");
}

}  // namespace
