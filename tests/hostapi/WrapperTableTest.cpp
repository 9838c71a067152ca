// Every wrapper of the host function table against the probe host: how each slot letter
// reaches the host, how each result letter reaches the caller, one lookup per wrapper, and
// the answers of wrappers whose function the host lacks.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/hostapi/ProbeHost.h"
#include "tests/hostapi/ProbeSetup.h"

namespace {

using probe::WrapperCase;

// Wrappers that clean the frame in their first slot before the call: the slot must hold a
// real frame.
bool CleansFrame(const WrapperCase& c) {
    // These four wrappers clean the frame their first slot points to, so a neutral zero there will
    // not do; Call puts the address of an empty frame there instead.
    static const std::set<std::string> cleaning = {"FX_SaveTGF", "FX_InsertEXENTRY",
                                                   "FX_DeleteEXENTRY", "FX_ReduceEntries"};
    return cleaning.count(c.name) != 0;
}

// Shared base of the table suites. It resets the probes before each test and gives a calling
// helper that sets up the state some wrappers need.
class WrapperTableTest : public ::testing::Test {
protected:
    void SetUp() override { probe::ResetProbes(); }
    // Both counters are process-wide, and a test may call wrappers directly rather than through
    // Call, so they are zeroed again after each test.
    void TearDown() override {
        FinaleEditDepth = 0;
        LoadedTGFCounter = 0;
    }

    // Calls a wrapper with raw slots, with an open edit for the edit wrappers that need one
    // and an empty frame where the wrapper cleans a frame.
    uint32_t Call(const WrapperCase& c, std::vector<uint32_t>& slots) {
        // The address goes into the caller's own vector, so a test that checks the slots
        // afterwards sees the value that was really sent.
        if (CleansFrame(c)) {
            slots[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&emptyFrame_));
        }
        // Depth 1 gives the edit wrappers an open edit. Both counters are zeroed right after the
        // call so that one wrapper's changes do not carry into the next call.
        FinaleEditDepth = 1;
        const uint32_t result = probe::CallRaw(c, slots);
        FinaleEditDepth = 0;
        LoadedTGFCounter = 0;
        return result;
    }

    // Only the wrappers the probe host exports; withheld ones never reach a probe, so the slot and
    // result tests skip them.
    std::vector<WrapperCase> PresentCases() const {
        std::vector<WrapperCase> cases;
        for (const WrapperCase& c : probe::WrapperCases()) {
            if (!probe::IsWithheld(c.name)) {
                cases.push_back(c);
            }
        }
        return cases;
    }

    // A zero-initialised frame whose address Call hands to the frame-cleaning wrappers.
    EXTGF2005a emptyFrame_{};
};

// The table has 126 cases, 6 of them record calls with no wrapper in this layer. Every other case
// must end in a V slot and have a wrapper. Its 20 slots for FX_QueryAriaSlot are the most that
// kMaxSlots and CallRaw allow.
TEST_F(WrapperTableTest, TableHoldsEachOfTheHostsFunctionsOnceEndingInTheVersionSlot) {
    const auto& cases = probe::AllCases();
    ASSERT_EQ(cases.size(), 126u);
    std::set<std::string> names;
    int records = 0;
    for (const WrapperCase& c : cases) {
        // insert's second member is false when the name was already there, which catches a
        // duplicate name.
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_LE(c.slotCount, probe::kMaxSlots) << c.name;
        if (c.made == probe::Made::RECORD) {
            ++records;
            continue;
        }
        EXPECT_EQ(c.SlotLetters().back(), 'V') << c.name;
        EXPECT_NE(c.wrapper, nullptr) << c.name;
    }
    EXPECT_EQ(records, 6);
    EXPECT_STREQ(cases.front().name, "FX_GetMaxLayers");
    EXPECT_STREQ(cases.back().name, "FX_FreeMeasureMetrics");
    EXPECT_EQ(probe::CaseNamed("FX_QueryAriaSlot").slotCount, 20);
    EXPECT_EQ(probe::CaseNamed("FX_SetDlgItemUser").slotCount, 6);
}

// How a slot of one letter reaches the host: slot i of that letter (counted over the whole
// argument list) is sent as input + i * stride and must arrive as output + i * stride.
struct SlotRule {
    const char* what;
    char letter;
    uint32_t input;
    uint32_t output;
    // With stride 0 every slot of the letter gets the same value. With stride 1 each slot differs
    // by its index, so a swapped or shifted slot shows up.
    uint32_t stride;
};

