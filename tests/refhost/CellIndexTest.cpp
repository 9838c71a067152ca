// The document's two indexes: the cell table (records by staff, layer and measure) and the
// entry-number index (number -> cell). What they must keep: a cell's records where they are
// while other cells come, the walk order, and numbers of any size, near or far apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "refhost/CellTable.h"
#include "refhost/Document.h"
#include "refhost/NumberIndex.h"
#include "tests/support/CellBuilder.h"

namespace {

using refhost::CellTable;
using refhost::NumberIndex;

EXENTRY Record(uint32_t number) {
    EXENTRY record{};
    record.entryNumber = number;
    return record;
}

TEST(CellTableTest, ACellsRecordsStayWhereTheyAreWhileOtherCellsCome) {
    CellTable table;
    CellTable::Records* first = table.Place(2, 3, 1);
    ASSERT_NE(first, nullptr);
    first->push_back(Record(7));
    const EXENTRY* data = first->data();
    // Cells further on in every direction: higher staves, measures and layers, and lower ones.
    const int others[][3] = {{2, 400, 1}, {2, 3, 30}, {90, 1, 0}, {1, 1, 0}, {2, 2, 1}};
    for (const auto& o : others) table.Place(o[0], o[1], o[2])->push_back(Record(8));
    EXPECT_EQ(table.Find(2, 3, 1), first);
    EXPECT_EQ(first->data(), data);
    EXPECT_EQ((*first)[0].entryNumber, 7u);
}

TEST(CellTableTest, OnlyCellsWithRecordsAreFoundAndWalkedInScoreOrder) {
    CellTable table;
    const int placed[][3] = {{3, 2, 0}, {1, 5, 2}, {1, 5, 0}, {1, 2, 3}, {3, 1, 1}, {2, 9, 0}};
    for (const auto& p : placed) table.Place(p[0], p[1], p[2])->push_back(Record(1));
    table.Place(2, 4, 0);           // placed, never filled
    table.Place(2, 9, 0)->clear();  // filled, then emptied by its owner
    table.Clear(3, 2, 0);
    std::vector<std::tuple<int, int, int>> walked;
    table.ForEach([&](int staff, int measure, int layer, const CellTable::Records&) {
        walked.emplace_back(staff, measure, layer);
    });
    const std::vector<std::tuple<int, int, int>> expected = {
        {1, 2, 3}, {1, 5, 0}, {1, 5, 2}, {3, 1, 1}};
    EXPECT_EQ(walked, expected);
    struct Case {
        int staff, measure, layer;
        bool found;
    } cases[] = {
        {1, 5, 2, true},  {2, 4, 0, false}, {2, 9, 0, false},    {3, 2, 0, false},
        {0, 1, 0, false}, {1, 0, 0, false}, {1, 5, -1, false},   {1, 5, 99, false},
        {4, 1, 0, false}, {1, 6, 0, false}, {-1, -1, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.Find(c.staff, c.measure, c.layer) != nullptr, c.found)
            << c.staff << "/" << c.measure << "/" << c.layer;
    }
    // Addresses no cell can have are refused, not placed.
    EXPECT_EQ(table.Place(0, 1, 0), nullptr);
    EXPECT_EQ(table.Place(1, 0, 0), nullptr);
    EXPECT_EQ(table.Place(1, 1, -1), nullptr);
    EXPECT_EQ(table.Place(1, 1, CellTable::kMaxLayers), nullptr);
    EXPECT_NE(table.Place(1, 1, CellTable::kMaxLayers - 1), nullptr);
}

TEST(NumberIndexTest, NumbersNearAndFarApartAreKeptAndForgotten) {
    NumberIndex index;
    // Small numbers, one far beyond them, then numbers that grow up to and past it: the far
    // one must stay findable however the index lays its numbers out.
    const uint32_t far = 1u << 20;
    index.Set(far, 1000);
    index.Set(UINT32_MAX, 1001);
    uint32_t last = 0;
    for (uint32_t n = 1; n <= 3 * far; n += 97) index.Set(last = n, n);
    ASSERT_NE(index.Find(far), nullptr);
    EXPECT_EQ(*index.Find(far), far % 97 == 1 ? uint64_t{far} : 1000u);
    ASSERT_NE(index.Find(UINT32_MAX), nullptr);
    EXPECT_EQ(*index.Find(UINT32_MAX), 1001u);
    for (uint32_t n : {1u, 98u, last}) {
        ASSERT_NE(index.Find(n), nullptr) << n;
        EXPECT_EQ(*index.Find(n), n);
    }
    for (uint32_t n : {0u, 2u, last + 1, UINT32_MAX - 1}) EXPECT_EQ(index.Find(n), nullptr) << n;
    index.Erase(98);
    index.Erase(UINT32_MAX);
    index.Erase(12345678);  // never set: nothing happens
    EXPECT_EQ(index.Find(98), nullptr);
    EXPECT_EQ(index.Find(UINT32_MAX), nullptr);
    EXPECT_NE(index.Find(1), nullptr);
    NumberIndex copy = index;
    EXPECT_NE(copy.Find(far), nullptr);
}

// A document whose records came with numbers of their own, far apart, finds and checks them
// as it does numbers it handed out.
TEST(NumberIndexTest, ADocumentFindsEntriesByNumbersOfAnySize) {
    refhost::Document doc;
    doc.AddStaves(2);
    doc.SetMeasureCount(2);
    ASSERT_TRUE(testsupport::BuildCell(doc, 1, 1, 0, "N0:2048#4000000000 N2048:2048#5"));
    ASSERT_TRUE(testsupport::BuildCell(doc, 2, 2, 1, "N0:4096#70000"));
    std::vector<EXENTRY> taken(1, Record(4000000000u));
    EXPECT_FALSE(doc.SetCellEntries({2, 1, 0}, taken)) << "a number another cell holds";
    refhost::CellAddress where;
    struct Case {
        uint32_t number;
        refhost::CellAddress cell;
    } cases[] = {{4000000000u, {1, 1, 0}}, {5, {1, 1, 0}}, {70000, {2, 2, 1}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(doc.FindEntry(c.number, &where)) << c.number;
        EXPECT_EQ(where, c.cell) << c.number;
    }
    EXPECT_GT(doc.NewEntryNumber(), 4000000000u);
    doc.ClearCell({1, 1, 0});
    EXPECT_FALSE(doc.FindEntry(4000000000u, &where));
    EXPECT_TRUE(doc.DuplicateEntryNumbers().empty());
}

}  // namespace
