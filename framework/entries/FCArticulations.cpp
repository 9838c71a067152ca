/*
 * Walks the loaded articulations in order and stops at the first whose definition number matches.
 */
#include "framework/entries/FCArticulations.h"

bool FCArticulations::ContainsID(short id) const {
    for (int i = 0; i < GetCount(); ++i) {
        const FCArticulation* articulation = GetItemAt(i);
        if (articulation != nullptr && articulation->GetID() == id) return true;
    }
    return false;
}