// For example, an S slot at index 2 is sent as 0xCAFE8000 + 2 = 0xCAFE8002 and must arrive as
// 0xFFFF8002: the low half is sign-extended and the upper half is dropped. F rules use stride 0
// because a float fills two slots.
const SlotRule kSlotRules[] = {
    {"SignedAllOnesLowHalfIsMinusOne", 'S', 0x1234FFFF, 0xFFFFFFFF, 0},
    {"SignedNegativeLowHalvesAreSignExtended", 'S', 0xCAFE8000, 0xFFFF8000, 1},
    {"SignedPositiveLowHalvesLoseTheUpperHalf", 'S', 0xFFFF0010, 0x00000010, 1},
    {"UnsignedAllOnesLowHalfIs65535", 'U', 0x1234FFFF, 0x0000FFFF, 0},
    {"UnsignedLowHalvesAreZeroExtended", 'U', 0xCAFE8000, 0x00008000, 1},
    {"ByteSlotsKeepTheirLowEightBits", 'B', 0x123456FF, 0x000000FF, 0},
    {"ByteSlotsDropTheUpperBits", 'B', 0xCAFEBA10, 0x00000010, 1},
    {"WordSlotsArriveUnchanged", 'W', 0xA5A50000, 0xA5A50000, 1},
    {"VersionSlotsArriveUnchanged", 'V', 0xDEAD0000, 0xDEAD0000, 1},
    {"FloatSlotsArriveBitForBitEvenASignallingNaN", 'F', 0x7FF00001, 0x7FF00001, 0},
    {"FloatSlotsArriveBitForBit", 'F', 0x3FF80000, 0x3FF80000, 0},
};

class SlotLetterTest : public WrapperTableTest, public ::testing::WithParamInterface<SlotRule> {};

