// Files that try to hurt the tool: archives that claim or expand to too much, wrapped and
// damaged archive fields, truncated files, document type declarations whose comments hold
// quotes and brackets. Each is refused with a message and exit code 2, or read as the valid
// score it is; none crashes, and nothing is written for a refused one.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/ScoreTestSupport.h"
#include "scorefile/ScoreFile.h"
#include "scorefile/Zip.h"
#include "tools/noteends/Tool.h"

namespace {

using namespace scoretest;

const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";

const char kContainer[] =
    "<container><rootfiles><rootfile full-path=\"score.xml\"/></rootfiles></container>";

std::string SmallScore() {
    return Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                                Note("r", 13, "half")));
}

std::string Archive(const std::string& score) {
    std::string archive, error;
    EXPECT_TRUE(scorefile::CreateZip({{"META-INF/container.xml", kContainer}, {"score.xml", score}},
                                     archive, error))
        << error;
    return archive;
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offset of the central directory header of the member `name`.
size_t CentralHeader(const std::string& archive, const std::string& name) {
    for (size_t at = archive.find("PK\x01\x02"); at != std::string::npos;
         at = archive.find("PK\x01\x02", at + 4))
        if (archive.compare(at + 46, name.size(), name) == 0) return at;
    ADD_FAILURE() << "no central header for " << name;
    return 0;
}

// Offset of the local header of the member `name`.
size_t LocalHeader(const std::string& archive, const std::string& name) {
    for (size_t at = archive.find("PK\x03\x04"); at != std::string::npos;
         at = archive.find("PK\x03\x04", at + 4))
        if (archive.compare(at + 30, name.size(), name) == 0) return at;
    ADD_FAILURE() << "no local header for " << name;
    return 0;
}

// The score's sizes in both headers set to `size`, as a forged archive would claim.
std::string ClaimingSize(std::string archive, uint32_t size) {
    Put32(archive, CentralHeader(archive, "score.xml") + 24, size);
    Put32(archive, LocalHeader(archive, "score.xml") + 22, size);
    return archive;
}

class HostileFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }
    void Write(const std::string& name, const std::string& bytes) const {
        folder_.Write(name, bytes);
    }
    scoretest::TempFolder folder_{"hostile"};
};

TEST_F(HostileFileTest, HostileFilesAreRefusedWithTheirReasonAndValidOnesRead) {
    std::string score = SmallScore();
    std::string good = Archive(score);

    // A real bomb: a megabyte of blanks after the score, which deflates to a few kilobytes;
    // the case reads it with a cap of 256 KiB.
    std::string bomb = Archive(score + std::string(1024 * 1024, ' '));
    // The same bomb claiming to be small: its data, not its claim, must hit the cap.
    std::string lyingBomb = ClaimingSize(bomb, 100);

    std::string wrapped = good;  // the score's local header offset wraps past the end
    Put32(wrapped, CentralHeader(wrapped, "score.xml") + 42, 0xFFFFFFF0u);
    std::string directoryPastEnd = good;  // the central directory starts past the end
    size_t end = directoryPastEnd.rfind("PK\x05\x06");
    Put32(directoryPastEnd, end + 16, 0xFFFFFF00u);
    std::string corrupt = good;  // the deflated score's bytes damaged: the checksum fails
    size_t data = LocalHeader(corrupt, "score.xml") + 30 + 9;
    for (size_t i = data + 20; i < data + 60; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);

    std::string doctypeWithComment =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise [\n"
        "  <!-- the composer's [first] draft > second -->\n  <!ENTITY x \"'[\">\n]>\n" +
        score.substr(score.find("<score-partwise"));
    std::string publicDoctype =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML "
        "4.0 Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\" [ <!-- don't ] --> ]>\n" +
        score.substr(score.find("<score-partwise"));

    struct Case {
        const char* name;
        std::string bytes;
        uint64_t cap;       // what ReadScoreFile may hold
        bool readable;      // ReadScoreFile succeeds
        const char* words;  // in its message when it does not
        bool runs;          // the tool, with its own cap, processes it
    } cases[] = {
        {"claimed-bomb.mxl", ClaimingSize(good, 0x40000000u), scorefile::kMaxScoreBytes, false,
         "claims 1073741824 bytes", false},
        {"bomb.mxl", bomb, 256 * 1024, false, "claims", true},
        {"lying-bomb.mxl", lyingBomb, 256 * 1024, false, "score.xml", false},
        {"wrapped.mxl", wrapped, scorefile::kMaxScoreBytes, false, "wrapped.mxl", false},
        {"directory-past-end.mxl", directoryPastEnd, scorefile::kMaxScoreBytes, false,
         "not a readable zip archive", false},
        {"corrupt.mxl", corrupt, scorefile::kMaxScoreBytes, false, "score.xml", false},
        {"truncated.mxl", good.substr(0, good.size() / 2), scorefile::kMaxScoreBytes, false,
         "not a readable zip archive", false},
        {"header-only.mxl", good.substr(0, 4), scorefile::kMaxScoreBytes, false,
         "not a readable zip archive", false},
        {"too-large.xml", score, 100, false, "more than the", true},
        {"doctype-comment.xml", doctypeWithComment, scorefile::kMaxScoreBytes, true, "", true},
        {"public-doctype.xml", publicDoctype, scorefile::kMaxScoreBytes, true, "", true},
        {"good.mxl", good, scorefile::kMaxScoreBytes, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        scorefile::ScoreFile file;
        std::string error;
        EXPECT_EQ(scorefile::ReadScoreFile(Path(c.name), file, error, c.cap), c.readable) << error;
        if (!c.readable) {
            EXPECT_NE(error.find(c.words), std::string::npos) << error;
            EXPECT_NE(error.find(c.name), std::string::npos) << "the message names the file";
            EXPECT_LE(file.xml.capacity(), c.cap) << "no more than the cap was ever held";
        }

        // Through the tool (with its own cap): exit 2 and nothing written, or a valid run.
        std::ostringstream out, err;
        int code = noteends::RunTool({"run", "--command", "8ths", "--module", kModule, Path(c.name),
                                      "-o", Path("out.musicxml")},
                                     nullptr, out, err);
        if (c.runs) {
            EXPECT_EQ(code, 0) << err.str();
            EXPECT_NE(out.str().find("notes and chords lengthened: 1"), std::string::npos)
                << out.str();
        } else {
            EXPECT_EQ(code, noteends::kExitInput) << err.str();
            EXPECT_NE(err.str().find(c.name), std::string::npos) << err.str();
            EXPECT_NE(access(Path("out.musicxml").c_str(), F_OK), 0);
        }
        std::remove(Path("out.musicxml").c_str());
    }
}

}  // namespace
