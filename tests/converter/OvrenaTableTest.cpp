// The correspondence table: its keys and the row and table records.
#include "converter/OvrenaTable.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include "LeBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TLeBytes& RowRecord(TLeBytes& b, const std::string& typeName, const std::string& keyText,
                    int32_t orientation, int32_t scale, int32_t offsetX, int32_t offsetY,
                    int32_t objectIndex, int32_t libraryIndex)
{
    b.U32(uint32_t(typeName.size())).Raw(typeName).U32(uint32_t(keyText.size())).Raw(keyText);
    return b.I32(orientation)
        .I32(scale)
        .I32(offsetX)
        .I32(offsetY)
        .I32(objectIndex)
        .I32(libraryIndex);
}

std::vector<uint8_t> WrittenRow(const TOvrenaRec& row)
{
    TFileBuffer f;
    row.WriteToFile(f);
    return f.Bytes();
}

}  // namespace

TEST(OvrenaRec, NewRowHasNoTemplateAndZeroOffsets)
{
    const TOvrenaRec row(Cp1251(u8"Реле"), "", 3, 0);
    EXPECT_EQ(row.OffsetX, 0);
    EXPECT_EQ(row.OffsetY, 0);
    EXPECT_EQ(row.ObjectIndex, -1);
    EXPECT_EQ(row.LibraryIndex, -1);
    EXPECT_FALSE(row.HasTemplate());
}

TEST(OvrenaRec, RecordBytesAndReadBack)
{
    TOvrenaRec row(Cp1251(u8"Реле"), "k2", 3, 7);
    row.OffsetX = -5;
    row.OffsetY = 100;
    row.ObjectIndex = 2;
    row.LibraryIndex = 1;
    TLeBytes golden;
    RowRecord(golden, "\xD0\xE5\xEB\xE5", "k2", 3, 7, -5, 100, 2, 1);
    EXPECT_EQ(WrittenRow(row), golden.Bytes());

    TOvrenaRec back("old", "old", 1, 1);
    TFileBuffer f = golden.File();
    back.ReadFromFile(f);
    EXPECT_EQ(f.Position(), golden.Size());
    EXPECT_EQ(WrittenRow(back), golden.Bytes());
}

TEST(OvrenaRec, TextsKeepEveryByteZerosIncluded)
{
    const std::string name("a\0b", 3);
    TLeBytes b;
    RowRecord(b, name, std::string(1, '\0'), 0, 0, 0, 0, -1, -1);
    TOvrenaRec row("", "", 0, 0);
    TFileBuffer f = b.File();
    row.ReadFromFile(f);
    EXPECT_EQ(row.TypeName, name);
    EXPECT_EQ(row.KeyText, std::string(1, '\0'));
    EXPECT_EQ(WrittenRow(row), b.Bytes());
}

TEST(OvrenaRec, RecordThatDoesNotFitThrowsAndKeepsTheRow)
{
    TLeBytes good;
    RowRecord(good, "Name", "", 1, 0, 4, 5, 6, 7);
    TLeBytes hugeText;
    hugeText.U32(0xFFFFFFF0u).Raw("Name");
    std::vector<std::vector<uint8_t>> cases = {hugeText.Bytes()};
    for (size_t n = 0; n < good.Size(); ++n)
        cases.emplace_back(good.Bytes().begin(), good.Bytes().begin() + long(n));
    for (const auto& bytes : cases) {
        TOvrenaRec row("keep", "", 2, 0);
        row.OffsetX = 9;
        TFileBuffer f(bytes);
        EXPECT_THROW(row.ReadFromFile(f), EReadError) << bytes.size();
        EXPECT_EQ(row.TypeName, "keep");
        EXPECT_EQ(row.Orientation, 2);
        EXPECT_EQ(row.OffsetX, 9);
        EXPECT_EQ(row.ObjectIndex, -1);
    }
}

