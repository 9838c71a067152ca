// A collection of strings: every element is an FCString that the collection owns and deletes
// (see __FCCollection). The text tag operations of FCString return their results in it.
// Host thread only.
#pragma once

#include "framework/collections/__FCCollection.h"
#include "framework/text/FCString.h"

class FCStrings : public __FCCollection {
public:
    FCStrings() = default;
    ~FCStrings() override;
    const char* ClassName() override { return "FCStrings"; }
};
