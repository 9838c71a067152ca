// validate: loads the plug-in module into the reference host and runs it on random documents
// with random faults, checking every invocation (see Validator.h).
//     validate --seed S --count N [--module PATH]
// Exit status: 0 every invocation passed, 1 one failed, 2 usage error or no module.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/validate/Validator.h"

namespace {

const char kUsage[] =
    "usage: validate --seed S --count N [--module PATH]\n"
    "  Runs N invocations of the module's commands on random documents made from seed S.\n"
    "  Module: NoteEnds.so next to this program unless --module names another.\n";

// Accepts only plain decimal text up to `limit`: the length cap fits the 20 digits of the largest
// 64-bit value, and "-1" is refused even though strtoull would wrap it to a huge value.
bool ReadNumber(const std::string& text, unsigned long long limit, unsigned long long* value) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    *value = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0' && text[0] != '-' && *value <= limit;
}

// The module file next to this program.
std::string ModuleNextToProgram(const char* argv0) {
    std::string self = argv0 != nullptr ? argv0 : "";
    char buffer[4096];
    // readlink writes no terminating NUL, so the path is copied by the returned length; if it
    // fails, argv[0] is used instead.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) self.assign(buffer, static_cast<size_t>(length));
    const size_t slash = self.find_last_of('/');
    // With no slash, as in "validate" run from PATH with readlink failing, this gives
    // "./NoteEnds.so".
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/NoteEnds.so";
}

}  // namespace

int main(int argc, char** argv) {
    validate::Options options;
    bool haveSeed = false, haveCount = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Every option takes a value, so this check also keeps argv[++i] inside argv.
        if (i + 1 >= argc || (arg != "--seed" && arg != "--count" && arg != "--module")) {
            std::cerr << "validate: unknown option or missing value: " << arg << "\n" << kUsage;
            return 2;
        }
        const std::string value = argv[++i];
        unsigned long long number = 0;
        if (arg == "--module") {
            options.module = value;
        } else if (!ReadNumber(value, arg == "--seed" ? ~0ull : 100000000ull, &number)) {
            std::cerr << "validate: " << arg << " needs a number, not '" << value << "'\n" << kUsage;
            return 2;
        } else if (arg == "--seed") {
            options.seed = number;
            haveSeed = true;
        } else {
            options.count = static_cast<long>(number);
            haveCount = true;
        }
    }
    // The seed and count defaults in Options are never used here, because both options must be
    // given.
    if (!haveSeed || !haveCount) {
        std::cerr << "validate: --seed and --count are required\n" << kUsage;
        return 2;
    }
    // An empty --module value also falls back to the file next to this program.
    if (options.module.empty()) options.module = ModuleNextToProgram(argv[0]);
    return validate::RunValidation(options, std::cout);
}
