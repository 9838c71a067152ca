// Fuzz target: the text tag parser. The input is a text (bytes become units as the host's
// C strings do; with a first byte of 1 the rest is read as 16-bit units, so that units of any
// high byte appear); it goes through every tag operation, and the results are checked against
// what holds for any text.
#include <memory>
#include <vector>

#include "framework/text/FCFontInfo.h"
#include "framework/text/FCString.h"
#include "framework/text/FCStrings.h"
#include "fuzz/FuzzTarget.h"
#include "refhost/ReferenceHost.h"

namespace {

void SetText(FCString& text, const uint8_t* data, size_t size) {
    text.Clear();
    if (size > 0 && data[0] == 1) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.Append(static_cast<short>(data[i] | (data[i + 1] << 8)));
    } else {
        for (size_t i = 0; i < size; ++i) text.Append(static_cast<short>(static_cast<signed char>(data[i])));
    }
}

bool StartsWithCaret(FCString* text) {
    return text->GetLength() > 0 && text->GetItemAt(0) == '^';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool installed = false;
    if (!installed) {
        refhost::Host().Install();  // the font names of CreateLastFontInfo come from the host
        installed = true;
    }
    if (size > 4096) return 0;
    FCString text;
    SetText(text, data, size);
    const int length = text.GetLength();

    FCString trimmed;
    trimmed.SetString(&text);
    trimmed.TrimEnigmaTags();
    FUZZ_CHECK(trimmed.GetLength() <= length);

    FCString fontTrimmed;
    fontTrimmed.SetString(&text);
    fontTrimmed.TrimEnigmaFontTags();
    FUZZ_CHECK(fontTrimmed.GetLength() <= length);

    std::unique_ptr<FCStrings> tags(text.CreateEnigmaStrings());
    FUZZ_CHECK(tags != nullptr);
    int tagUnits = 0;
    for (int i = 0; i < tags->GetCount(); ++i) {
        FCString* tag = static_cast<FCString*>(tags->GetItemAt(i));
        FUZZ_CHECK(tag != nullptr && StartsWithCaret(tag));
        tagUnits += tag->GetLength();
        std::unique_ptr<FCStrings> components(tag->CreateEnigmaComponents());
        if (tag->GetLength() >= 2) {
            FUZZ_CHECK(components != nullptr);
            for (int c = 0; c < components->GetCount(); ++c) {
                FCString* component = static_cast<FCString*>(components->GetItemAt(c));
                FUZZ_CHECK(component != nullptr && component->GetLength() > 0);
            }
        } else {
            FUZZ_CHECK(components == nullptr);
        }
    }
    FUZZ_CHECK(tagUnits <= length);

    std::unique_ptr<FCFontInfo> font(text.CreateLastFontInfo());
    FUZZ_CHECK(font != nullptr);
    // The description written as tags reads back as itself (names without separators).
    FCString written;
    font->MakeEnigmaString(&written);
    std::unique_ptr<FCFontInfo> again(written.CreateLastFontInfo());
    FUZZ_CHECK(again != nullptr);
    bool plainName = true;
    for (const char* c = font->GetName(); *c; ++c)
        if (*c == ',' || *c == '(' || *c == ')' || *c == '^') plainName = false;
    if (plainName && font->GetName()[0] != '\0' &&
        !(font->GetName()[0] == 'F' && font->GetName()[1] == 'o' && font->GetName()[2] == 'n' &&
          font->GetName()[3] == 't')) {
        FUZZ_CHECK(again->IsIdenticalTo(font.get()));
    }
    return 0;
}
