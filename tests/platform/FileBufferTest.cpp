#include "platform/FileBuffer.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(FileBuffer, ReadsNeverPassTheInnermostLimit)
{
    TFileBuffer f(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(f.ReadU32(), 0x04030201u);
    {
        TReadLimit limit(f, 6);
        EXPECT_EQ(f.Remaining(), 2u);
        EXPECT_THROW(f.ReadU32(), EReadError);
        EXPECT_EQ(f.Position(), 4u);  // a failed read moves nothing
        TReadLimit wider(f, 100);     // never widens
        EXPECT_EQ(f.Limit(), 6u);
    }
    EXPECT_EQ(f.ReadU32(), 0x08070605u);
    f.Seek(100);
    EXPECT_EQ(f.Remaining(), 0u);
    EXPECT_THROW(f.ReadU8(), EReadError);
}

TEST(FileBuffer, CountsAreCheckedWithoutOverflow)
{
    TFileBuffer f(std::vector<uint8_t>(96));
    EXPECT_NO_THROW(f.CheckCount(2, 48));
    EXPECT_THROW(f.CheckCount(3, 48), EReadError);
    EXPECT_THROW(f.CheckCount(0xFFFFFFFFFFFFFFFFull, 48), EReadError);
}

TEST(FileBuffer, WritesGrowAndFillGapsWithZeros)
{
    TFileBuffer f;
    f.Seek(2);
    f.WriteU32(0xA1B2C3D4);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
    f.Seek(0xFFFFFFFEull);
    EXPECT_THROW(f.WriteU32(1), EWriteError);
}
