// Owning collections: growth, insertion and removal, ownership, searches, walks and sorting.
#include <gtest/gtest.h>

#include <vector>

#include "tests/collections/CollectionTestSupport.h"

namespace {

using coltest::Counted;
using coltest::KeyOf;
using coltest::RecordingHandler;

// Exposes the protected growth and freeing steps.
class OpenCollection : public __FCCollection {
public:
    using __FCCollection::_FreeElements;
    using __FCCollection::_RequireElement;
};

// Every Counted made through Fill points at this fixture's destroyed counter, so the count covers
// deletions by the collection and by the test alike, and each test can check exactly how many
// elements were deleted.
class FCCollectionTest : public ::testing::Test {
protected:
    // Fills the collection with elements keyed 0..n-1 (or the given keys) and answers them.
    std::vector<__FCBase*> Fill(__FCCollection& collection, std::vector<int> keys) {
        std::vector<__FCBase*> added;
        for (int key : keys) {
            // The counter is shared by all elements, so a case that loops over several collections
            // must reset it itself, as the DeleteItemAt case does.
            __FCBase* element = new Counted(key, &destroyed);
            // Add takes ownership of the element; the raw pointer is also kept in added so that
            // later checks compare identity after inserts, removals or sorting move slots.
            collection.Add(element);
            added.push_back(element);
        }
        return added;
    }
    // Keys maps each slot to its element's key and a null slot to -1, so expected vectors such as
    // {0, -1, 1, 2, -1, 3} show where the null slots sit.
    std::vector<int> Keys(const __FCCollection& collection) {
        std::vector<int> keys;
        // The loop runs to GetCount, so null slots inside the count are listed too; KeyOf casts
        // without checking, which holds because only Counted elements are added here.
        for (int i = 0; i < collection.GetCount(); ++i) {
            __FCBase* element = collection.GetItemAt(i);
            keys.push_back(element == nullptr ? -1 : KeyOf(element));
        }
        return keys;
    }
    int destroyed = 0;
};

// A fresh collection has no array at all, yet GetItemAt(0) still answers null, and
// IsIdentical(nullptr) answers true as the root does.
TEST_F(FCCollectionTest, NewCollectionIsEmptyAndNamesItsClass) {
    __FCCollection collection;
    EXPECT_EQ(0, collection.GetCount());
    EXPECT_EQ(0, collection.GetCapacity());
    EXPECT_EQ(nullptr, collection.GetItemAt(0));
    EXPECT_STREQ("__FCCollection", collection.ClassName());
    EXPECT_TRUE(collection.IsIdentical(nullptr));
}

TEST_F(FCCollectionTest, CapacityGrowsInStepsOfTenAndKeepsEarlierPointers) {
    struct Case {
        int elements;
        int capacity;
    };
    // The expected capacity is the element count rounded up to a multiple of ten: 11 gives 20 and
    // 21 gives 30, while exactly 10 and 20 stay where they are. Every element uses key 7 because
    // only the count matters.
    const Case cases[] = {{1, 10}, {9, 10}, {10, 10}, {11, 20}, {19, 20}, {20, 20}, {21, 30}};
    for (const Case& c : cases) {
        __FCCollection collection;
        std::vector<__FCBase*> added = Fill(collection, std::vector<int>(c.elements, 7));
        EXPECT_EQ(c.capacity, collection.GetCapacity()) << c.elements << " elements";
        EXPECT_EQ(c.elements, collection.GetCount());
        // Each pointer is still at its own index after one or two growths, so growing copies the
        // old slots in order.
        for (int i = 0; i < c.elements; ++i) EXPECT_EQ(added[i], collection.GetItemAt(i));
    }
}

TEST_F(FCCollectionTest, RequireElementAllocatesOnlyWhenTheNeedExceedsTheCapacity) {
    struct Case {
        int present;
        int more;
        int capacity;
    };
    // The expected capacities match (need / 10 + 1) * 10 where need is count plus more and exceeds
    // the capacity: {3, 8} needs 11 and gives 20, {0, 25} gives 30, and {0, 10} gives 20 rather
    // than 10. A need within the capacity, such as {3, 7} or {5, 0}, and a zero or negative need
    // leave the capacity as it is.
    const Case cases[] = {{0, 0, 0},  {0, -3, 0},  {0, 10, 20}, {3, 7, 10},
                          {3, 8, 20}, {0, 25, 30}, {5, 0, 10}};
    for (const Case& c : cases) {
        OpenCollection collection;
        Fill(collection, std::vector<int>(c.present, 1));
        // The call answers true in every case, including a zero or negative need where nothing is
        // allocated.
        EXPECT_TRUE(collection._RequireElement(c.more));
        EXPECT_EQ(c.capacity, collection.GetCapacity()) << c.present << " + " << c.more;
        EXPECT_EQ(c.present, collection.GetCount());
    }
}

TEST_F(FCCollectionTest, IndexOutsideTheCountAnswersNullOrFalseAndChangesNothing) {
    __FCCollection collection;
    Fill(collection, {10, 11, 12});
    // The indexes lie on both sides of the range 0..count-1, and 3 is exactly the count, so the
    // bound is exclusive at the top; no element is destroyed by a failed delete.
    for (int index : {-1, 3, 4, -1000, 1000}) {
        EXPECT_EQ(nullptr, collection.GetItemAt(index)) << index;
        EXPECT_FALSE(collection.DeleteItemAt(index)) << index;
    }
    EXPECT_EQ((std::vector<int>{10, 11, 12}), Keys(collection));
    EXPECT_EQ(0, destroyed);
}

TEST_F(FCCollectionTest, InsertItemAtPlacesTheObjectByIndex) {
    struct Case {
        int index;
        std::vector<int> expected;
    };
    // An index equal to the count or beyond it (3, 8) appends, and a negative index (-4) puts the
    // object first, so InsertItemAt never fails on the index.
    const Case cases[] = {
        {0, {99, 0, 1, 2}}, {1, {0, 99, 1, 2}}, {2, {0, 1, 99, 2}},
        {3, {0, 1, 2, 99}}, {8, {0, 1, 2, 99}}, {-4, {99, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        __FCCollection collection;
        Fill(collection, {0, 1, 2});
        collection.InsertItemAt(new Counted(99, &destroyed), c.index);
        EXPECT_EQ(c.expected, Keys(collection)) << "index " << c.index;
    }
}

TEST_F(FCCollectionTest, InsertItemAtGrowsAcrossTheStepBoundary) {
    __FCCollection collection;
    // Ten elements fill the first ten-slot array exactly, so inserting at 0 has to grow to 20
    // before every element shifts up one slot.
    Fill(collection, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    collection.InsertItemAt(new Counted(99, &destroyed), 0);
    EXPECT_EQ(20, collection.GetCapacity());
    EXPECT_EQ((std::vector<int>{99, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), Keys(collection));
}

// DeleteItemAt only takes the element out of the array: the collection's destructor deletes the
// two it still holds, and the removed element stays alive with its key until the test deletes it.
TEST_F(FCCollectionTest, DeleteItemAtShiftsDownAndHandsOwnershipToTheCaller) {
    struct Case {
        int index;
        std::vector<int> expected;
    };
    const Case cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
    for (const Case& c : cases) {
        // The fixture's counter outlives each loop pass, so it starts from zero again for every
        // case.
        destroyed = 0;
        __FCBase* removed = nullptr;
        {
            __FCCollection collection;
            std::vector<__FCBase*> added = Fill(collection, {0, 1, 2});
            removed = added[c.index];
            EXPECT_TRUE(collection.DeleteItemAt(c.index));
            EXPECT_EQ(c.expected, Keys(collection));
            EXPECT_EQ(2, collection.GetCount());
            EXPECT_FALSE(collection.ElementExists(removed));
            EXPECT_EQ(0, destroyed);
        }
        EXPECT_EQ(2, destroyed) << "the collection deletes only what it still holds";
        EXPECT_EQ(c.index, KeyOf(removed)) << "the removed element still exists";
        delete removed;
        EXPECT_EQ(3, destroyed);
    }
}

TEST_F(FCCollectionTest, DestructorDeletesEveryElementOnce) {
    {
        __FCCollection collection;
        // Twenty-five elements plus a null slot make a count of 26, and the destructor deletes
        // only the 25 real ones.
        Fill(collection, std::vector<int>(25, 1));
        collection.Add(nullptr);
    }
    EXPECT_EQ(25, destroyed);
}

TEST_F(FCCollectionTest, DeletingThroughTheRootRunsTheCollectionDestructor) {
    auto* collection = new __FCCollection;
    Fill(*collection, {1, 2, 3});
    // Deleting through the root pointer reaches the collection's destructor, which is only
    // possible because the root destructor is virtual.
    __FCBase* root = collection;
    delete root;
    EXPECT_EQ(3, destroyed);
}

// After ClearAll the count is 0 but the twenty-slot array stays, so 20 new elements fit without
// growth; the second ClearAll deletes those 20 as well, for 12 + 20 = 32 in all.
TEST_F(FCCollectionTest, ClearAllDeletesElementsAndKeepsTheArray) {
    __FCCollection collection;
    Fill(collection, std::vector<int>(12, 1));
    EXPECT_EQ(20, collection.GetCapacity());
    collection.ClearAll();
    EXPECT_EQ(12, destroyed);
    EXPECT_EQ(0, collection.GetCount());
    EXPECT_EQ(20, collection.GetCapacity());
    EXPECT_EQ(nullptr, collection.GetItemAt(0));
    Fill(collection, std::vector<int>(20, 2));
    EXPECT_EQ(20, collection.GetCapacity()) << "the next Adds allocate nothing new";
    collection.ClearAll();
    EXPECT_EQ(32, destroyed);
}

// _FreeElements deletes each element and nulls its slot but leaves the count at 3; the ClearAll
// that follows then finds only null slots and must skip them.
TEST_F(FCCollectionTest, FreeElementsDeletesButKeepsTheCountOfNullSlots) {
    OpenCollection collection;
    Fill(collection, {1, 2, 3});
    collection._FreeElements();
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(3, collection.GetCount());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, collection.GetItemAt(i));
    collection.ClearAll();
    EXPECT_EQ(3, destroyed) << "nothing is deleted twice";
}

// Searches compare pointers, not keys; with the same pointer in slots 1 and 3, GetIndexOf answers
// the first slot.
TEST_F(FCCollectionTest, SearchesFindTheVeryPointer) {
    __FCCollection collection;
    std::vector<__FCBase*> added = Fill(collection, {0, 1, 2});
    collection.Add(added[1]);  // the same pointer twice: owned once only by convention
    // The stranger lives on the stack with no counter, so its destruction at the end of the test
    // is not counted, and it is never added.
    Counted stranger(5, nullptr);
    EXPECT_EQ(1, collection.GetIndexOf(added[1]));
    EXPECT_EQ(2, collection.GetIndexOf(added[2]));
    EXPECT_EQ(-1, collection.GetIndexOf(&stranger));
    EXPECT_EQ(-1, collection.GetIndexOf(nullptr));
    EXPECT_TRUE(collection.ElementExists(added[0]));
    EXPECT_FALSE(collection.ElementExists(&stranger));
    // Without this removal, the destructor would reach added[1] through both slot 1 and slot 3.
    EXPECT_TRUE(collection.DeleteItemAt(3));  // give the duplicate back before destruction
}

TEST_F(FCCollectionTest, FindUserDataAnswersTheFirstNonNullElementWithThatPointer) {
    __FCCollection collection;
    // The null slot at index 0 is skipped, so FindUserData(nullptr) answers added[0], whose user
    // data was never set, and not the null slot itself.
    collection.Add(nullptr);
    std::vector<__FCBase*> added = Fill(collection, {0, 1, 2, 3});
    int a = 0, b = 0, c = 0;
    added[1]->SetUserData(&a);
    added[2]->SetUserData(&b);
    added[3]->SetUserData(&a);
    EXPECT_EQ(added[0], collection.FindUserData(nullptr)) << "null finds never-set user data";
    // Both added[1] and added[3] carry &a; the first one in slot order is answered.
    EXPECT_EQ(added[1], collection.FindUserData(&a));
    EXPECT_EQ(added[2], collection.FindUserData(&b));
    EXPECT_EQ(nullptr, collection.FindUserData(&c));
    added[0]->SetUserData(&c);
    // Once added[0] has user data as well, no element is left with null user data.
    EXPECT_EQ(nullptr, collection.FindUserData(nullptr));
}

TEST_F(FCCollectionTest, ForEachStopsAtTheFirstRefusalWithoutCountingIt) {
    struct Case {
        int elements;
        int refuseAt;  // visit number answered false; 0: never
        int visitedCalls;
        int result;
    };
    // The result counts the visits answered true before the first false one. For {5, 3, 3, 2},
    // visits 1 and 2 count and visit 3 stops the walk, so there are 3 calls and the result is 2. A
    // refuseAt of 0 never matches because visit numbers start at 1.
    const Case cases[] = {{0, 0, 0, 0}, {5, 3, 3, 2}, {5, 1, 1, 0}, {5, 0, 5, 5}, {5, 5, 5, 4}};
    for (const Case& c : cases) {
        __FCCollection collection;
        Fill(collection, std::vector<int>(c.elements, 1));
        RecordingHandler handler;
        // The visit number is the size of iterated after the push, so the first call is visit 1.
        handler.answer = [&](int visit, __FCBase*) { return visit != c.refuseAt; };
        EXPECT_EQ(c.result, collection.ForEach(&handler));
        EXPECT_EQ(static_cast<size_t>(c.visitedCalls), handler.iterated.size());
    }
}

// The slots are null, 0, null, 1. ForEachIndex hands over the real slot indexes 1 and 3, not visit
// positions, and FindFirst calls Match only for the two elements.
TEST_F(FCCollectionTest, WalksSkipNullSlotsAndDoNotCountThem) {
    __FCCollection collection;
    collection.Add(nullptr);
    std::vector<__FCBase*> added = Fill(collection, {0});
    collection.Add(nullptr);
    Fill(collection, {1});
    RecordingHandler forEach;
    EXPECT_EQ(2, collection.ForEach(&forEach));
    for (__FCBase* object : forEach.iterated) EXPECT_NE(nullptr, object);
    RecordingHandler byIndex;
    EXPECT_EQ(2, collection.ForEachIndex(&byIndex));
    EXPECT_EQ((std::vector<int>{1, 3}), byIndex.indexes);
    RecordingHandler finder;
    finder.match = [](__FCBase* object) { return KeyOf(object) == 1; };
    EXPECT_EQ(collection.GetItemAt(3), collection.FindFirst(&finder));
    EXPECT_EQ(2u, finder.matched.size());
}

TEST_F(FCCollectionTest, ToEndFromStartsAtTheGivenSlot) {
    struct Case {
        int start;
        std::vector<int> visited;
    };
    // A start at or past the count visits nothing, and a negative start is treated as 0; the
    // result equals the number of visits because every visit answers true.
    const Case cases[] = {{0, {0, 1, 2, 3}}, {2, {2, 3}}, {3, {3}},
                          {4, {}},           {9, {}},     {-5, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        __FCCollection collection;
        Fill(collection, {0, 1, 2, 3});
        RecordingHandler handler;
        EXPECT_EQ(static_cast<int>(c.visited.size()), collection.ToEndFrom(c.start, &handler));
        std::vector<int> keys;
        for (__FCBase* object : handler.iterated) keys.push_back(KeyOf(object));
        EXPECT_EQ(c.visited, keys) << "start " << c.start;
    }
}

TEST_F(FCCollectionTest, WalkRereadsTheCountWhenTheHandlerAddsOrRemoves) {
    {
        __FCCollection collection;
        Fill(collection, {0, 1});
        RecordingHandler growing;
        // Each of the first two visits appends one element, keyed 11 and 12. The walk sees the new
        // count, so 2 + 2 = 4 elements are visited, and visits 3 and 4 add nothing more.
        growing.answer = [&](int visit, __FCBase*) {
            if (visit <= 2) collection.Add(new Counted(10 + visit, &destroyed));
            return true;
        };
        EXPECT_EQ(4, collection.ForEach(&growing));
    }
    {
        __FCCollection collection;
        Fill(collection, {0, 1, 2, 3});
        std::vector<__FCBase*> removed;
        RecordingHandler shrinking;
        // Each visit removes the last slot: visit 1 at slot 0 removes slot 3, and visit 2 at slot
        // 1 removes slot 2, which leaves a count of 2 and ends the walk.
        shrinking.answer = [&](int, __FCBase*) {
            const int last = collection.GetCount() - 1;
            removed.push_back(collection.GetItemAt(last));
            collection.DeleteItemAt(last);
            return true;
        };
        EXPECT_EQ(2, collection.ForEach(&shrinking));
        for (__FCBase* object : removed) delete object;
    }
    {
        // A search re-reads the count too: an element added by Match is searched as well.
        __FCCollection collection;
        Fill(collection, {0});
        RecordingHandler finder;
        // Match on key 0 appends key 42 at slot 1; the search goes on to slot 1 and answers the
        // new element.
        finder.match = [&](__FCBase* object) {
            if (KeyOf(object) == 0) collection.Add(new Counted(42, &destroyed));
            return KeyOf(object) == 42;
        };
        EXPECT_EQ(collection.GetItemAt(1), collection.FindFirst(&finder));
    }
    // The four scopes and blocks account for 4 + 4 + 2 = 10 deletions: the growing collection
    // deletes 4, the shrinking one deletes 2 and the test deletes the other 2, and the last
    // collection deletes 2.
    EXPECT_EQ(10, destroyed);
}

TEST_F(FCCollectionTest, ForEachIndexPassesEachElementsSlot) {
    __FCCollection collection;
    Fill(collection, {5, 6, 7});
    RecordingHandler handler;
    // Visit 3 is refused, so the result is 2, but the refused visit still receives its index 2.
    handler.answer = [](int visit, __FCBase*) { return visit < 3; };
    EXPECT_EQ(2, collection.ForEachIndex(&handler));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), handler.indexes);
}

TEST_F(FCCollectionTest, FindFirstAnswersTheFirstMatchOrNull) {
    __FCCollection collection;
    std::vector<__FCBase*> added = Fill(collection, {4, 7, 7, 9});
    RecordingHandler handler;
    // Match runs only for keys 4 and 7, so the search stops at the first match. A handler whose
    // match is left at its default, and a plain FCIteratorHandler, both match nothing and get
    // null.
    handler.match = [](__FCBase* object) { return KeyOf(object) == 7; };
    EXPECT_EQ(added[1], collection.FindFirst(&handler));
    EXPECT_EQ(2u, handler.matched.size()) << "the search stops at the match";
    RecordingHandler defaults;
    EXPECT_EQ(nullptr, collection.FindFirst(&defaults));
    FCIteratorHandler plain;
    EXPECT_EQ(nullptr, collection.FindFirst(&plain));
}

TEST_F(FCCollectionTest, SortOrdersAscendingByCompare) {
    struct Case {
        std::vector<int> keys;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{1}, {1}},
        {{3, 1, 2}, {1, 2, 3}},
        {{5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}},
        {{2, 2, 1, 1}, {1, 1, 2, 2}},
        {{9, 0, 8, 1, 7, 2, 6, 3, 5, 4, 10, -1}, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        __FCCollection collection;
        Fill(collection, c.keys);
        RecordingHandler handler;
        // The difference of two keys is negative, zero or positive as a is below, equal to or
        // above b, and Sort puts the lower key first.
        handler.compare = [](__FCBase* a, __FCBase* b) { return KeyOf(a) - KeyOf(b); };
        collection.Sort(&handler);
        EXPECT_EQ(c.expected, Keys(collection));
    }
}

TEST_F(FCCollectionTest, SortIsAnExchangeSortThatMayReorderEqualKeys) {
    __FCCollection collection;
    std::vector<__FCBase*> added = Fill(collection, {2, 2, 1});
    RecordingHandler handler;
    handler.compare = [](__FCBase* a, __FCBase* b) { return KeyOf(a) - KeyOf(b); };
    // Three compares for three elements is one per pair. The outcome fits comparing each slot with
    // every later slot and swapping when the earlier element is greater: 2 against 1 swaps the
    // first and last slots, so 2 and 2' end up in reverse order.
    collection.Sort(&handler);
    // 2, 2', 1 ends as 1, 2', 2.
    EXPECT_EQ(added[2], collection.GetItemAt(0));
    EXPECT_EQ(added[1], collection.GetItemAt(1));
    EXPECT_EQ(added[0], collection.GetItemAt(2));
    EXPECT_EQ(3, handler.compares);
}

TEST_F(FCCollectionTest, SortWithTheDefaultHandlerKeepsTheOrder) {
    __FCCollection collection;
    std::vector<__FCBase*> added = Fill(collection, {3, 1, 2});
    FCIteratorHandler plain;
    // The default Compare answers 0 for every pair, so nothing is exchanged.
    collection.Sort(&plain);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(added[i], collection.GetItemAt(i));
}

// The slots hold 3, null, 1, 2, null, 0. The nulls stay in slots 1 and 4 while the four elements
// are ordered among the other slots, and the comparer checks that it never receives null.
TEST_F(FCCollectionTest, SortLeavesNullSlotsInPlaceAndNeverComparesThem) {
    __FCCollection collection;
    Fill(collection, {3});
    collection.Add(nullptr);
    Fill(collection, {1, 2});
    collection.Add(nullptr);
    Fill(collection, {0});
    RecordingHandler handler;
    handler.compare = [](__FCBase* a, __FCBase* b) {
        EXPECT_NE(nullptr, a);
        EXPECT_NE(nullptr, b);
        return KeyOf(a) - KeyOf(b);
    };
    collection.Sort(&handler);
    EXPECT_EQ((std::vector<int>{0, -1, 1, 2, -1, 3}), Keys(collection));
}

TEST_F(FCCollectionTest, SortSurvivesACompareThatEmptiesTheCollection) {
    __FCCollection collection;
    Fill(collection, {3, 2, 1});
    std::vector<__FCBase*> removed;
    RecordingHandler handler;
    // The first compare removes every element and answers 1. Sort then sees the count fall to 0
    // and makes no further compare, and the test deletes the three removed elements itself.
    handler.compare = [&](__FCBase*, __FCBase*) {
        while (collection.GetCount() > 0) {
            removed.push_back(collection.GetItemAt(0));
            collection.DeleteItemAt(0);
        }
        return 1;
    };
    collection.Sort(&handler);
    EXPECT_EQ(0, collection.GetCount());
    EXPECT_EQ(1, handler.compares);
    for (__FCBase* object : removed) delete object;
    EXPECT_EQ(3, destroyed);
}

TEST_F(FCCollectionTest, WalksWithoutAHandlerDoNothing) {
    __FCCollection collection;
    Fill(collection, {1, 0});
    // With no handler, each walk answers 0 or null and Sort leaves the order {1, 0} as it was.
    EXPECT_EQ(0, collection.ForEach(nullptr));
    EXPECT_EQ(0, collection.ForEachIndex(nullptr));
    EXPECT_EQ(0, collection.ToEndFrom(0, nullptr));
    EXPECT_EQ(nullptr, collection.FindFirst(nullptr));
    collection.Sort(nullptr);
    EXPECT_EQ((std::vector<int>{1, 0}), Keys(collection));
}

}  // namespace
