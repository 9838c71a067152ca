// Fuzz target: the MusicXML import and export. The input is a score file as it lies on disk:
// plain MusicXML, UTF-16 text (with or without a byte order mark) or a compressed .mxl
// archive, told apart by their content as the tool tells them apart. Each input is read,
// imported, given to the note-end command (both grids, in turn) in the reference host,
// exported back into its own text, and written in its own form; what is written must read and
// import again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "plugin/EntryPoints.h"
#include "refhost/ReferenceHost.h"
#include "scorefile/MusicXmlExport.h"
#include "scorefile/MusicXmlImport.h"
#include "scorefile/ScoreFile.h"
#include "tools/noteends/Tool.h"

namespace {

// The input goes through a file, as the tool reads scores: a fixed name per process.
std::string InputPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-musicxml-" +
               std::to_string(static_cast<long>(getpid())) + ".input";
    }();
    return path;
}

bool ReadInput(const uint8_t* data, size_t size, scorefile::ScoreFile& file) {
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return false;
    }
    std::string error;
    const bool read = scorefile::ReadScoreFile(InputPath(), file, error);
    std::remove(InputPath().c_str());
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    refhost::ReferenceHost& host = refhost::Host();
    if (!host.IsInstalled()) host.Install("FINALE.EXE");
    if (size > 200000) return 0;

    scorefile::ScoreFile file;
    if (!ReadInput(data, size, file)) return 0;
    scorefile::ImportedScore score;
    std::string error;
    if (scorefile::ImportMusicXml(file.xml, score, error) != scorefile::ImportResult::Ok) return 0;
    // Scores too large for a quick run are imported, not walked.
    if (static_cast<long>(score.staffCount) * score.measureCount > 4000) return 0;

    for (int command = 0; command < 2; ++command) {
        refhost::Document& document = host.Reset();
        scorefile::BuildDocument(score, document);
        EREGION region = document.WholeDocument();
        FUZZ_CHECK(FinaleExtensionInvoke(0, command, &region, 0) == 1);
        FUZZ_CHECK(host.FramesOutstanding() == 0);
        FUZZ_CHECK(document.DuplicateEntryNumbers().empty());

        std::string changed;
        scorefile::ChangeSummary summary;
        scorefile::ExportChanges(score, host.Current(), file.xml, changed, summary);
        if (!summary.Changed()) continue;
        // What is written reads again, in the file's own form and as plain text.
        for (int archive = 0; archive < 2; ++archive) {
            std::string bytes;
            const std::string name = archive == 1 ? "score.mxl" : "score.musicxml";
            if (!scorefile::EncodeScoreFile(file, &changed, archive == 1, name, bytes, error))
                continue;
            scorefile::ScoreFile again;
            FUZZ_CHECK(
                ReadInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), again));
            scorefile::ImportedScore reimported;
            FUZZ_CHECK(scorefile::ImportMusicXml(again.xml, reimported, error) !=
                       scorefile::ImportResult::NotXml);
        }
    }
    return 0;
}
