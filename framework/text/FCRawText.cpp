/*
 * Loads, saves and creates raw text records, setting the text number in address word 1 before each
 * host call. The bytes live in a dynamically sized block, and SetText and CreateString convert
 * between that block and an FCString.
 */
#include "framework/text/FCRawText.h"

#include <cstring>
#include <string>

#include "framework/text/FCString.h"
#include "hostapi/FXWrappers.h"

namespace {
constexpr uint16_t kHostChooses = 0xFFFF;
}  // namespace

FCRawText::~FCRawText() {
    // The held block is released together with the object.
    _ReleaseBlock(GetDataPointer());
}

uint32_t FCRawText::Tag() {
    // A custom tag of 0 counts as unset.
    return GetCustomTag() != 0 ? GetCustomTag() : kDefaultTag;
}

void FCRawText::_SetAddressNumber(short number) {
    _address.word1 = static_cast<uint16_t>(number);
}

bool FCRawText::Load(short number) {
    _SetAddressNumber(number);
    return LoadDataBlock();
}

bool FCRawText::LoadFirst() {
    // Starting from number 0 makes LoadNext return the first text after it.
    _SetAddressNumber(0);
    return LoadNext();
}

bool FCRawText::SaveAs(short number) {
    _SetAddressNumber(number);
    return Save();
}

bool FCRawText::SaveNew() {
    if (GetDataSize() <= 0 || GetDataPointer() == nullptr) return false;
    // Any earlier number in word 1 is replaced by kHostChooses before the host creates the record.
    _address.word1 = kHostChooses;
    return FX_CreateEData(Tag(), _GetRecordAddress(), GetDataPointer(), DataSizeSave(),
                          EnigmaVersion()) != 0;
}

void FCRawText::SetText(FCString* text) {
    if (text == nullptr) return;
    const char* bytes = text->GetCString();
    // The +1 counts the terminating 0, which is copied as well; for example, "abc" needs a 4-byte
    // block.
    const int32_t size = static_cast<int32_t>(std::strlen(bytes)) + 1;
    // The new block is filled before the old one goes: a failed allocation keeps the text.
    void* block = _AllocateBlock(size);
    if (block == nullptr) return;
    std::memcpy(block, bytes, static_cast<size_t>(size));
    _AdoptDynamicRecord(block, size);
}

FCString* FCRawText::CreateString() {
    auto* text = new FCString();
    const char* bytes = static_cast<const char*>(GetDataPointer());
    const int32_t size = DataSizeSave();
    if (bytes == nullptr || size <= 0) return text;
    // A record without a 0 inside its data size ends at the data size.
    text->SetCString(std::string(bytes, strnlen(bytes, static_cast<size_t>(size))).c_str());
    return text;
}
