// Small inline scores for the tests of the score file library and of the tool: a partwise
// document around measures given as MusicXML text, helpers to import it, and a folder of its
// own for a test's files.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "scorefile/ImportedScore.h"
#include "scorefile/MusicXmlImport.h"

namespace scoretest {

// A folder of its own under /tmp ("/tmp/noteends-<what>-XXXXXX") for one test, removed with
// everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& what) {
        std::string pattern = "/tmp/noteends-" + what + "-XXXXXX";
        const char* made = mkdtemp(&pattern[0]);
        path_ = made != nullptr ? made : "";
    }
    ~TempFolder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Folder() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // Writes the file `name` (which may name folders below this one, made as needed).
    void Write(const std::string& name, const std::string& bytes) const {
        std::string path = Path(name);
        for (size_t slash = path.find('/', path_.size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0700);
        std::ofstream(path, std::ios::binary) << bytes;
    }

private:
    std::string path_;
};

// One part "P1" whose measures are the given text (each "<measure ...>...</measure>").
inline std::string Score(const std::string& measures, const std::string& secondPart = "") {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<score-partwise version=\"4.0\">\n"
        "  <part-list>\n"
        "    <score-part id=\"P1\"><part-name>One</part-name></score-part>\n";
    if (!secondPart.empty())
        text += "    <score-part id=\"P2\"><part-name>Two</part-name></score-part>\n";
    text += "  </part-list>\n  <part id=\"P1\">\n" + measures + "  </part>\n";
    if (!secondPart.empty()) text += "  <part id=\"P2\">\n" + secondPart + "  </part>\n";
    return text + "</score-partwise>\n";
}

inline std::string Attributes(int divisions, const std::string& more = "") {
    return "      <attributes><divisions>" + std::to_string(divisions) +
           "</divisions><time><beats>4</beats><beat-type>4</beat-type></time>" + more +
           "</attributes>\n";
}

// A note element: pitch like "C4", "F#5", "Bb3" or "r" for a rest.
inline std::string Note(const std::string& pitch, int duration, const std::string& type,
                        const std::string& voice = "1", const std::string& extra = "") {
    std::string text = "      <note>\n";
    if (pitch == "r") {
        text += "        <rest/>\n";
    } else {
        text += "        <pitch>\n          <step>" + pitch.substr(0, 1) + "</step>\n";
        std::string accidental = pitch.substr(1, pitch.size() - 2);
        if (accidental == "#") text += "          <alter>1</alter>\n";
        if (accidental == "b") text += "          <alter>-1</alter>\n";
        text +=
            "          <octave>" + pitch.substr(pitch.size() - 1) + "</octave>\n        </pitch>\n";
    }
    text += "        <duration>" + std::to_string(duration) + "</duration>\n";
    text += "        <voice>" + voice + "</voice>\n";
    text += "        <type>" + type + "</type>\n" + extra + "      </note>\n";
    return text;
}

// The same note naming no note value: its <duration> alone gives its length.
inline std::string WithoutType(std::string note) {
    const size_t type = note.find("        <type>");
    return note.erase(type, note.find('\n', type) + 1 - type);
}

// The same note as the next note of the chord before it.
inline std::string ChordNote(std::string note) {
    return note.insert(note.find("<note>") + 6, "\n        <chord/>");
}

// A <forward> in voice 1, as the elements of Note are laid out.
inline std::string Forward(int duration) {
    return "      <forward>\n        <duration>" + std::to_string(duration) +
           "</duration>\n        <voice>1</voice>\n      </forward>\n";
}

inline std::string Measure(int number, const std::string& body) {
    return "    <measure number=\"" + std::to_string(number) + "\">\n" + body + "    </measure>\n";
}

}  // namespace scoretest
