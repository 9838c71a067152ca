// The floor under the WebAssembly noteends: pugixml alone, built for WebAssembly like the
// tool's, reads a score and writes it back, in the same Node. noteends does this and more
// (the document built, the command run, the changes written in place), so its time over
// this one is what the rest costs.
//   node xml_round_trip.js SCORE OUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <pugixml.hpp>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xml_round_trip SCORE OUT\n";
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 2;
    }
    // The parse options of the tool's reader.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_embed_pcdata,
                        pugi::encoding_utf8);
    if (!parsed) {
        std::cerr << argv[1] << ": " << parsed.description() << "\n";
        return 2;
    }
    if (!doc.save_file(argv[2], "  ")) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 2;
    }
    return 0;
}
