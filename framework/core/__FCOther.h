// Records addressed by item number, with or without an inci: __FCOther is their common base
// (it adds nothing); __FCNoInciOther addresses by item number alone (word 1), __FCInciOther by
// item number (word 1) and inci (word 2). The objects own their record bytes as __FCBaseData
// says. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBaseData.h"

class __FCOther : public __FCBaseData {
public:
    const char* ClassName() override { return "__FCOther"; }
    ~__FCOther() override = default;
};

class __FCNoInciOther : public __FCOther {
public:
    const char* ClassName() override { return "__FCNoInciOther"; }
    // Item numbers of this kind start at 1.
    bool LoadFirst() override;

    virtual bool Load(unsigned short item);
    // Writes the record as item `item` and stays addressed there.
    virtual bool SaveAs(unsigned short item);
    // Creates the record under a number the host chooses (GetItemNo answers it afterwards).
    virtual bool SaveNew();
    virtual unsigned short GetItemNo() { return _address.word1; }
};

class __FCInciOther : public __FCOther {
public:
    // Answers its base's name.
    const char* ClassName() override { return "__FCOther"; }
    // There is no item to start from: always false, no host call.
    bool LoadFirst() override { return false; }

    virtual bool Load(unsigned short item, short inci);
    // Appends the record as the next inci of `item`; the inci the host chose is in word 2.
    virtual bool SaveNew(unsigned short item);

    unsigned short GetItemNo() const { return _address.word1; }
    short GetItemInci() const { return static_cast<short>(_address.word2); }
};
