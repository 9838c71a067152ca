// A category definition as a text expression definition takes it over: the category's ID and
// the six settings that every definition of the category shares. A plain value filled by its
// user; it is not read from the host. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBase.h"

class FCCategoryDef : public __FCBase {
public:
    // The shared settings, in the order a definition takes them over.
    enum CATEGORY_VALUES {
        CATVALUE_24 = 0,  // definition offset 24
        CATVALUE_30,      // definition offset 30
        CATVALUE_32,      // definition offset 32
        CATVALUE_14,      // definition offset 14
        CATVALUE_12,      // definition offset 12
        CATVALUE_16,      // definition offset 16
        CATVALUE_COUNT
    };

    FCCategoryDef() = default;
    explicit FCCategoryDef(int16_t id) : _id(id) {}

    const char* ClassName() override { return "FCCategoryDef"; }

    // Categories are numbered from 1; 0 or less names none.
    int16_t GetID() const { return _id; }
    void SetID(int16_t id) { _id = id; }
    // 0 for a value outside the enumeration; setting one changes nothing.
    int16_t GetValue(CATEGORY_VALUES which) const;
    void SetValue(CATEGORY_VALUES which, int16_t value);

private:
    int16_t _id = 0;
    int16_t _values[CATVALUE_COUNT] = {};
};
