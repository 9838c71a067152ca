#include "framework/text/FCStrings.h"

// The elements are deleted by the collection's own destructor.
FCStrings::~FCStrings() = default;
