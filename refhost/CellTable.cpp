#include "refhost/CellTable.h"

namespace refhost {

CellTable::Records* CellTable::Place(int staff, int measure, int layer) {
    if (staff < 1 || measure < 1 || layer < 0 || layer >= kMaxLayers) return nullptr;
    if (static_cast<size_t>(staff) > staves_.size()) staves_.resize(static_cast<size_t>(staff));
    Layers& layers = staves_[static_cast<size_t>(staff) - 1];
    if (static_cast<size_t>(layer) >= layers.size()) layers.resize(static_cast<size_t>(layer) + 1);
    Measures& measures = layers[static_cast<size_t>(layer)];
    if (static_cast<size_t>(measure) > measures.size())
        measures.resize(static_cast<size_t>(measure));
    return &measures[static_cast<size_t>(measure) - 1];
}

void CellTable::Clear(int staff, int measure, int layer) {
    Records* records = Find(staff, measure, layer);
    if (records != nullptr) Records().swap(*records);
}

}  // namespace refhost