TEST(OvrenaList, KeysAreAllFourPartsByteForByte)
{
    TOvrenaList t;
    const std::string rele = Cp1251(u8"Реле");
    t.Add(rele, "", 1, 0);
    t.Items(0)->OffsetX = 12;
    t.Add(rele, "", 1, 0);  // present: nothing changes
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Items(0)->OffsetX, 12);

    t.Add(rele, "", 2, 0);              // another orientation
    t.Add(Cp1251(u8"реле"), "", 1, 0);  // letter case
    t.Add(rele + " ", "", 1, 0);        // no trimming
    t.Add(rele, "x", 1, 0);             // key text
    t.Add(rele, "", 1, 1);              // scale
    EXPECT_EQ(t.Count(), 6);
    EXPECT_EQ(t.IndexOf(rele, "", 1, 0), 0);
    EXPECT_EQ(t.IndexOf(Cp1251(u8"реле"), "", 1, 0), 2);
    EXPECT_EQ(t.IndexOf(rele, "", 1, 1), 5);
    EXPECT_EQ(t.IndexOf(Cp1251(u8"РЕЛЕ"), "", 1, 0), -1);
    EXPECT_EQ(t.IndexOf(rele, "", 3, 0), -1);
}

TEST(OvrenaList, ItemsAndDeleteOutsideTheRange)
{
    TOvrenaList t;
    t.Add("a", "", 0, 0);
    t.Add("b", "", 0, 0);
    t.Add("c", "", 0, 0);
    EXPECT_EQ(t.Items(-1), nullptr);
    EXPECT_EQ(t.Items(3), nullptr);
    t.Delete(-1);
    t.Delete(3);
    ASSERT_EQ(t.Count(), 3);
    t.Delete(1);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Items(1)->TypeName, "c");
    EXPECT_EQ(t.IndexOf("c", "", 0, 0), 1);
}

TEST(OvrenaList, SectionBytesAndReadAppendsEveryRecordEqualKeysIncluded)
{
    TOvrenaList t;
    t.Add("ab", "", 0, 0);
    t.Add("c", "", 3, 0);
    t.Items(1)->ObjectIndex = 4;
    t.Items(1)->LibraryIndex = 0;
    TLeBytes golden;
    golden.U32(2);
    RowRecord(golden, "ab", "", 0, 0, 0, 0, -1, -1);
    RowRecord(golden, "c", "", 3, 0, 0, 0, 4, 0);
    TFileBuffer out;
    t.WriteToFile(out);
    EXPECT_EQ(out.Bytes(), golden.Bytes());

    TLeBytes dup;
    dup.U32(2);
    RowRecord(dup, "ab", "", 0, 0, 1, 1, 1, 1);
    RowRecord(dup, "ab", "", 0, 0, 2, 2, 2, 2);
    TFileBuffer in = dup.File();
    t.ReadFromFile(in);
    ASSERT_EQ(t.Count(), 4);
    EXPECT_EQ(t.Items(2)->OffsetX, 1);
    EXPECT_EQ(t.Items(3)->OffsetX, 2);
    // The row that was there first wins.
    EXPECT_EQ(t.IndexOf("ab", "", 0, 0), 0);
    EXPECT_EQ(in.Position(), dup.Size());
}

TEST(OvrenaList, DamagedSectionAppendsNothing)
{
    TLeBytes good;
    good.U32(2);
    RowRecord(good, "one", "", 0, 0, 0, 0, -1, -1);
    RowRecord(good, "two", "", 0, 0, 0, 0, -1, -1);
    TLeBytes hugeCount;
    hugeCount.U32(0x7FFFFFFF);
    RowRecord(hugeCount, "one", "", 0, 0, 0, 0, -1, -1);
    TLeBytes hugeText;
    hugeText.U32(2);
    RowRecord(hugeText, "one", "", 0, 0, 0, 0, -1, -1);
    hugeText.U32(0xFFFFFFFFu).Raw("two");

    std::vector<std::vector<uint8_t>> cases = {hugeCount.Bytes(), hugeText.Bytes()};
    for (size_t n = 0; n < good.Size(); ++n)
        cases.emplace_back(good.Bytes().begin(), good.Bytes().begin() + long(n));
    for (const auto& bytes : cases) {
        TOvrenaList t;
        t.Add("kept", "", 0, 0);
        TFileBuffer f(bytes);
        EXPECT_THROW(t.ReadFromFile(f), EReadError) << bytes.size();
        ASSERT_EQ(t.Count(), 1);
        EXPECT_EQ(t.Items(0)->TypeName, "kept");
    }
}
