#include "framework/core/__FCBaseData.h"

#include <cstring>
#include <new>

void* __FCBaseData::_AllocateBlock(int32_t size) {
    if (size <= 0) return nullptr;
    return new (std::nothrow) uint8_t[static_cast<size_t>(size)];
}

void* __FCBaseData::_AllocateZeroedBlock(int32_t size) {
    if (size <= 0) return nullptr;
    return new (std::nothrow) uint8_t[static_cast<size_t>(size)]();
}

void __FCBaseData::_ReleaseBlock(void* block) {
    delete[] static_cast<uint8_t*>(block);
}

int __FCBaseData::_DynamicDataSizeLoad() {
    int32_t count = 0;
    if (FX_LoadEData(Tag(), &_address, nullptr, &count, EnigmaVersion()) == 0) return 0;
    if (count < 0) return 0;
    // A block that holds no record yet is the one Allocate made for the load in progress.
    const bool loading = _data != nullptr && _dataSize == 0 && _allocatedSize > 0;
    if (loading && count > _allocatedSize) count = _allocatedSize;
    return count;
}

void* __FCBaseData::_AllocateDynamicRecord() {
    if (_data != nullptr) ClearData();
    const int32_t size = DataSizeLoad();
    void* block = _AllocateZeroedBlock(size);
    _allocatedSize = block != nullptr ? size : 0;
    _SetData(block, 0);
    return block;
}

void __FCBaseData::_ReleaseDynamicRecord() {
    _ReleaseBlock(_data);
    _allocatedSize = 0;
    _SetData(nullptr, 0);
}

void __FCBaseData::_AdoptDynamicRecord(void* block, int32_t size) {
    ClearData();
    _allocatedSize = size;
    _SetData(block, size);
}

bool __FCBaseData::LoadDataBlock() {
    if (_data != nullptr && IsDynamicSize()) ClearData();
    if (_data == nullptr) _data = Allocate();
    // Without a buffer the host call would be a size query: nothing can be loaded.
    if (_data == nullptr) {
        _dataSize = 0;
        return false;
    }
    const int32_t room = DataSizeLoad();
    int32_t size = room;
    const uint32_t version = EnigmaVersion();
    const uint32_t tag = Tag();
    if (FX_LoadEData(tag, &_address, _data, &size, version) == 0) {
        _dataSize = 0;
        return false;
    }
    // The size the host reports, but never more than the buffer holds: saves and clones read
    // that many bytes from it.
    _dataSize = size < 0 ? 0 : (size > room ? room : size);
    return true;
}

bool __FCBaseData::Save() {
    if (_dataSize <= 0) return false;
    return FX_SaveEData(Tag(), &_address, _data, DataSizeSave(), EnigmaVersion()) != 0;
}

bool __FCBaseData::LoadNext() {
    if (FX_NextEData(Tag(), &_address, nullptr, 0, EnigmaVersion()) == 0) return false;
    return LoadDataBlock();
}

void __FCBaseData::CloneMemoryFrom(__FCBaseData* other) {
    if (other == nullptr || other->_dataSize <= 0 || other->_data == nullptr) return;
    const int32_t size = other->_dataSize;
    if (!IsDynamicSize()) {
        // A fixed-size record keeps its bytes in the object: copy what fits.
        void* buffer = _data != nullptr ? _data : Allocate();
        if (buffer == nullptr) return;
        const int32_t room = DataSizeLoad();
        const int32_t count = size < room ? size : room;
        if (count <= 0) return;
        std::memmove(buffer, other->_data, static_cast<size_t>(count));
        _SetData(buffer, count);
        return;
    }
    // The new block is filled before the old one goes: the other object may be this one, and
    // a failed allocation leaves the record the object held.
    void* block = _AllocateBlock(size);
    if (block == nullptr) return;
    std::memcpy(block, other->_data, static_cast<size_t>(size));
    if (_data != nullptr) ClearData();
    _SetData(block, size);
}

void __FCBaseData::_CloneFixedRecord(__FCBaseData* other, void* buffer, int32_t size) {
    if (other == nullptr || other->_dataSize <= 0 || other->_data == nullptr) return;
    if (buffer == nullptr || size <= 0) return;
    const int32_t count = other->_dataSize < size ? other->_dataSize : size;
    std::memmove(buffer, other->_data, static_cast<size_t>(count));
    // The clone holds what the other object held, not the whole buffer: a save writes no
    // bytes that were never loaded.
    _SetData(buffer, count);
}

void __FCBaseData::CloneFrom(__FCBaseData* other) {
    if (other == nullptr || other == this) return;
    _address = other->_address;
    _customTag = other->_customTag;
    CloneMemoryFrom(other);
}

__FCBaseData* __FCBaseData::CreateClone() {
    __FCBaseData* clone = CreateObject();
    if (clone != nullptr) clone->CloneFrom(this);
    return clone;
}

void __FCBaseData::ClearData() {
    Deallocate();
    _data = nullptr;
    _dataSize = 0;
}

bool __FCBaseData::DeleteData() {
    return FX_DeleteEData(Tag(), &_address, EnigmaVersion()) != 0;
}
