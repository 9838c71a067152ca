/*
 * Implements copy assignment, destruction and the layer-duration query for a cell. A file-local
 * helper decides which layers a layer setting chooses, and asks the host for its shown layers only
 * under setting 0.
 */
#include "framework/regions/FCCell.h"

#include "hostapi/FXWrappers.h"

namespace {

// Example: setting 2 takes only the layer at index 1, and setting 7 on a host with four layers
// takes none, so the duration is 0.
bool IsLayerTaken(int32_t layerSetting, int layer) {
    if (layerSetting == -1) return true;
    if (layerSetting == 0) return FX_GetShowLayer(layer, kHostVersionWord) != 0;
    return layerSetting == layer + 1;
}

}  // namespace

FCCell& FCCell::operator=(const FCCell& other) {
    if (this != &other) {
        __FCBase::operator=(other);
        // The key signature pointer is not copied: each cell keeps its own object, so destroying
        // one cell never frees the other's.
        _measure = other._measure;
        _staff = other._staff;
    }
    return *this;
}

FCCell::~FCCell() {
    delete _keySignature;
}

int32_t FCCell::CalcEntryDuration(int32_t layerSetting) const {
    int32_t result = 0;
    const int slot = FX_InstToSlot(_staff, 0, kHostVersionWord);
    for (int layer = 0; layer < FX_GetMaxLayers(kHostVersionWord); ++layer) {
        if (!IsLayerTaken(layerSetting, layer)) continue;
        EXTGF2005a* frame = FX_LoadTGF(0, slot, _measure, layer, 1, kHostVersionWord);
        if (frame == nullptr) continue;
        const int32_t duration = FX_GetTGFDuration(frame, kHostVersionWord);
        if (duration > result) result = duration;
        FX_FreeTGF(frame, kHostVersionWord);
    }
    return result;
}
