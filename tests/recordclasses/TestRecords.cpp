/*
 * Defines liveRecords, raised by test record constructors, lowered by destructors.
 */
#include "tests/recordclasses/TestRecords.h"

namespace testrecords {
int liveRecords = 0;
}  // namespace testrecords
