// Expressions: a new expression ready to be saved, the link to its definition, whether it
// shows on a staff (own staff or staff list), and the expressions of a cell.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/regions/FCCell.h"
#include "framework/score/FCExpression.h"
#include "framework/score/FCMeasure.h"
#include "framework/score/FCTextExpressionDef.h"
#include "tests/expressions/ExpressionTestSupport.h"
#include "tests/support/HostFixture.h"

namespace {

using expressiontest::PutDefinition;
using expressiontest::PutExpressions;
using expressiontest::PutStaffList;
using expressiontest::StoredExpression;

// Each test starts from a fresh host and a score made by MakeScore(8, 4). Records are written
// straight into the current record store through the helpers in ExpressionTestSupport.h.
class FCExpressionTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(8, 4);
    }
    // Returns the same store that the Put helpers write to, so tests can count records and arm its
    // faults.
    refhost::RecordStore& store() { return refhost::RecordStore::Current(); }
};

// Both a default-constructed expression and one from CreateObject carry a zeroed 24-byte record.
// That is enough for SaveNew to work without a prior Load.
TEST_F(FCExpressionTest, NewExpressionIsZeroedAndCanBeSavedWithoutALoad) {
    FCExpression made;
    // CreateObject hands back a new object that the caller owns; the unique_ptr releases it.
    std::unique_ptr<__FCBaseData> created(made.CreateObject());
    for (__FCBaseData* object : {static_cast<__FCBaseData*>(&made), created.get()}) {
        EXPECT_STREQ("FCExpression", object->ClassName());
        EXPECT_EQ(0x534F4459u, object->Tag());
        EXPECT_EQ(24, object->GetDataSize());
        ASSERT_NE(nullptr, object->GetDataPointer());
        const uint8_t zero[24] = {};
        EXPECT_EQ(0, std::memcmp(zero, object->GetDataPointer(), 24));
    }
    FCExpressions collection;
    EXPECT_STREQ("FCExpressions", collection.ClassName());
    // The collection's element is sized like an expression record (24 bytes).
    std::unique_ptr<__FCBaseData> element(collection.CreateElement());
    EXPECT_EQ(24, element->GetDataSize());

    auto* expression = static_cast<FCExpression*>(created.get());
    expression->SetStaff(3);
    // Measure 2 holds no expressions yet, so the new record becomes inci 0 of item 2.
    ASSERT_TRUE(expression->SaveNew(2));
    EXPECT_EQ(0, expression->GetItemInci());
    FCExpression loaded;
    ASSERT_TRUE(loaded.Load(2, 0));
    EXPECT_EQ(3, loaded.GetStaff());
}

TEST_F(FCExpressionTest, CloneCopiesTheRecord) {
    // The fields run definition 5, staff 2, flags 0, staff list 7, position 1024.
    PutExpressions(1, {{5, 2, 0, 7, 1024}});
    FCExpression expression;
    ASSERT_TRUE(expression.Load(1, 0));
    std::unique_ptr<__FCBaseData> clone(expression.CreateClone());
    auto* copy = static_cast<FCExpression*>(clone.get());
    EXPECT_EQ(24, copy->GetDataSize());
    EXPECT_EQ(0, std::memcmp(expression.GetDataPointer(), copy->GetDataPointer(), 24));
    // A clone owns its own buffer: its bytes are equal, but its pointer differs.
    EXPECT_NE(expression.GetDataPointer(), copy->GetDataPointer());
    EXPECT_EQ(1024, copy->GetMeasurePos());
    EXPECT_EQ(7, copy->GetStaffListID());
}

TEST_F(FCExpressionTest, MeasurePositionJoinsTheHighAndLowParts) {
    // 3 * 65536 + 2048 = 198656 is stored by Record as high part 3 and low part 2048. Inci 0 is a
    // record at position 0, so that Load(1, 1) must pick the second one.
    PutExpressions(1, {{0, 1, 0, 0, 0}, {0, 1, 0, 0, 3 * 65536 + 2048}});
    FCExpression expression;
    ASSERT_TRUE(expression.Load(1, 1));
    EXPECT_EQ(3 * 65536 + 2048, expression.GetMeasurePos());
}

