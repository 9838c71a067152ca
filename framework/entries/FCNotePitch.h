// A detached note: an FCNote that carries its own copy of a 10-byte note record and belongs
// to no entry, and FCNotePitches, the owning collection of such notes. A pitch stays valid
// for as long as it lives, whatever happens to the entry it was copied from.
// Host thread only.
#pragma once

#include "framework/collections/__FCCollection.h"
#include "framework/entries/FCNote.h"

class FCNotePitch : public FCNote {
public:
    // A zero record.
    FCNotePitch();
    // A copy of `record` (all ten bytes); a null record gives a zero one.
    explicit FCNotePitch(const EXNOTE* record);
    FCNotePitch(const FCNotePitch&) = delete;
    FCNotePitch& operator=(const FCNotePitch&) = delete;

    const char* ClassName() override { return "FCNotePitch"; }

private:
    EXNOTE _record;  // the note record this object reads and writes
};

class FCNotePitches : public __FCCollection {
public:
    const char* ClassName() override { return "FCNotePitches"; }
    FCNotePitch* GetItemAt(int index) const {
        return static_cast<FCNotePitch*>(__FCCollection::GetItemAt(index));
    }
};
