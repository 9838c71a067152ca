// The reference host's document as the command-line tool and the tests build it: layers,
// valid cells, copies with their extensions, the whole-document region, which staves exist
// after every change of the staff orders, and cells saved again with the same entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "refhost/Document.h"
#include "tests/support/CellBuilder.h"

namespace {

using refhost::CellAddress;
using refhost::Document;
using testsupport::BuildCell;
using testsupport::ParseCell;
using testsupport::RenderCell;
using testsupport::RenderOptions;

// Each request starts from 4 layers because the loop sets 4 again after every case. The cases 0,
// -3 and kMaxLayerCount + 1 must leave that 4 in place, while 1 and 20 are taken as given.
TEST(DocumentTest, LayerCountsOutsideTheSupportedRangeAreIgnored) {
    Document doc;
    EXPECT_EQ(doc.MaxLayers(), refhost::kDefaultMaxLayers);
    struct Case {
        int requested, expected;
    } cases[] = {{0, 4}, {-3, 4}, {refhost::kMaxLayerCount + 1, 4}, {1, 1}, {20, 20}};
    for (const Case& c : cases) {
        doc.SetMaxLayers(c.requested);
        EXPECT_EQ(doc.MaxLayers(), c.expected) << c.requested;
        // Sets 4 again so that every case is checked from the same starting value, whatever the
        // case before it did.
        doc.SetMaxLayers(4);
    }
    // Raising the count from 4 to 6 adds layers 4 and 5, and the new layer 5 must already be
    // shown.
    doc.SetMaxLayers(6);
    EXPECT_TRUE(doc.IsLayerShown(5)) << "new layers are shown";
}

// The only staff is 5 and there are measures 1..2. The cases show that layers 0..3 are valid, so
// staff 4, measure 0, measure 3, layer -1 and layer 4 each fall outside a cell.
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
        // SetCellEntries succeeds exactly when the address is a valid cell, so an invalid address
        // is refused rather than created.
        EXPECT_EQ(doc.SetCellEntries(c.cell, {EXENTRY{}}), c.valid);
    }
    // Staff 4 does not exist, so AddEntry places nothing and answers 0 instead of an entry number.
    EXPECT_EQ(doc.AddEntry({4, 1, 0}, EXENTRY{}), 0u);
}

// Most layers of a cell are empty and are saved empty after every visit: such a save answers
// as any save, for a cell and for no cell, and leaves the cell without records.
TEST(DocumentTest, AnEmptyLayerSavedEmptyStaysEmpty) {
    Document doc;
    doc.AddStaff(5);
    doc.SetMeasureCount(2);
    const struct {
        CellAddress cell;
        bool valid;
    } cases[] = {{{5, 2, 3}, true}, {{5, 3, 0}, false}, {{4, 1, 0}, false}};
    for (const auto& c : cases) {
        // A save of zero records with a null pointer succeeds for the valid cell and fails for the
        // two invalid ones. In every case the cell is left with no records, both through the
        // pointer view and through the vector view.
        EXPECT_EQ(doc.StoreCell(c.cell, nullptr, 0), c.valid) << c.cell.measure;
        EXPECT_EQ(doc.Entries(c.cell), nullptr);
        EXPECT_TRUE(doc.CellEntries(c.cell).empty());
    }
    // A negative count is refused even for a valid cell.
    EXPECT_FALSE(doc.StoreCell({5, 1, 0}, nullptr, -1));
}

TEST(DocumentTest, AnEmptyDocumentIsAnEmptyWholeRegion) {
    Document doc;
    EREGION whole = doc.WholeDocument();
    // Unary plus promotes each field to at least int, so gtest compares and prints it as a number
    // even if the field is a character type.
    EXPECT_EQ(+whole.end.slot, 0);
    EXPECT_EQ(+whole.end.measure, 0);
    EXPECT_FALSE(doc.HasSelection());
}

// Clone copies the value into a new object, so the test can tell the copy's extension apart from
// the original's by its value and its address.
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

    // The copy is taken before the original's cell is rewritten to a rest and before its counter
    // is set to 9. It must keep "N0:4096" and 3.
    Document copy = original;
    BuildCell(original, 1, 1, 0, "R0:4096");
    static_cast<Counter*>(original.Extension("count"))->value = 9;
    EXPECT_EQ(RenderCell(copy, 1, 1, 0), "N0:4096");
    ASSERT_NE(copy.Extension("count"), original.Extension("count"));
    EXPECT_EQ(static_cast<Counter*>(copy.Extension("count"))->value, 3);
    // Setting a null extension removes the entry, so a later lookup under that name answers null.
    original.SetExtension("count", nullptr);
    EXPECT_EQ(original.Extension("count"), nullptr);
}

TEST(DocumentTest, RestoringASnapshotKeepsTheNumberCounterAhead) {
    Document doc;
    doc.AddStaves(1);
    doc.SetMeasureCount(1);
    Document snapshot = doc;
    // The snapshot was taken before this number was handed out. RestoreFrom must not rewind the
    // counter, or this number could be handed out a second time.
    uint32_t handedOut = doc.NewEntryNumber();
    doc.RestoreFrom(snapshot);
    EXPECT_GT(doc.NewEntryNumber(), handedOut);
}

