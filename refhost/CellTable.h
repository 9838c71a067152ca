// The entry records of a document's cells, kept by staff, then layer, then measure: finding a
// cell is a few index steps, and a walk over a staff's measures reads neighbouring memory (a
// hash of cell addresses would send every look-up of a large score somewhere else in memory).
// A cell without records is the same as no cell. The document owns its table; copying the
// table copies the records. A pointer to a cell's records stays valid until that cell is
// cleared or the table is destroyed or assigned: placing other cells moves no cell. Host
// thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "hostapi/EnigmaLayouts.h"

namespace refhost {

class CellTable {
public:
    using Records = std::vector<EXENTRY>;

    // The cell's records; null when it holds none or the address is outside the table.
    const Records* Find(int staff, int measure, int layer) const {
        if (staff < 1 || measure < 1 || layer < 0) return nullptr;
        if (static_cast<size_t>(staff) > staves_.size()) return nullptr;
        const std::vector<Layer>& layers = staves_[static_cast<size_t>(staff) - 1];
        if (static_cast<size_t>(layer) >= layers.size()) return nullptr;
        const size_t at = static_cast<size_t>(measure) - 1;
        const std::vector<std::unique_ptr<Chunk>>& chunks =
            layers[static_cast<size_t>(layer)].chunks;
        if (at / kChunkMeasures >= chunks.size()) return nullptr;
        const Chunk* chunk = chunks[at / kChunkMeasures].get();
        if (chunk == nullptr) return nullptr;
        const Records& records = (*chunk)[at % kChunkMeasures];
        return records.empty() ? nullptr : &records;
    }
    Records* Find(int staff, int measure, int layer) {
        return const_cast<Records*>(std::as_const(*this).Find(staff, measure, layer));
    }
    // The cell's records, for the caller to fill: empty when the cell held none. Null for a
    // staff or measure below 1, or a layer outside 0 to kMaxLayers-1.
    Records* Place(int staff, int measure, int layer);
    // Makes the cell hold no records and gives their memory back.
    void Clear(int staff, int measure, int layer);

    // Calls visit(staff, measure, layer, records) for every cell that holds records, by
    // staff, then measure, then layer. The visitor must not change the table.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (size_t s = 0; s < staves_.size(); ++s) {
            const std::vector<Layer>& layers = staves_[s];
            size_t chunkCount = 0;
            for (const Layer& layer : layers)
                chunkCount = std::max(chunkCount, layer.chunks.size());
            for (size_t c = 0; c < chunkCount; ++c) {
                for (size_t m = 0; m < kChunkMeasures; ++m) {
                    for (size_t l = 0; l < layers.size(); ++l) {
                        if (c >= layers[l].chunks.size() || !layers[l].chunks[c]) continue;
                        const Records& records = (*layers[l].chunks[c])[m];
                        if (records.empty()) continue;
                        visit(static_cast<int>(s) + 1, static_cast<int>(c * kChunkMeasures + m) + 1,
                              static_cast<int>(l), records);
                    }
                }
            }
        }
    }

    // Layers a cell address may name: 0 to kMaxLayers-1.
    static constexpr int kMaxLayers = 100;

private:
    // A layer's cells of one staff are kept in chunks of consecutive measures, each chunk
    // allocated on its own: the lists above them may grow and move without moving a cell.
    static constexpr size_t kChunkMeasures = 64;
    using Chunk = std::array<Records, kChunkMeasures>;
    struct Layer {
        Layer() = default;
        Layer(Layer&&) noexcept = default;
        Layer& operator=(Layer&&) noexcept = default;
        Layer(const Layer& other);
        Layer& operator=(const Layer& other);
        std::vector<std::unique_ptr<Chunk>>
            chunks;  // index (measure-1) / kChunkMeasures; null: none
    };

    std::vector<std::vector<Layer>> staves_;  // index staff-1, then layer
};

}  // namespace refhost
