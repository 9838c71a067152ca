// The base of every framework object that stands for one host record: it holds the record's
// bytes and its 8-byte address and loads, saves, deletes, walks and clones the record through
// the host's record calls. Fixed-size records keep their bytes inside the object (Allocate
// answers that buffer); dynamic-size records keep a heap block owned by the object, allocated
// with _AllocateBlock (or the dynamic-record helpers below) and released with _ReleaseBlock by
// the class's Deallocate and destructor.
// The data pointer is valid until the next load, clone or ClearData. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBase.h"
#include "hostapi/EnigmaData.h"

class __FCBaseData : public __FCBase {
public:
    __FCBaseData() = default;
    __FCBaseData(const __FCBaseData&) = delete;
    __FCBaseData& operator=(const __FCBaseData&) = delete;

    const char* ClassName() override { return "__FCBaseData"; }
    // The record kind.
    virtual uint32_t Tag() = 0;
    // The layout version the record bytes follow; the host adapts older layouts.
    virtual uint32_t EnigmaVersion() { return kHostVersionWord; }
    // Bytes to ask the host for.
    virtual int DataSizeLoad() = 0;
    // Bytes to write: the data size.
    virtual int DataSizeSave() { return _dataSize; }
    // Makes room for the record and answers where the bytes go.
    virtual void* Allocate() = 0;
    virtual void Deallocate() {}
    virtual bool IsDynamicSize() { return false; }
    // A new object of the same concrete class, without a loaded record; the caller owns it.
    virtual __FCBaseData* CreateObject() = 0;
    // Copies the other object's record bytes (nothing when it holds none). Fixed-size classes
    // override it to copy into their own buffer.
    virtual void CloneMemoryFrom(__FCBaseData* other);
    ~__FCBaseData() override = default;
    // Writes the record bytes to the record address; false without bytes (no host call).
    virtual bool Save();
    virtual bool LoadFirst() = 0;
    // The host moves the address to the next record of the tag, which is then loaded.
    virtual bool LoadNext();

    // Loads the record at the current address; a failure leaves the data size 0. The data
    // size is what the host delivered, at most DataSizeLoad().
    bool LoadDataBlock();
    // Address, custom tag and record bytes of `other`.
    void CloneFrom(__FCBaseData* other);
    // A copy of this object that the caller owns; null when the class makes no objects.
    __FCBaseData* CreateClone();
    void ClearData();
    // Deletes the record at the address in the document; the object stays as it is.
    bool DeleteData();

    uint32_t GetCustomTag() const { return _customTag; }
    void SetCustomTag(uint32_t tag) { _customTag = tag; }
    void* GetDataPointer() const { return _data; }
    int32_t GetDataSize() const { return _dataSize; }
    // The 8-byte record address, handed to every host record call.
    EnigmaAddress* _GetRecordAddress() { return &_address; }
    const EnigmaAddress& GetRecordAddress() const { return _address; }
    // The inci at bytes 4-5 of the address (cell and entry details, record collections).
    int16_t _GetAddressInci() const { return static_cast<int16_t>(_address.inci); }
    void _SetAddressInci(int16_t inci) { _address.inci = static_cast<uint16_t>(inci); }

protected:
    // Points the record at bytes the object owns (its own buffer or a block) of `size` bytes.
    void _SetData(void* data, int32_t size) {
        _data = data;
        _dataSize = size;
    }
    void _SetDataSize(int32_t size) { _dataSize = size; }
    // For fixed-size classes' CloneMemoryFrom: copies the other object's record bytes (at
    // most `size`) into the object's own `buffer` and makes it the record, with the other
    // object's data size (at most `size`). Nothing happens when the other object holds no
    // record.
    void _CloneFixedRecord(__FCBaseData* other, void* buffer, int32_t size);
    // Heap blocks of dynamic-size records. _AllocateBlock and _AllocateZeroedBlock answer null
    // when size <= 0 or no room can be had.
    static void* _AllocateBlock(int32_t size);
    static void* _AllocateZeroedBlock(int32_t size);
    static void _ReleaseBlock(void* block);

    // The record handling that every dynamic-size class shares: its DataSizeLoad, Allocate and
    // Deallocate answer these, and its destructor releases the held block.
    // The size the host reports for the record at the address; 0 when there is none. Between
    // Allocate and the load it never exceeds the block Allocate made, so that a host answering
    // more the second time cannot make the load write past the block.
    int _DynamicDataSizeLoad();
    // Releases any held record, then makes a zero-filled block of DataSizeLoad() bytes the
    // record, with data size 0 until the load fills it; null when there is no record or no
    // room.
    void* _AllocateDynamicRecord();
    // Releases the held block; the object then holds no record.
    void _ReleaseDynamicRecord();
    // Makes `block` (from _AllocateBlock or _AllocateZeroedBlock, `size` bytes, filled by the
    // caller) the record in place of the held one, which is released.
    void _AdoptDynamicRecord(void* block, int32_t size);

    EnigmaAddress _address{};

private:
    // Dynamic-size classes: bytes of the block Allocate made for the load in progress (or of
    // the adopted block); 0 when none.
    int32_t _allocatedSize = 0;
    uint32_t _customTag = 0;
    void* _data = nullptr;
    int32_t _dataSize = 0;
};
