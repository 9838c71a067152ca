// The reference host's document as the command-line tool and the tests build it: layers,
// valid cells, copies with their extensions, and the whole-document region.
#include <gtest/gtest.h>

#include <memory>

#include "refhost/Document.h"
#include "tests/support/CellBuilder.h"

namespace {

using refhost::CellAddress;
using refhost::Document;
using testsupport::BuildCell;
using testsupport::RenderCell;

TEST(DocumentTest, LayerCountsOutsideTheSupportedRangeAreIgnored) {
    Document doc;
    EXPECT_EQ(doc.MaxLayers(), refhost::kDefaultMaxLayers);
    struct Case {
        int requested, expected;
    } cases[] = {{0, 4}, {-3, 4}, {refhost::kMaxLayerCount + 1, 4}, {1, 1}, {20, 20}};
    for (const Case& c : cases) {
        doc.SetMaxLayers(c.requested);
        EXPECT_EQ(doc.MaxLayers(), c.expected) << c.requested;
        doc.SetMaxLayers(4);
    }
    doc.SetMaxLayers(6);
    EXPECT_TRUE(doc.IsLayerShown(5)) << "new layers are shown";
}

TEST(DocumentTest, OnlyExistingStavesMeasuresAndLayersAreCells) {
    Document doc;
    doc.AddStaff(5);
    doc.SetMeasureCount(2);
    struct Case {
        CellAddress cell;
        bool valid;
    } cases[] = {
        {{5, 1, 0}, true},  {{5, 2, 3}, true},   {{4, 1, 0}, false}, {{5, 0, 0}, false},
        {{5, 3, 0}, false}, {{5, 1, -1}, false}, {{5, 1, 4}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.IsValidCell(c.cell), c.valid)
            << c.cell.staff << "/" << c.cell.measure << "/" << c.cell.layer;
        EXPECT_EQ(doc.SetCellEntries(c.cell, {EXENTRY{}}), c.valid);
    }
    EXPECT_EQ(doc.AddEntry({4, 1, 0}, EXENTRY{}), 0u);
}

TEST(DocumentTest, AnEmptyDocumentIsAnEmptyWholeRegion) {
    Document doc;
    EREGION whole = doc.WholeDocument();
    EXPECT_EQ(+whole.end.slot, 0);
    EXPECT_EQ(+whole.end.measure, 0);
    EXPECT_FALSE(doc.HasSelection());
}

struct Counter : refhost::DocumentExtension {
    int value = 0;
    std::unique_ptr<refhost::DocumentExtension> Clone() const override {
        auto copy = std::make_unique<Counter>();
        copy->value = value;
        return copy;
    }
};

TEST(DocumentTest, CopiesAreDeepAndCloneTheExtensions) {
    Document original;
    original.AddStaves(1);
    original.SetMeasureCount(1);
    BuildCell(original, 1, 1, 0, "N0:4096");
    auto counter = std::make_unique<Counter>();
    counter->value = 3;
    original.SetExtension("count", std::move(counter));

    Document copy = original;
    BuildCell(original, 1, 1, 0, "R0:4096");
    static_cast<Counter*>(original.Extension("count"))->value = 9;
    EXPECT_EQ(RenderCell(copy, 1, 1, 0), "N0:4096");
    ASSERT_NE(copy.Extension("count"), original.Extension("count"));
    EXPECT_EQ(static_cast<Counter*>(copy.Extension("count"))->value, 3);
    original.SetExtension("count", nullptr);
    EXPECT_EQ(original.Extension("count"), nullptr);
}

TEST(DocumentTest, RestoringASnapshotKeepsTheNumberCounterAhead) {
    Document doc;
    doc.AddStaves(1);
    doc.SetMeasureCount(1);
    Document snapshot = doc;
    uint32_t handedOut = doc.NewEntryNumber();
    doc.RestoreFrom(snapshot);
    EXPECT_GT(doc.NewEntryNumber(), handedOut);
}

TEST(DocumentTest, PartsStartWithTheScore) {
    Document doc;
    EXPECT_EQ(doc.PartIDs(), std::vector<int>{0});
    EXPECT_STREQ(doc.PartName(0), "Score");
    EXPECT_EQ(doc.AddPart("Violin"), 1);
    EXPECT_EQ(doc.PartName(2), nullptr);
    EXPECT_FALSE(doc.SetCurrentPart(2));
    EXPECT_EQ(doc.CurrentPart(), 0);
}

}  // namespace