// Every slot of other letters keeps its neutral value, so a value moved from another slot also
// shows; frame-cleaning wrappers have their slot 0 replaced by the frame address.
TEST_P(SlotLetterTest, EverySlotOfTheLetterReachesTheHostAsTheLetterSays) {
    const SlotRule& rule = GetParam();
    for (const WrapperCase& c : PresentCases()) {
        const std::string letters = c.SlotLetters();
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        std::vector<uint32_t> expected = slots;
        for (size_t i = 0; i < letters.size(); ++i) {
            if (letters[i] == rule.letter) {
                slots[i] = rule.input + static_cast<uint32_t>(i) * rule.stride;
                expected[i] = rule.output + static_cast<uint32_t>(i) * rule.stride;
            }
        }
        Call(c, slots);
        // Call wrote the frame address into slots[0], so the expectation for slot 0 follows it.
        if (CleansFrame(c)) {
            expected[0] = slots[0];
        }
        const probe::Probe& host = probe::Probes()[c.id];
        ASSERT_EQ(host.calls, 1) << c.name;
        for (size_t i = 0; i < letters.size(); ++i) {
            EXPECT_EQ(host.slots[i], expected[i]) << c.name << " slot " << i;
        }
        // Exactly as many slots as received: nothing beyond them.
        for (size_t i = letters.size(); i < host.slots.size(); ++i) {
            EXPECT_EQ(host.slots[i], 0u) << c.name << " slot " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, SlotLetterTest, ::testing::ValuesIn(kSlotRules),
                         [](const ::testing::TestParamInfo<SlotRule>& info) {
                             return std::string(info.param.what);
                         });

// How a host answer reaches the caller for each result letter.
struct ResultRule {
    const char* what;
    uint32_t answer;
    // The caller's expected value for an S, U or B result; a W result must return the answer
    // unchanged.
    int32_t signed16;
    int32_t unsigned16;
    int32_t byte;
};

// For example, 0xFFFF8001 gives -32767 as S (low half 0x8001 read as signed), 0x8001 as U and 0x01
// as B; the upper half never matters.
const ResultRule kResultRules[] = {
    {"AllOnesLowHalf", 0x1234FFFF, -1, 0xFFFF, 0xFF},
    {"NegativeLowHalf", 0xFFFF8001, -32767, 0x8001, 0x01},
    {"PositiveLowHalf", 0x00017FFF, 0x7FFF, 0x7FFF, 0xFF},
    {"Zero", 0xFFFF0000, 0, 0, 0},
};

class ResultLetterTest : public WrapperTableTest,
                         public ::testing::WithParamInterface<ResultRule> {};

TEST_P(ResultLetterTest, HostAnswersReachTheCallerWidenedAsTheResultLetterSays) {
    const ResultRule& rule = GetParam();
    for (const WrapperCase& c : PresentCases()) {
        // N wrappers return nothing, so there is no result to check.
        if (c.result == 'N') {
            continue;
        }
        // Each wrapper has its own probe, so the answer is set per wrapper on top of SetUp's
        // reset.
        probe::Probes()[c.id].answer = rule.answer;
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        const int32_t result = static_cast<int32_t>(Call(c, slots));
        ASSERT_EQ(probe::Probes()[c.id].calls, 1) << c.name;
        switch (c.result) {
            case 'S':
                EXPECT_EQ(result, rule.signed16) << c.name;
                break;
            case 'U':
                EXPECT_EQ(result, rule.unsigned16) << c.name;
                break;
            case 'B':
                EXPECT_EQ(result, rule.byte) << c.name;
                break;
            // W results and anything else must carry the host's full 32 bits.
            default:
                EXPECT_EQ(static_cast<uint32_t>(result), rule.answer) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Results, ResultLetterTest, ::testing::ValuesIn(kResultRules),
                         [](const ::testing::TestParamInfo<ResultRule>& info) {
                             return std::string(info.param.what);
                         });

// Each wrapper runs twice, and the lookup count must stay 1 even for withheld names. Because the
// count is process-wide, this also shows that calls from earlier tests did not search again.
TEST_F(WrapperTableTest, EachWrapperLooksItsHostFunctionUpOnceEvenWhenTheHostLacksIt) {
    for (const WrapperCase& c : probe::WrapperCases()) {
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        Call(c, slots);
        Call(c, slots);
        EXPECT_EQ(platform::ProcLookupCount(c.name), 1) << c.name;
    }
}

// -1 is the probe's default answer 0x1234FFFF read as a signed 16-bit result; after it the host
// module must have been searched for once.
TEST_F(WrapperTableTest, TheHostModuleIsSearchedForOnce) {
    EXPECT_EQ(FX_GetShowLayer(0, kHostVersionWord), -1);
    EXPECT_NE(GetFinaleHandle(), nullptr);
    EXPECT_EQ(platform::ModuleLookupCount(), 1);
    for (const WrapperCase& c : probe::WrapperCases()) {
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        Call(c, slots);
    }
    // This direct GetModuleHandleA is counted as well, which is why the count below is 2 and not
    // 1.
    EXPECT_EQ(GetFinaleHandle(), GetModuleHandleA("FINALE.EXE"));
    EXPECT_EQ(platform::ModuleLookupCount(), 2);  // one search, plus the line above
}

// Each withheld name must call no probe and answer by its kind: a kAnswers case answers its
// lacksValue, an assumed-present one answers 0, and the part name answers a pointer to " ". Any
// other kind has no default to check and fails.
TEST_F(WrapperTableTest, WrappersWhoseFunctionTheHostLacksAnswerTheirDefaultAndCallNothing) {
    // An empty withheld set would make the loop pass without checking anything.
    ASSERT_FALSE(probe::Withheld().empty());
    for (const std::string& name : probe::Withheld()) {
        const WrapperCase& c = probe::CaseNamed(name);
        ASSERT_EQ(name, c.name);
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        const uint32_t result = Call(c, slots);
        EXPECT_EQ(probe::Probes()[c.id].calls, 0) << name;
        switch (c.lacks) {
            case probe::Lacks::kAnswers:
                EXPECT_EQ(static_cast<int32_t>(result), c.lacksValue) << name;
                break;
            case probe::Lacks::kAssumedPresent:
                EXPECT_EQ(result, 0u) << name;
                break;
            case probe::Lacks::kBlankText:
                EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(result)), " ");
                break;
            default:
                ADD_FAILURE() << name << " has no plain default";
        }
    }
}

// The defaults are written here as fixed numbers rather than read from the table, so a change in
// the table's column fails. FX_GetMaxLayers is also called directly, not only through CallRaw.
TEST_F(WrapperTableTest, DefaultsOfMissingFunctionsAreTheValuesTheHostLacksColumnGives) {
    struct Expected {
        const char* name;
        int32_t answer;
    };
    const Expected expected[] = {
        {"FX_GetMaxLayers", 4},       {"FX_GetCurrentPartID", -1}, {"FX_GetNextPartID", -1},
        {"FX_GetPlaybackSystem", -1}, {"FX_CountParts", -1},       {"FX_ProcessMidiData", -1},
        {"FX_GetTextEncoding", -2},   {"FX_KillTimer", 0},         {"FX_RebeamRegion", 0},
    };
    EXPECT_EQ(FX_GetMaxLayers(kHostVersionWord), 4);
    for (const Expected& e : expected) {
        const WrapperCase& c = probe::CaseNamed(e.name);
        ASSERT_TRUE(probe::IsWithheld(e.name)) << e.name;
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        EXPECT_EQ(static_cast<int32_t>(Call(c, slots)), e.answer) << e.name;
    }
}

}  // namespace
