// The entry records of a document's cells, kept by staff, then layer, then measure: finding a
// cell is a few index steps, and a walk over a staff's measures reads neighbouring memory (a
// hash of cell addresses would send every look-up of a large score somewhere else in memory).
// A cell without records is the same as no cell. The document owns its table; copying the
// table copies the records. A pointer to a cell's records stays valid until that cell is
// cleared or the table is destroyed or assigned: placing other cells moves no cell. Host
// thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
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
        const Layers& layers = staves_[static_cast<size_t>(staff) - 1];
        if (static_cast<size_t>(layer) >= layers.size()) return nullptr;
        const Measures& measures = layers[static_cast<size_t>(layer)];
        if (static_cast<size_t>(measure) > measures.size()) return nullptr;
        const Records& records = measures[static_cast<size_t>(measure) - 1];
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
            const Layers& layers = staves_[s];
            size_t measureCount = 0;
            for (const Measures& measures : layers)
                measureCount = std::max(measureCount, measures.size());
            for (size_t m = 0; m < measureCount; ++m) {
                for (size_t l = 0; l < layers.size(); ++l) {
                    if (m >= layers[l].size() || layers[l][m].empty()) continue;
                    visit(static_cast<int>(s) + 1, static_cast<int>(m) + 1, static_cast<int>(l),
                          layers[l][m]);
                }
            }
        }
    }

    // Layers a cell address may name: 0 to kMaxLayers-1.
    static constexpr int kMaxLayers = 100;

private:
    // Deques throughout: they grow at their end without moving what they hold.
    // A layer's cells of one staff, index measure-1, up to the highest measure placed.
    using Measures = std::deque<Records>;
    using Layers = std::deque<Measures>;  // a staff's, index layer, up to the highest placed

    std::deque<Layers> staves_;  // index staff-1, up to the highest staff placed
};

}  // namespace refhost