// Measure 1 holds three expressions. Inci 0 points at definition 4. Inci 1 also points at 4 but
// carries the no-definition flag. Inci 2 points at definition 9, which was never stored. The six
// bytes of "Dolce" include its NUL.
TEST_F(FCExpressionTest, CreateTextExpressionDefFollowsTheDefinitionNumber) {
    EDTTextExpressionDef fixed{};
    fixed.rehearsalStyle = 5;
    PutDefinition(4, fixed, std::string("Dolce", 6));
    PutExpressions(
        1, {{4, 1, 0, 0, 0}, {4, 1, FCExpression::kNoDefinitionFlag, 0, 0}, {9, 1, 0, 0, 0}});
    FCExpression expression;

    ASSERT_TRUE(expression.Load(1, 0));
    std::unique_ptr<FCTextExpressionDef> definition(expression.CreateTextExpressionDef());
    ASSERT_NE(nullptr, definition);
    EXPECT_EQ(4, definition->GetItemNo());
    EXPECT_EQ(5, definition->GetRehearsalMarkStyle());

    ASSERT_TRUE(expression.Load(1, 1));
    EXPECT_EQ(nullptr, expression.CreateTextExpressionDef()) << "flag 0x2000: no definition";

    // A definition that does not exist is handed over unloaded.
    ASSERT_TRUE(expression.Load(1, 2));
    // The caller still gets an object, and must check it: a data size of 0 marks the failed load.
    std::unique_ptr<FCTextExpressionDef> missing(expression.CreateTextExpressionDef());
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0, missing->GetDataSize());
}

// The stored record names definition 2 and has the no-definition flag plus bit 0x0001 set.
// Definition 6 is the only definition in the store.
TEST_F(FCExpressionTest, AssignTextExpressionDef) {
    PutDefinition(6, EDTTextExpressionDef{}, std::string(2, '\0'));
    PutExpressions(1, {{2, 1, FCExpression::kNoDefinitionFlag | 0x0001, 0, 0}});
    FCExpression expression;
    ASSERT_TRUE(expression.Load(1, 0));
    // A null definition and one with item number 0 are both refused, and the ID and flag stay as
    // they were.
    EXPECT_FALSE(expression.AssignTextExpressionDef(nullptr));
    FCTextExpressionDef unnumbered;  // never loaded or created: item number 0
    EXPECT_FALSE(expression.AssignTextExpressionDef(&unnumbered));
    EXPECT_EQ(2, expression.GetTextExpressionID());
    // With the no-definition flag still set, HasTextExpressionDef reports false even though an ID
    // is present.
    EXPECT_FALSE(expression.HasTextExpressionDef());

    FCTextExpressionDef definition;
    ASSERT_TRUE(definition.Load(6));
    // Assigning loaded definition 6 sets the ID and clears only the no-definition bit, so 0x0001
    // survives. The change stays in memory until a save.
    EXPECT_TRUE(expression.AssignTextExpressionDef(&definition));
    EXPECT_EQ(6, expression.GetTextExpressionID());
    EXPECT_TRUE(expression.HasTextExpressionDef());
    const auto* record = static_cast<const EDTExpression*>(expression.GetDataPointer());
    EXPECT_EQ(0x0001, record->flags) << "only the no-definition flag is cleared";
    FCExpression stored;
    ASSERT_TRUE(stored.Load(1, 0));
    EXPECT_EQ(2, stored.GetTextExpressionID()) << "nothing is saved";
}