// Every staff number that the document answers for (HasStaff, IsValidCell, MeasureDuration)
// agrees with the global order, whatever changed it.
void ExpectStavesOfTheGlobalOrder(const Document& doc, const std::string& step) {
    // The sample covers negatives, 0, staves that exist at some step (1, 2, 3, 5, 7, 64, 32767)
    // and values around them such as 63/65 and 32768/70000. Each sample is checked through three
    // views, which must all agree with the global order.
    const std::vector<int> global = doc.StaffOrder(0);
    for (int staff : {-1, 0, 1, 2, 3, 4, 5, 7, 8, 63, 64, 65, 32766, 32767, 32768, 70000}) {
        const bool listed = std::find(global.begin(), global.end(), staff) != global.end();
        EXPECT_EQ(doc.HasStaff(staff), listed) << step << ": staff " << staff;
        EXPECT_EQ(doc.IsValidCell({staff, 1, 0}), listed) << step << ": staff " << staff;
        EXPECT_EQ(doc.MeasureDuration(staff, 1) != 0, listed) << step << ": staff " << staff;
    }
}

TEST(DocumentTest, StavesExistExactlyAsTheGlobalOrderListsThem) {
    Document doc;
    doc.SetMeasureCount(1);
    Document small;
    small.AddStaff(2);
    small.SetMeasureCount(1);
    Document snapshot;
    struct Step {
        const char* name;
        std::function<bool()> change;
        bool accepted;
    } steps[] = {
        {"add 5", [&] { return doc.AddStaff(5); }, true},
        {"add 5 again", [&] { return doc.AddStaff(5); }, false},
        {"add 0", [&] { return doc.AddStaff(0); }, false},
        {"add 32768", [&] { return doc.AddStaff(32768); }, false},
        {"add 64", [&] { return doc.AddStaff(64); }, true},
        {"add 1", [&] { return doc.AddStaff(1); }, true},
        {"snapshot",
         [&] {
             snapshot = doc;
             return true;
         },
         true},
        {"add 32767", [&] { return doc.AddStaff(32767); }, true},
        {"add 1..3",
         [&] {
             doc.AddStaves(3);
             return true;
         },
         true},
        {"reorder",
         [&] {
             // At this point the staves are 5, 64, 1, 32767, 2 and 3. Staff 1 already existed, so
             // AddStaves(3) added only 2 and 3. A global order is accepted only when it names all
             // six, each once.
             return doc.SetStaffOrder(0, {3, 32767, 1, 64, 2, 5});
         },
         true},
        {"order naming a staff twice",
         [&] {
             return doc.SetStaffOrder(0, {3, 3, 1, 64, 2, 5});
         },
         false},
        {"order naming an unknown staff",
         [&] {
             return doc.SetStaffOrder(0, {4, 32767, 1, 64, 2, 5});
         },
         false},
        {"order without every staff",
         [&] {
             return doc.SetStaffOrder(0, {3, 1});
         },
         false},
        {"another list",
         [&] {
             // A list other than 0 may name just some of the staves. Removing it with an empty
             // list must leave the set of staves unchanged.
             return doc.SetStaffOrder(4, {64, 1});
         },
         true},
        {"another list with an unknown staff", [&] { return doc.SetStaffOrder(5, {7}); }, false},
        {"another list removed", [&] { return doc.SetStaffOrder(4, {}); }, true},
        {"restore the snapshot",
         [&] {
             doc.RestoreFrom(snapshot);
             return true;
         },
         true},
        {"add 7 after restoring", [&] { return doc.AddStaff(7); }, true},
        {"assign a document with fewer staves",
         [&] {
             // Assignment replaces the staves entirely, so 1, 64 and 7 disappear. The AddStaff(5)
             // that follows appends to {2}, which gives the {2, 5} checked below.
             doc = small;
             return true;
         },
         true},
        {"add 5 after the assignment", [&] { return doc.AddStaff(5); }, true},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.change(), step.accepted) << step.name;
        ExpectStavesOfTheGlobalOrder(doc, step.name);
        ExpectStavesOfTheGlobalOrder(snapshot, std::string("snapshot after ") + step.name);
        ExpectStavesOfTheGlobalOrder(small, std::string("small after ") + step.name);
        // A fresh copy after each step checks that copy construction keeps the same staves and
        // content as its source.
        const Document copy(doc);
        ExpectStavesOfTheGlobalOrder(copy, std::string("copy after ") + step.name);
        EXPECT_TRUE(copy.SameContent(doc)) << step.name;
    }
    EXPECT_EQ(doc.StaffOrder(0), (std::vector<int>{2, 5}));
    // Assigning from small must leave small itself unchanged.
    EXPECT_EQ(small.StaffOrder(0), (std::vector<int>{2}));
}

