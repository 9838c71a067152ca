// Record kinds built directly on __FCBaseData that no framework class derives from yet:
// __FCInci (item number in word 1, inci in word 2) and __FCNoInciDetail (two numbers in words
// 1 and 2, inci 0), which the two-number record collection walks. They own their record bytes
// as __FCBaseData says. Host thread only.
#pragma once

#include "framework/core/__FCBaseData.h"

class __FCInci : public __FCBaseData {
public:
    const char* ClassName() override { return "__FCInci"; }
    // No item to start from: always false, no host call.
    bool LoadFirst() override { return false; }

    virtual bool Load(unsigned short item, short inci);
    // Appends the record as the next inci of `item` (the host writes it into word 2).
    virtual bool SaveNew(unsigned short item);
};

class __FCNoInciDetail : public __FCBaseData {
public:
    const char* ClassName() override { return "__FCNoInciDetail"; }
    // No first number to start from: always false, no host call.
    bool LoadFirst() override { return false; }

    virtual bool Load(unsigned short first, unsigned short second);
    // Creates the record under `first`; the host chooses the second number (word 2).
    virtual bool SaveNew(unsigned short first);
};