TEST_F(FCExpressionTest, IsVisibleOnStaffAsksTheStaffListAboutTheStaffGiven) {
    // TagOfMode gives the record tag of each kind of staff list. List 5 holds staves 3 and 4 under
    // the mode-1 kind and staff 6 under the mode-3 kind.
    const uint32_t upperDC = FCStaffListElement::TagOfMode(1);
    const uint32_t upperIO = FCStaffListElement::TagOfMode(3);
    PutStaffList(upperDC, 5, {3, 4});
    PutStaffList(upperIO, 5, {6});
    PutStaffList(upperDC, 6, {2});  // the expression's own staff is the only member
    struct Case {
        const char* name;
        uint16_t staffList;
        short staff;
        int mode;
        bool visible;
    };
    const Case cases[] = {
        {"own staff, lists not consulted", 5, 2, 0, true},
        {"own staff, with a list", 5, 2, 1, true},
        {"other staff, mode 0", 5, 3, 0, false},
        {"member of the list", 5, 3, 1, true},
        {"another member", 5, 4, 1, true},
        {"not a member", 5, 6, 1, false},
        {"member of the list of another kind", 5, 6, 3, true},
        {"no list", 0, 3, 1, false},
        {"a list holding only the expression's own staff", 6, 3, 1, false},
        {"an unknown mode reads the default kind", 5, 3, 9, true},
        {"a list that does not exist", 8, 3, 1, false},
    };
    // Each case uses an unsaved expression on staff 2. IsVisibleOnStaff needs only the staff and
    // the list ID, not a load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCExpression expression;
        expression.SetStaff(2);
        expression.SetStaffListID(c.staffList);
        // Case trace: staff 6 with mode 1 reads the mode-1 list {3, 4} and is hidden. With mode 3
        // it reads {6} and shows. Mode 9 behaves like mode 1, and list ID 0 means no list.
        EXPECT_EQ(c.visible,
                  expression.IsVisibleOnStaff(
                      c.staff, static_cast<FCStaffListElement::STAFFLIST_MODES>(c.mode)));
    }
}