// Saving a cell again with the entries it holds (the common save of an edited cell) must act
// as any other save: the content is replaced, entries that leave take their tuplets, records
// without a number get fresh ones, and the number index follows the last save.
TEST(DocumentTest, ACellSavedAgainHoldsTheSavedRecordsAndKeepsOnlyTheirEntries) {
    // The cell starts as #10 and #11, with a tuplet on #11. If a case drops 11, or replaces it
    // with 12, the tuplet must go too. Records saved without a number get a fresh one, and an
    // empty save leaves neither number findable.
    struct Case {
        const char* saved;
        const char* stored;  // rendered with numbers; "#new" stands for a fresh number
        bool tupletOf11Kept;
    } cases[] = {
        {"N0:2048#10 N2048:2048#11", "N0:2048#10 N2048:2048#11", true},
        {"R0:1024#10 N1024:3072#11", "R0:1024#10 N1024:3072#11", true},
        {"N0:2048#11 N2048:2048#10", "N0:2048#11 N2048:2048#10", true},
        {"N0:2048#10 N2048:2048", "N0:2048#10 N2048:2048#new", false},
        {"N0:2048#10 N2048:2048#12", "N0:2048#10 N2048:2048#12", false},
        {"N0:2048#10", "N0:2048#10", false},
        {"N0:1024#10 N1024:1024#11 N2048:2048", "N0:1024#10 N1024:1024#11 N2048:2048#new", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.AddStaves(1);
        doc.SetMeasureCount(1);
        ASSERT_TRUE(BuildCell(doc, 1, 1, 0, "N0:2048#10 N2048:2048#11"));
        doc.SetEntryTuplet(11, 0, EDTTuplet2005{});
        std::vector<EXENTRY> records;
        ASSERT_TRUE(ParseCell(c.saved, &records)) << c.saved;
        // Calling NewEntryNumber itself takes a number, so the first record saved without a number
        // is expected to get the next one.
        const uint32_t fresh = doc.NewEntryNumber() + 1;
        ASSERT_TRUE(doc.StoreCell({1, 1, 0}, records.data(), static_cast<int>(records.size())))
            << c.saved;
        std::string expected = c.stored;
        const size_t at = expected.find("#new");
        // The "#new" placeholder is swapped for the expected fresh number, for example "#13" if
        // the call above had answered 12.
        if (at != std::string::npos) expected.replace(at, 4, "#" + std::to_string(fresh));
        EXPECT_EQ(RenderCell(doc, 1, 1, 0, RenderOptions{true}), expected) << c.saved;
        EXPECT_EQ(doc.EntryTupletCount(11), c.tupletOf11Kept ? 1 : 0) << c.saved;
        EXPECT_EQ(doc.FindEntry(11, nullptr), c.tupletOf11Kept) << c.saved;
        // Entry 10 must be findable exactly when it survives in the stored cell. In the empty save
        // it does not.
        EXPECT_EQ(doc.FindEntry(10, nullptr), expected.find("#10") != std::string::npos) << c.saved;
        EXPECT_TRUE(doc.DuplicateEntryNumbers().empty()) << c.saved;
        // Even when number 12 came in from the caller (case five), the counter must stay past it.
        EXPECT_GT(doc.NewEntryNumber(), 12u) << c.saved;
    }
}

TEST(DocumentTest, TheCellSavedLastHoldsAnEntryThatTwoCellsCarry) {
    Document doc;
    doc.AddStaves(2);
    doc.SetMeasureCount(1);
    ASSERT_TRUE(BuildCell(doc, 1, 1, 0, "N0:2048#10 N2048:2048#11"));
    std::vector<EXENTRY> first = doc.CellEntries({1, 1, 0});
    // The moved vector holds only the second record, #11, with its number unchanged.
    std::vector<EXENTRY> moved(first.begin() + 1, first.end());
    refhost::CellAddress where;
    struct Step {
        CellAddress saved;
        const std::vector<EXENTRY>* records;
        CellAddress holder;
    } steps[] = {
        {{2, 1, 0}, &moved, {2, 1, 0}},  // the module moved #11 and saved its new cell first
        {{1, 1, 0}, &first, {1, 1, 0}},  // the old cell saved again, unchanged
        {{2, 1, 0}, &moved, {2, 1, 0}},  // and the new one again
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(doc.StoreCell(step.saved, step.records->data(),
                                  static_cast<int>(step.records->size())));
        // After each save, #11 must belong to the cell saved last. That includes the old cell
        // saved again unchanged, which takes #11 back.
        ASSERT_TRUE(doc.FindEntry(11, &where)) << step.saved.staff;
        EXPECT_EQ(where, step.holder);
    }
}

TEST(DocumentTest, PartsStartWithTheScore) {
    Document doc;
    // A new document has only part 0. AddPart then gives 1, so part 2 has no name and cannot
    // become current, and the current part stays 0.
    EXPECT_EQ(doc.PartIDs(), std::vector<int>{0});
    EXPECT_STREQ(doc.PartName(0), "Score");
    EXPECT_EQ(doc.AddPart("Violin"), 1);
    EXPECT_EQ(doc.PartName(2), nullptr);
    EXPECT_FALSE(doc.SetCurrentPart(2));
    EXPECT_EQ(doc.CurrentPart(), 0);
}

}  // namespace
