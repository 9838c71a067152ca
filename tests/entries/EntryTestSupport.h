// A loaded entry cell over a reference-host cell built from the compact notation, for the
// entry, note and entry cell tests. The cell owns its frames; entries are valid while it lives.
#pragma once

#include <memory>
#include <string>

#include "framework/entries/FCNoteEntryCell.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace entrytest {

class EntryFixture : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(2, 3);
    }

    // Builds layer 0 of staff 1, measure 1 from `text` and loads every layer of that cell.
    FCNoteEntryCell& Load(const std::string& text, int layer = 0) {
        testsupport::BuildCell(doc(), 1, 1, layer, text);
        cell_ = std::make_unique<FCNoteEntryCell>(1, 1);
        cell_->SetLayerSetting(-1);
        EXPECT_TRUE(cell_->Load());
        return *cell_;
    }
    FCNoteEntry* Entry(int index) { return cell_->GetItemAt(index); }
    // The records of layer `layer` of the loaded cell, as they stand in the frame.
    std::string Frame(int layer = 0) { return testsupport::RenderFrame(cell_->GetFrame(layer)); }

    void TearDown() override {
        cell_.reset();
        HostFixture::TearDown();
    }

    std::unique_ptr<FCNoteEntryCell> cell_;
};

}  // namespace entrytest
