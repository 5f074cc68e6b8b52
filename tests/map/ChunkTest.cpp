#include "map/Chunk.h"

#include <gtest/gtest.h>

TEST(Chunk, WriterPatchesLengthAndReaderClampsToFile)
{
    TFileBuffer f;
    TChunkWriter w(f, 0, 0x00120001);
    w.U32(7);
    w.Text("ab", true);
    EXPECT_EQ(w.Finish(), 8u + 4 + 4 + 3);
    EXPECT_EQ(f.Size(), 19u);

    // A length that runs past the file is clamped to the file's end.
    TFileBuffer g(std::vector<uint8_t>{1, 0, 0x12, 0, 0xFF, 0xFF, 0, 0, 9});
    TChunkReader r(g, 0);
    EXPECT_EQ(r.End(), 9u);
    EXPECT_TRUE(g.Damaged());
}
