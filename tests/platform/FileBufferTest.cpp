#include "platform/FileBuffer.h"
#include "platform/Cp1251.h"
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

// The first damage is the one reported; a short read names where it stopped.
TEST(FileBuffer, KeepsTheFirstDamage)
{
    TFileBuffer f(std::vector<uint8_t>(10, 0));
    EXPECT_FALSE(f.Damaged());
    EXPECT_EQ(f.DamageReport(), "");
    f.Seek(8);
    try {
        f.ReadU32();
        ADD_FAILURE() << "a read past the end";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Offset(), 8u);
        f.MarkDamaged(e.Offset(), e.Message());
    }
    f.MarkDamaged(2, "later");
    EXPECT_TRUE(f.Damaged());
    EXPECT_EQ(f.DamageOffset(), 8u);
    EXPECT_EQ(FromCp1251(f.DamageReport()),
              QString::fromUtf8(u8"Смещение 8: данные кончаются: нужно байт 4, осталось 2"));
    TFileBuffer copy = f;
    EXPECT_EQ(copy.DamageReport(), f.DamageReport());
}

// The elements of a load may cost the budget and no more; the charge that
// would pass it fails, marks the damage where it stands, and so do all later
// ones, however small.
TEST(FileBuffer, ModelBudgetIsProportionalToTheFile)
{
    TFileBuffer f(std::vector<uint8_t>(1000, 0));
    const uint64_t budget =
        1000 * TFileBuffer::ModelBytesPerFileByte + TFileBuffer::ModelBytesAllowance;
    ASSERT_EQ(f.ModelBudget(), budget);
    EXPECT_TRUE(f.ChargeModel(budget - 10, 0));
    EXPECT_TRUE(f.ChargeModel(10, 4));
    EXPECT_FALSE(f.Damaged());
    EXPECT_FALSE(f.ChargeModel(1, 500));
    EXPECT_FALSE(f.ChargeModel(0, 600));
    EXPECT_EQ(f.ModelCharged(), budget);
    EXPECT_EQ(f.DamageOffset(), 500u);
    EXPECT_EQ(FromCp1251(f.DamageText()).left(24), QString::fromUtf8(u8"элементы карты превысили"));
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
