// The root object: class name, identity, user data and the flag-word helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/__FCBase.h"

namespace {

TEST(FCBaseTest, RootAnswersItsOwnClassName) {
    __FCBase object;
    EXPECT_STREQ("__FCBase", object.ClassName());
}

// The root's IsIdentical answers true for any argument: itself, another object, or null.
TEST(FCBaseTest, RootIsIdenticalToAnythingNullIncluded) {
    __FCBase a;
    __FCBase b;
    EXPECT_TRUE(a.IsIdentical(&a));
    EXPECT_TRUE(a.IsIdentical(&b));
    EXPECT_TRUE(a.IsIdentical(nullptr));
}

// User data starts null and reports back the last pointer set, null included.
TEST(FCBaseTest, NewObjectHasNullUserDataAndKeepsWhatIsSet) {
    __FCBase object;
    EXPECT_EQ(nullptr, object.GetUserData());
    int marker = 0;
    object.SetUserData(&marker);
    EXPECT_EQ(&marker, object.GetUserData());
    object.SetUserData(nullptr);
    EXPECT_EQ(nullptr, object.GetUserData());
}

class Derived : public __FCBase {
public:
    explicit Derived(int* destroyed) : _destroyed(destroyed) {}
    ~Derived() override { ++*_destroyed; }

private:
    int* _destroyed;
};

// The count reaches 1 only because deleting through a __FCBase pointer runs Derived's destructor.
TEST(FCBaseTest, DeletingThroughRootRunsTheDerivedDestructor) {
    int destroyed = 0;
    __FCBase* object = new Derived(&destroyed);
    delete object;
    EXPECT_EQ(1, destroyed);
}

struct Flag16Case {
    unsigned short word;
    unsigned short mask;
    bool state;
    unsigned short expected;
};

TEST(FCBaseTest, Set16BitFlagSetsOrClearsExactlyTheMaskBits) {
    // With state true the mask bits are set, and with false they are cleared; other bits are kept.
    // For example, 0xA5A5 with mask 0x00FF and false gives 0xA500, and a zero mask leaves the word
    // as it was for either state.
    const Flag16Case cases[] = {
        {0x0000, 0x0001, true, 0x0001},  {0x0001, 0x0001, true, 0x0001},
        {0x00F0, 0x0F0F, true, 0x0FFF},  {0xFFFF, 0x0F0F, false, 0xF0F0},
        {0x1234, 0x0000, true, 0x1234},  {0x1234, 0x0000, false, 0x1234},
        {0x8000, 0x8000, false, 0x0000}, {0x0000, 0xFFFF, true, 0xFFFF},
        {0xA5A5, 0x00FF, false, 0xA500},
    };
    __FCBase object;
    for (const Flag16Case& c : cases) {
        unsigned short word = c.word;
        object.Set16BitFlag(&word, c.mask, c.state);
        EXPECT_EQ(c.expected, word)
            << std::hex << "word " << c.word << " mask " << c.mask << " state " << c.state;
    }
}

struct Flag32Case {
    unsigned long word;
    unsigned long mask;
    bool state;
    unsigned long expected;
};

TEST(FCBaseTest, Set32BitFlagSetsOrClearsExactlyTheMaskBits) {
    // The same rule holds for unsigned long; clearing 0x80000000 from 0x80000001 leaves 1, which
    // checks the top bit.
    const Flag32Case cases[] = {
        {0xFFFFFFFFul, 0x400000ul, false, 0xFFBFFFFFul},
        {0x00000000ul, 0x400000ul, true, 0x00400000ul},
        {0x80000001ul, 0x80000000ul, false, 0x00000001ul},
        {0x12345678ul, 0x00000000ul, true, 0x12345678ul},
        {0x12345678ul, 0x00000000ul, false, 0x12345678ul},
        {0x0000FFFFul, 0xFFFF0000ul, true, 0xFFFFFFFFul},
    };
    __FCBase object;
    for (const Flag32Case& c : cases) {
        unsigned long word = c.word;
        object.Set32BitFlag(&word, c.mask, c.state);
        EXPECT_EQ(c.expected, word)
            << std::hex << "word " << c.word << " mask " << c.mask << " state " << c.state;
    }
}

// The neighbouring array entries keep their values, so each helper writes only through the pointer
// it is given.
TEST(FCBaseTest, FlagHelpersTouchOnlyTheWordTheyAreGiven) {
    unsigned short words16[3] = {0x1111, 0x0000, 0x2222};
    unsigned long words32[3] = {0x11111111ul, 0, 0x22222222ul};
    __FCBase object;
    object.Set16BitFlag(&words16[1], 0xFFFF, true);
    object.Set32BitFlag(&words32[1], 0xFFFFFFFFul, true);
    EXPECT_EQ(0x1111, words16[0]);
    EXPECT_EQ(0x2222, words16[2]);
    EXPECT_EQ(0x11111111ul, words32[0]);
    EXPECT_EQ(0x22222222ul, words32[2]);
}

// A null word pointer is ignored for both widths; reaching SUCCEED means neither call crashed.
TEST(FCBaseTest, FlagHelpersIgnoreANullWord) {
    __FCBase object;
    object.Set16BitFlag(nullptr, 0xFFFF, true);
    object.Set32BitFlag(nullptr, 0xFFFFFFFFul, false);
    SUCCEED();
}

}  // namespace
