// A reference-host document made from an imported score: its staves, measures and entries,
// and its attributes written into the host's standing records.
#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

#include "refhost/Document.h"
#include "refhost/ScoreRecords.h"
#include "scorefile/ImportedScore.h"
#include "scorefile/ScoreAttributes.h"

namespace scorefile {

namespace {

// The host's clef for a clef of the score: the table's clef of that sign, line and octave
// change; else one that places middle C on the same step (notes sit alike); else treble.
// `why` says what was changed, empty when nothing was.
int HostClef(const ImportedClef& clef, std::string& why) {
    const std::vector<refhost::DefaultClef>& table = refhost::DefaultClefs();
    char sign = clef.sign == "G" || clef.sign == "F" || clef.sign == "C" ? clef.sign[0] : 0;
    if (clef.sign == "percussion") sign = 'P';
    if (sign != 0) {
        int found = refhost::FindDefaultClef(sign, clef.line, clef.octaveChange);
        if (found >= 0) return found;
    }
    std::string name = clef.sign + (clef.sign == "G" || clef.sign == "F" || clef.sign == "C"
                                        ? " clef on line " + std::to_string(clef.line)
                                        : " clef");
    if (clef.octaveChange != 0)
        name += " (octave change " + std::to_string(clef.octaveChange) + ")";
    if (sign == 0) {
        // Clefs that place no pitches (TAB, none) stand as the percussion clef.
        why = "a " + name + ": held as the percussion clef";
        return std::max(0, refhost::FindDefaultClef('P', 0, 0));
    }
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].sign != 'P' && table[i].offset == clef.offset) {
            why = "a " + name + ", which the host's clef table lacks: held as the " +
                  table[i].name + " clef, which places notes alike";
            return static_cast<int>(i);
        }
    why = "a " + name + ", which the host's clef table lacks: held as the treble clef";
    return 0;
}

void Report(ImportedScore& score, int staff, int measure, const std::string& what) {
    std::string part = staff >= 1 && staff <= static_cast<int>(score.staffParts.size())
                           ? score.staffParts[static_cast<size_t>(staff - 1)]
                           : "";
    score.attributes.problems.push_back(ScoreProblem{part, measure, staff, what});
}

}  // namespace

void BuildScoreRecords(ImportedScore& score, refhost::Document& document) {
    ScoreAttributes& attributes = score.attributes;

    // Keys and time signatures; a time signature sets the measure's duration, so the
    // durations the import chose are put back (the commands see the measures as before).
    for (size_t m = 0; m < attributes.keys.size(); ++m) {
        int measure = static_cast<int>(m + 1);
        document.SetMeasureKey(measure, KeyValue(attributes.keys[m]));
        const ImportedTime& time = attributes.times[m];
        if (time.beats > 0) {
            int32_t duration = document.MeasureDuration(1, measure);
            document.SetMeasureTimeSignature(measure, time.beats, time.beatDuration);
            document.SetMeasureDuration(measure, duration);
        }
    }

    for (const ImportedNumberRegion& region : attributes.numberRegions) {
        refhost::MeasureNumberRegionSpec spec;
        spec.startMeasure = region.startMeasure;
        spec.endMeasure = region.endMeasure;
        spec.startNumber = region.startNumber;
        spec.prefix = region.prefix;
        spec.suffix = region.suffix;
        if (region.startChar != 0) spec.startChar = region.startChar;
        if (document.AddMeasureNumberRegion(spec) == 0)
            Report(score, 0, region.startMeasure,
                   "the host refused the number region of measures " +
                       std::to_string(region.startMeasure) + "-" +
                       std::to_string(region.endMeasure));
    }

    // Host clef of each clef of the score, each reason given once per staff.
    std::vector<int> hostClefs;
    std::vector<std::string> clefWhy;
    for (const ImportedClef& clef : attributes.clefs) {
        std::string why;
        hostClefs.push_back(HostClef(clef, why));
        clefWhy.push_back(why);
    }
    // (staff, measure, position, clef of the score) of every entry, in time order per staff.
    // Each layer's entries are in time order already: layers are ordered by staff and measure,
    // and only a cell of several layers needs its entries sorted.
    std::vector<size_t> layerOrder(score.layers.size());
    for (size_t i = 0; i < layerOrder.size(); ++i) layerOrder[i] = i;
    std::stable_sort(layerOrder.begin(), layerOrder.end(), [&](size_t a, size_t b) {
        const ImportedLayer& x = score.layers[a];
        const ImportedLayer& y = score.layers[b];
        return x.staff != y.staff ? x.staff < y.staff : x.measure < y.measure;
    });
    std::vector<std::tuple<int, int, int32_t, int>> places;
    for (size_t i = 0; i < layerOrder.size();) {
        const ImportedLayer& first = score.layers[layerOrder[i]];
        const size_t cellStart = places.size();
        for (; i < layerOrder.size(); ++i) {
            const ImportedLayer& layer = score.layers[layerOrder[i]];
            if (layer.staff != first.staff || layer.measure != first.measure) break;
            for (const ImportedEntry& entry : layer.entries)
                places.emplace_back(layer.staff, layer.measure, entry.position, entry.clef);
        }
        if (!std::is_sorted(places.begin() + static_cast<std::ptrdiff_t>(cellStart), places.end()))
            std::sort(places.begin() + static_cast<std::ptrdiff_t>(cellStart), places.end());
    }

    for (size_t s = 0; s < attributes.staves.size(); ++s) {
        int staff = static_cast<int>(s + 1);
        const ImportedStaff& info = attributes.staves[s];
        if (!info.name.empty() && !document.SetStaffName(staff, info.name))
            Report(score, staff, 0, "the host refused the staff's name");
        if (info.interval != 0 || info.alteration != 0) {
            bool held = document.SetStaffTransposition(staff, info.interval, info.alteration);
            // The other encoding holds alterations beyond -8..7 with intervals up to 31 steps.
            if (!held && info.interval >= -32 && info.interval <= 31 && info.alteration >= -32 &&
                info.alteration <= 31)
                held = document.SetStaffTranspositionWord(
                    staff, static_cast<uint16_t>(((info.interval & 0x3F) << 6) |
                                                 (info.alteration & 0x3F)));
            if (!held)
                Report(score, staff, 0,
                       "a transposition of " + std::to_string(info.interval) + " steps and " +
                           std::to_string(info.alteration) +
                           " fifths, which the staff record cannot hold");
        }
        int first =
            info.clef >= 0 && info.clef < static_cast<int>(hostClefs.size()) ? info.clef : 0;
        document.SetStaffClef(staff, hostClefs[static_cast<size_t>(first)]);
    }
    std::vector<std::vector<bool>> reported(attributes.staves.size(),
                                            std::vector<bool>(attributes.clefs.size(), false));
    int staff = 0, current = -1;
    for (const auto& place : places) {
        int at = std::get<0>(place), measure = std::get<1>(place);
        int clef = std::get<3>(place);
        if (at < 1 || at > static_cast<int>(attributes.staves.size()) || clef < 0 ||
            clef >= static_cast<int>(hostClefs.size()))
            continue;
        if (at != staff) {
            staff = at;
            current = attributes.staves[static_cast<size_t>(at - 1)].clef;
        }
        if (!clefWhy[static_cast<size_t>(clef)].empty() &&
            !reported[static_cast<size_t>(at - 1)][static_cast<size_t>(clef)]) {
            reported[static_cast<size_t>(at - 1)][static_cast<size_t>(clef)] = true;
            Report(score, at, measure, clefWhy[static_cast<size_t>(clef)]);
        }
        if (clef == current) continue;
        document.AddClefChange(at, measure, std::get<2>(place),
                               hostClefs[static_cast<size_t>(clef)]);
        current = clef;
    }
}