TEST_F(FCExpressionTest, LoadAllInCellKeepsTheExpressionsShownOnTheCellsStaff) {
    PutStaffList(FCStaffListElement::TagOfMode(1), 3, {1, 4});
    // Definitions 1 and 4 sit on staff 1 with no list. Definition 2 sits on staff 2. Definition 3
    // sits on staff 2 with list 3, whose mode-1 members are staves 1 and 4. Results follow inci
    // order, which is why mode 1 yields {1, 3, 4} and not {1, 4, 3}.
    PutExpressions(2, {{1, 1, 0, 0, 0}, {2, 2, 0, 0, 100}, {3, 2, 0, 3, 200}, {4, 1, 0, 0, 300}});
    struct Case {
        const char* name;
        int measure;
        int staff;
        int mode;
        std::vector<int> definitions;
    };
    const Case cases[] = {
        {"own staff only", 2, 1, 0, {1, 4}},
        {"staff list members too", 2, 1, 1, {1, 3, 4}},
        {"another staff", 2, 2, 0, {2, 3}},
        {"a measure without expressions", 3, 1, 1, {}},
        // Cut to 16 bits these would name measure 2 and staff 1.
        {"a measure past the records' 16 bits", 2 + 65536, 1, 1, {}},
        {"a staff past the records' 16 bits", 2, 1 + 65536, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCExpressions expressions;
        FCCell cell(c.measure, c.staff);
        expressions.LoadAllInCell(&cell, static_cast<FCStaffListElement::STAFFLIST_MODES>(c.mode));
        std::vector<int> definitions;
        for (int i = 0; i < expressions.GetCount(); ++i)
            definitions.push_back(expressions.GetItemAt(i)->GetTextExpressionID());
        EXPECT_EQ(c.definitions, definitions);
    }
}

TEST_F(FCExpressionTest, LoadAllInCellReplacesTheContentAndRefusesANullCell) {
    PutExpressions(1, {{1, 1, 0, 0, 0}});
    FCExpressions expressions;
    FCCell cell(1, 1);
    expressions.LoadAllInCell(&cell, FCStaffListElement::STAFFLIST_NONE);
    // A second load still leaves one expression, so each load replaces the content instead of
    // appending.
    expressions.LoadAllInCell(&cell, FCStaffListElement::STAFFLIST_NONE);
    EXPECT_EQ(1, expressions.GetCount());
    // A null cell empties the collection rather than leaving the earlier content.
    expressions.LoadAllInCell(nullptr, FCStaffListElement::STAFFLIST_NONE);
    EXPECT_EQ(0, expressions.GetCount());
}

// Reads false both for an unmarked measure and for a measure that cannot be loaded.
bool MeasureMarked(int number) {
    FCMeasure measure;
    return measure.Load(static_cast<unsigned short>(number)) && measure.GetExpressionFlag();
}

TEST_F(FCExpressionTest, SaveNewToCellMarksTheMeasureAndAppendsTheExpression) {
    // Measure 3 already holds one expression at inci 0, so the new one must land at inci 1.
    PutExpressions(3, {{1, 5, 0, 0, 0}});
    FCCell cell(3, 2);
    FCExpression expression;
    expression.SetStaffListID(4);
    expression.SetStaff(7);
    ASSERT_FALSE(MeasureMarked(3));
    // The cell overrides the expression's own staff 7 with 2 and its staff list 4 with 0 in the
    // stored record. Only measure 3 gains the expression flag.
    ASSERT_TRUE(expression.SaveNewToCell(&cell));
    EXPECT_TRUE(MeasureMarked(3));
    EXPECT_EQ(3, expression.GetItemNo());
    EXPECT_EQ(1, expression.GetItemInci());
    FCExpression stored;
    ASSERT_TRUE(stored.Load(3, 1));
    EXPECT_EQ(2, stored.GetStaff());
    EXPECT_EQ(0, stored.GetStaffListID());
    EXPECT_FALSE(MeasureMarked(2));
}

// Every case must end refused with no expression record in the store. The "marked" column shows
// the order of steps: the measure is saved before the expression is created. A refused creation
// does not unmark the measure, while a refused measure save stops everything.
TEST_F(FCExpressionTest, SaveNewToCellRefused) {
    struct Case {
        const char* name;
        int measure;
        bool unloaded;     // the expression's own load failed
        int refuseSave;    // the measure's save
        int refuseCreate;  // the expression's creation
        bool marked;       // the measure afterwards
        int staff = 1;
    };
    const Case cases[] = {
        {"a measure that does not exist", 9, false, 0, 0, false},
        {"an expression without a record", 2, true, 0, 0, false},
        {"the measure cannot be saved", 2, false, 1, 0, false},
        {"the creation is refused: the measure stays marked", 2, false, 0, 1, true},
        // Cut to 16 bits these would name measure 1 and staff 1: nothing may land there.
        {"a measure past the records' 16 bits", 1 + 65536, false, 0, 0, false},
        {"a staff past the records' 16 bits", 2, false, 0, 0, false, 1 + 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting and rebuilding the score clears records, faults and marks from the previous
        // case.
        host().Reset();
        MakeScore(2, 4);
        FCExpression expression;
        if (c.unloaded) {
            // Load(1, 5) fails, which leaves this expression without a record for SaveNewToCell to
            // refuse.
            ASSERT_FALSE(expression.Load(1, 5));
        }
        // A nonzero count refuses that numbered call of the kind from now on; 0 leaves it alone.
        store().Faults().refuseSave = c.refuseSave;
        store().Faults().refuseCreate = c.refuseCreate;
        FCCell cell(c.measure, c.staff);
        EXPECT_FALSE(expression.SaveNewToCell(&cell));
        EXPECT_EQ(c.marked, MeasureMarked(c.measure));
        EXPECT_EQ(0, store().Count(FCExpression::kTag));
    }
    FCExpression expression;
    EXPECT_FALSE(expression.SaveNewToCell(nullptr));
}

}  // namespace
