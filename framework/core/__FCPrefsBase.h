// Preference records (__FCPrefsBase) and global records (__FCGlobals), addressed by one
// signed number in word 1. Preference numbers start at 1, global record numbers at 0.
// The objects own their record bytes as __FCBaseData says. Host thread only.
#pragma once

#include "framework/core/__FCBaseData.h"

class __FCPrefsBase : public __FCBaseData {
public:
    // Answers its base's name.
    const char* ClassName() override { return "__FCBaseData"; }
    // Loads preference 1 through the (possibly overridden) Load.
    bool LoadFirst() override { return Load(1); }
    virtual bool Load(short number);
};

class __FCGlobals : public __FCBaseData {
public:
    const char* ClassName() override { return "__FCGlobals"; }
    bool LoadFirst() override { return Load(0); }
    bool Load(short number);
};
