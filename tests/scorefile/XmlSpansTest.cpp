// Element bounds found in one reading of an element must be the ends ElementEnd finds for each
// element inside it: the export looks children up in them instead of reading each again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scorefile/XmlSpans.h"

namespace {

TEST(ElementBoundsTest, EveryElementInsideEndsWhereElementEndSays) {
    struct Case {
        const char* text;
        size_t elements;  // the element at offset 0 and those inside it
    } cases[] = {
        {"<note><pitch><step>C</step></pitch><duration>4</duration></note>", 4},
        {"<note><chord/><rest /><dot/><type>half</type></note>", 5},
        {"<a x=\"/>\"/><b></b>", 1},
        {"<note id=\"a>b\"><beam number='1/>'>begin</beam><x y=\"</note>\">t</x></note>", 3},
        {"<note><!-- <beam> </note> --><type>x</type><!----></note>", 2},
        {"<a><![CDATA[</a><b>]]><b/><![CDATA[]]></a>", 2},
        {"<a><?pi <b> ?><c>t</c><?x?></a>", 2},
        {"<a><a><a/></a><a></a></a><a/>", 4},
        {"<a\n  x='1'\n><b\n/><c >t</c\n></a >", 3},
        {"<a><b><c/>", 3},       // cut short: open elements end with the text
        {"<a><b x=\"1>", 2},     // cut short inside a start tag
        {"<a><b></b><!-- ", 2},  // cut short inside a comment
        {"<a b=\"c", 1},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        std::vector<scorefile::ElementBounds> bounds{{7, 9}};  // kept: the new ones are appended
        size_t end = scorefile::ElementBoundsFrom(text.data(), text.size(), 0, bounds);
        ASSERT_EQ(bounds.size(), c.elements + 1) << text;
        EXPECT_EQ(bounds[0].begin, 7u);
        EXPECT_EQ(bounds[0].end, 9u);
        EXPECT_EQ(bounds[1].begin, 0u) << text;
        EXPECT_EQ(end, bounds[1].end) << text;
        for (size_t i = 1; i < bounds.size(); ++i) {
            EXPECT_EQ(text[bounds[i].begin], '<') << text << " @" << bounds[i].begin;
            if (i > 1) {
                EXPECT_GT(bounds[i].begin, bounds[i - 1].begin) << text;
            }
            EXPECT_EQ(bounds[i].end,
                      scorefile::ElementEnd(text.data(), text.size(), bounds[i].begin))
                << text << " @" << bounds[i].begin;
        }
    }
}

TEST(ElementBoundsTest, WellFormedElementsMatchTheWholeTextScan) {
    const char* texts[] = {
        "<note><pitch><step>C</step><octave>4</octave></pitch><beam number=\"1\">begin</beam>"
        "<notations><tied type=\"start\"/></notations></note>",
        "<m><!-- <n> --><n a='>'><![CDATA[<n>]]></n><?p <n>?><n/></m>",
    };
    for (const char* t : texts) {
        const std::string text = t;
        std::vector<scorefile::ElementSpan> spans;
        std::string error;
        ASSERT_TRUE(scorefile::ScanElementSpans(text, spans, error)) << error;
        std::vector<scorefile::ElementBounds> bounds;
        scorefile::ElementBoundsFrom(text.data(), text.size(), 0, bounds);
        ASSERT_EQ(bounds.size(), spans.size()) << text;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(bounds[i].begin, spans[i].begin) << text << " " << spans[i].name;
            EXPECT_EQ(bounds[i].end, spans[i].end) << text << " " << spans[i].name;
        }
    }
}

}  // namespace
