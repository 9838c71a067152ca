// Host functions of the parts and documents tests that can misbehave on demand: a next-part
// and next-document answer that repeats an ID, and a part name call that answers null. They
// stand in for the reference host's own functions (installed before any call of the program)
// and otherwise answer as it does.
#pragma once

namespace documentstest {

struct ScopeHostModes {
    bool repeatNextPart = false;      // the next part after any part is part 1
    bool repeatNextDocument = false;  // the next document after any document is document 1
    bool nullPartName = false;
};

ScopeHostModes& Modes();

}  // namespace documentstest