void BuildDocument(ImportedScore& score, refhost::Document& document) {
    for (int staff = 1; staff <= score.staffCount; ++staff) document.AddStaff(staff);
    document.SetMeasureCount(score.measureCount);
    for (int measure = 1; measure <= score.measureCount; ++measure) {
        int32_t common = score.durations[0][static_cast<size_t>(measure - 1)];
        document.SetMeasureDuration(measure, common);
        for (int staff = 2; staff <= score.staffCount; ++staff) {
            int32_t own =
                score.durations[static_cast<size_t>(staff - 1)][static_cast<size_t>(measure - 1)];
            if (own != common) document.SetStaffMeasureDuration(staff, measure, own);
        }
    }
    // A staff with more than the host's usual four voices gets as many layers as it needs.
    if (score.maxVoicesPerStaff > document.MaxLayers())
        document.SetMaxLayers(std::min(score.maxVoicesPerStaff, kMaxLayersPerCell));
    size_t entryCount = 0;
    for (const ImportedLayer& layer : score.layers) entryCount += layer.entries.size();
    document.ReserveEntries(entryCount, score.layers.size());
    for (ImportedLayer& layer : score.layers) {
        std::vector<EXENTRY> records;
        std::vector<EXTGFTUPLET> tuplets;
        records.reserve(layer.entries.size());
        for (const ImportedEntry& entry : layer.entries) {
            EXENTRY record{};
            record.duration = static_cast<int16_t>(entry.duration);
            record.measurePos = entry.position;
            record.flags = entry.rest ? 0 : kEntryNoteFlag;
            // The host marks only the entry on which a tuplet starts, with a tuplet record for
            // each tuplet starting there.
            if (entry.tupletStarts > 0) record.flags |= kEntryTupletFlag;
            for (int t = 0; t < entry.tupletStarts; ++t) {
                EXTGFTUPLET tuplet{};
                tuplet.entryIndex = static_cast<int16_t>(records.size());
                tuplet.number = static_cast<int16_t>(t);
                tuplets.push_back(tuplet);
            }
            record.noteCount = static_cast<int16_t>(entry.notes.size());
            record.clefIndex = entry.clef;
            for (size_t n = 0; n < entry.notes.size(); ++n) record.notes[n] = entry.notes[n];
            records.push_back(record);
        }
        refhost::CellAddress cell{layer.staff, layer.measure, layer.layer};
        const std::vector<EXENTRY>* stored =
            document.SetCellEntries(cell, std::move(records), tuplets) ? document.Entries(cell)
                                                                       : nullptr;
        if (!stored || stored->size() != layer.entries.size()) {
            // Nothing of this layer reaches the command; the export leaves it alone.
            SkippedMusic skipped;
            skipped.partId = layer.partId;
            skipped.measure = layer.measure;
            skipped.staff = layer.staff;
            skipped.voice = layer.voice;
            skipped.reason = "the reference host could not hold the voice's entries";
            score.skipped.push_back(skipped);
            layer.entries.clear();
            continue;
        }
        for (size_t i = 0; i < stored->size(); ++i)
            layer.entries[i].entryNumber = (*stored)[i].entryNumber;
    }
    // Keys, time signatures, measure numbers, staff names and transpositions, clefs.
    BuildScoreRecords(score, document);
}

}  // namespace scorefile
