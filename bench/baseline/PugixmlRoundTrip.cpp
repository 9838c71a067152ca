// The baseline the command-line tool's whole run is compared with, as a process of its own:
// pugixml parses a MusicXML file and saves it again. Usage: PugixmlRoundTrip IN OUT.
// Exit 0 when both worked, 1 on a usage error, 2 when the file could not be parsed or saved.
#include <cstdio>

#include <pugixml.hpp>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: PugixmlRoundTrip IN OUT\n");
        return 1;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", argv[1], parsed.description());
        return 2;
    }
    if (!document.save_file(argv[2])) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 2;
    }
    return 0;
}
