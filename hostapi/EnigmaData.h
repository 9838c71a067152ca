// Record access: the six wrappers of the host's typed-record calls (Enigma records). Besides
// finding and calling their host function once per process like every wrapper, they adapt the
// call: the layout version follows the record size for kinds whose layout changed, two kinds are
// accepted when the host fills but refuses them, and preference records that the host keeps
// scattered over small source records are assembled and split here (PrefsMap.h).
// The caller owns every buffer; the host may rewrite the 8-byte address in place.
// Host thread only; mapped loads and saves must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/EnigmaLayouts.h"
#include "platform/Win32.h"

// The 8-byte address of a record within its tag. Bytes 4-7 hold the inci (16 bits at byte 4)
// or, for some kinds, part of a 32-bit number that starts at byte 0 (entry details).
#pragma pack(push, 1)
struct EnigmaAddress {
    uint16_t word1;  // +0 item number, staff, or the low half of an entry number
    uint16_t word2;  // +2 second number or inci, or the high half of an entry number
    uint16_t inci;   // +4
    uint16_t word4;  // +6
};
#pragma pack(pop)
static_assert(sizeof(EnigmaAddress) == 8, "record address size");

// Record kinds that the adaptation treats specially.
constexpr uint32_t kTagMeasure = 0x534F4D53;          // 'S','O','M','S'
constexpr uint32_t kTagStaff = 0x534F4953;            // 'S','O','I','S'
constexpr uint32_t kTagTextBlock = 0x534F5458;        // 'S','O','T','X'
constexpr uint32_t kTagGfhold = 0x53444746;           // 'S','D','G','F'
constexpr uint32_t kTagShapeExpression = 0x6F74444F;  // 'o','t','D','O'
constexpr uint32_t kTagSOSS = 0x534F5353;             // 'S','O','S','S'
constexpr uint32_t kTagO2SS = 0x4F025353;             // 'O',2,'S','S': versions as 'S','O','S','S'
constexpr uint32_t kTagArticulationDef = 0x4F044958;  // 'O',4,'I','X'
constexpr uint32_t kTagO9fI = 0x4F096649;             // 'O',9,'f','I'
constexpr uint32_t kTagSOSD = 0x534F5344;             // 'S','O','S','D'
constexpr uint32_t kTagSOSDSubstitute = 0x6F745344;   // 'o','t','S','D', 12 bytes

// Bytes cleared and checked when the host fills but refuses a record, and the size reported
// for an 'S','O','S','D' record made from its substitute.
constexpr int32_t kArticulationDefCheckBytes = 48;
constexpr int32_t kO9fICheckBytes = 108;
constexpr int32_t kSOSDSize = 66;

// The three alerts shown to plug-in developers when a size and a layout version do not fit.
extern const char kTextBlockVersionWarning[];
extern const char kGfholdVersionWarning[];
extern const char kShapeExpressionVersionWarning[];

// Chooses the layout version from the record size for the kinds whose layout changed between
// host versions (version changed in place; a size of 0 changes nothing; the tag never changes).
// Shows a developer alert through FX_AlertMessage for the three warned kinds.
void HandleEnigmaVersion(uint32_t& tag, int32_t size, uint32_t& version);

extern "C" {

// Loads the record at the address. bytes null: a size query (the size comes back in *size).
// *size: in, the room at bytes; out, the bytes delivered. Answers non-zero on success.
int32_t FXCALL FX_LoadEData(uint32_t tag, void* address, void* bytes, int32_t* size,
                            uint32_t version);
// Writes size bytes as the record at the address. Answers non-zero on success.
int32_t FXCALL FX_SaveEData(uint32_t tag, void* address, const void* bytes, int32_t size,
                            uint32_t version);
// Creates a record; the host writes the number the caller marked 0xFFFF into the address.
int32_t FXCALL FX_CreateEData(uint32_t tag, void* address, const void* bytes, int32_t size,
                              uint32_t version);
// Deletes the record at the address.
int32_t FXCALL FX_DeleteEData(uint32_t tag, void* address, uint32_t version);
// Move the address to the previous or next record of the tag (bytes null and size 0: the
// address only). Answer 0, with the address unchanged, when there is none.
int32_t FXCALL FX_PreviousEData(uint32_t tag, void* address, void* bytes, int32_t size,
                                uint32_t version);
int32_t FXCALL FX_NextEData(uint32_t tag, void* address, void* bytes, int32_t size,
                            uint32_t version);

}  // extern "C"
