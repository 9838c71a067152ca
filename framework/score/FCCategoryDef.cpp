/*
 * Bounds-checked access to the settings array by enumeration index.
 */
#include "framework/score/FCCategoryDef.h"

int16_t FCCategoryDef::GetValue(CATEGORY_VALUES which) const {
    // Any integer cast to the enumeration is caught at either end.
    if (which < 0 || which >= CATVALUE_COUNT) return 0;
    return _values[which];
}

void FCCategoryDef::SetValue(CATEGORY_VALUES which, int16_t value) {
    if (which < 0 || which >= CATVALUE_COUNT) return;
    _values[which] = value;
}
