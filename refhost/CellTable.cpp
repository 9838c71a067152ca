/*
 * Implements the table's deep copy and its two writing steps. Place grows the staff, layer and
 * chunk lists on demand and allocates a chunk only when one of its measures is first placed. Clear
 * reaches the cell through Find, so an address with no records is left untouched.
 */
#include "refhost/CellTable.h"

namespace refhost {

CellTable::Layer::Layer(const Layer& other) {
    chunks.reserve(other.chunks.size());
    for (const std::unique_ptr<Chunk>& chunk : other.chunks)
        chunks.push_back(chunk ? std::make_unique<Chunk>(*chunk) : nullptr);
}

CellTable::Layer& CellTable::Layer::operator=(const Layer& other) {
    // Builds the full copy first, then move-assigns it, so the old chunks are released only after
    // every new one exists.
    if (this != &other) *this = Layer(other);
    return *this;
}

CellTable::Records* CellTable::Place(int staff, int measure, int layer) {
    if (staff < 1 || measure < 1 || layer < 0 || layer >= kMaxLayers) return nullptr;
    if (static_cast<size_t>(staff) > staves_.size()) staves_.resize(static_cast<size_t>(staff));
    std::vector<Layer>& layers = staves_[static_cast<size_t>(staff) - 1];
    if (static_cast<size_t>(layer) >= layers.size()) layers.resize(static_cast<size_t>(layer) + 1);
    std::vector<std::unique_ptr<Chunk>>& chunks = layers[static_cast<size_t>(layer)].chunks;
    const size_t at = static_cast<size_t>(measure) - 1;
    // Example: measure 130 is index 129, which falls in chunk 2 (129/64) at slot 1.
    if (at / kChunkMeasures >= chunks.size()) chunks.resize(at / kChunkMeasures + 1);
    std::unique_ptr<Chunk>& chunk = chunks[at / kChunkMeasures];
    if (!chunk) chunk = std::make_unique<Chunk>();
    return &(*chunk)[at % kChunkMeasures];
}

void CellTable::Clear(int staff, int measure, int layer) {
    Records* records = Find(staff, measure, layer);
    if (records != nullptr) Records().swap(*records);
}

}  // namespace refhost
