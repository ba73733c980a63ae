/*
 * Runs parsePropertyList over a table of inputs and compares each result with an expected
 * PlistValue, or with std::nullopt where the input must be refused. plist() and nested() write the
 * XML text, while dict() and str() write the value it should become. cases() copies the table and
 * fills in the one expected value that a loop has to build, and the suite is instantiated from
 * that copy. A separate test covers a body whose size is exactly the limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/qt/PropertyListReader.h"

namespace lumiwand::qt {
namespace {

// Names an external DTD, so the accepted rows built on it also show that such a reference is no
// ground for refusal.
constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// Inserts root as it is, with no escaping or checking, so that rows can pass broken markup, two
// roots or none at all.
std::string plist(const std::string& root) {
  return std::string(kHeader) + "<plist version=\"1.0\">" + root + "</plist>";
}

PlistValue dict(PlistDict entries) { return PlistValue{std::move(entries)}; }
PlistValue str(const char* text) { return PlistValue{std::string(text)}; }

// Wraps one string in depth dictionaries, each under the key k: nested(2) gives dict, k, dict, k,
// string, then two closing tags. The loop in cases() must build the same shape.
std::string nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<dict><key>k</key>";
    close = "</dict>" + close;
  }
  return plist(open + "<string>leaf</string>" + close);
}

// An empty expected means the parser must refuse the input. The name also becomes part of the
// test's name, so it must be unique in the table and hold only letters, digits and underscores.
struct ReadCase {
  const char* name;
  std::string input;
  std::optional<PlistValue> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PropertyListReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PropertyListReaderTest, MapsTheDocumentOrRefusesIt) {
  EXPECT_EQ(parsePropertyList(GetParam().input), GetParam().expected);
}

// Several rows depend on lengths. The header is 142 characters, so TruncatedXml, cut at 150, ends
// inside the plist start tag. VeryDeepNesting is cut to kMaxPropertyListBytes so that its size
// cannot be what refuses it, while the string in OverTheCap fills the limit before any markup is
// added. In EntityExpansionBomb each level repeats the one below 16 times, so d stands for 16 * 16
// * 16 = 4096 copies of a. In EveryScalarType the string keeps its outer spaces, but the integer
// and the data are read without theirs.
const ReadCase kCases[] = {
    // --- lists we accept ---
    {"VersionList",
     plist("<dict><key>version</key><string>1.1</string>"
           "<key>url</key><string>https://lumiwand.example/get</string></dict>"),
     dict({{"version", str("1.1")}, {"url", str("https://lumiwand.example/get")}})},
    {"WithoutDoctypeOrDeclaration", "<plist><dict><key>a</key><string>b</string></dict></plist>",
     dict({{"a", str("b")}})},
    {"EmptyDict", plist("<dict/>"), dict({})},
    {"EveryScalarType",
     plist("<dict><key>s</key><string> padded &amp; &lt;escaped&gt; </string>"
           "<key>i</key><integer> -42 </integer><key>r</key><real>2.5</real>"
           "<key>t</key><true/><key>f</key><false/>"
           "<key>d</key><date>2026-12-15T13:00:00Z</date>"
           "<key>b</key><data>\n  AAH/\n  </data><key>e</key><string/></dict>"),
     dict({{"s", str(" padded & <escaped> ")},
           {"i", PlistValue{std::int64_t{-42}}},
           {"r", PlistValue{2.5}},
           {"t", PlistValue{true}},
           {"f", PlistValue{false}},
           {"d", PlistValue{PlistDate{"2026-12-15T13:00:00Z"}}},
           {"b", PlistValue{PlistData{0x00, 0x01, 0xFF}}},
           {"e", str("")}})},
    {"NestedDictsAndArrays",
     plist("<dict><key>outer</key><dict><key>list</key><array><integer>1</integer>"
           "<dict><key>x</key><string>y</string></dict><array/></array></dict></dict>"),
     dict({{"outer", dict({{"list", PlistValue{PlistArray{PlistValue{std::int64_t{1}},
                                                          dict({{"x", str("y")}}),
                                                          PlistValue{PlistArray{}}}}}})}})},
    {"CommentsAndUnknownKeysKept",
     plist("<!-- c --><dict><key>version</key><!-- c --><string>2</string>"
           "<key>unrelated</key><integer>7</integer></dict>"),
     dict({{"version", str("2")}, {"unrelated", PlistValue{std::int64_t{7}}}})},
    {"InternalEntityExpanded",
     "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY v \"1.2\">]>"
     "<plist><dict><key>version</key><string>&v;</string></dict></plist>",
     dict({{"version", str("1.2")}})},
    {"DepthAtTheCap", nested(kMaxPropertyListDepth), std::nullopt},  // replaced below
    // --- lists we refuse ---
    {"Empty", "", std::nullopt},
    {"BinaryList", std::string("bplist00\xD1\x01\x02QaQb\x08\x0B\x0D", 19), std::nullopt},
    {"NotXml", "version=1.1", std::nullopt},
    {"TruncatedXml", plist("<dict><key>version</key><string>1.1</string>").substr(0, 150),
     std::nullopt},
    {"UnclosedDict", std::string(kHeader) + "<plist><dict><key>a</key><string>b</string>",
     std::nullopt},
    {"RootIsArray", plist("<array><string>1.1</string></array>"), std::nullopt},
    {"RootIsString", plist("<string>1.1</string>"), std::nullopt},
    {"NoRoot", plist(""), std::nullopt},
    {"TwoRoots", plist("<dict/><dict/>"), std::nullopt},
    {"RootNotPlist", "<html><dict/></html>", std::nullopt},
    {"KeyWithoutValue", plist("<dict><key>a</key></dict>"), std::nullopt},
    {"ValueWithoutKey", plist("<dict><string>a</string></dict>"), std::nullopt},
    {"TextInsideDict", plist("<dict>stray<key>a</key><string>b</string></dict>"), std::nullopt},
    {"UnknownElement", plist("<dict><key>a</key><blob>b</blob></dict>"), std::nullopt},
    {"ElementInsideString", plist("<dict><key>a</key><string><b/></string></dict>"), std::nullopt},
    {"IntegerNotANumber", plist("<dict><key>a</key><integer>12abc</integer></dict>"), std::nullopt},
    {"IntegerOverflow", plist("<dict><key>a</key><integer>99999999999999999999</integer></dict>"),
     std::nullopt},
    {"RealNotANumber", plist("<dict><key>a</key><real>fast</real></dict>"), std::nullopt},
    {"TrueWithContent", plist("<dict><key>a</key><true>yes</true></dict>"), std::nullopt},
    {"BadDate", plist("<dict><key>a</key><date>yesterday</date></dict>"), std::nullopt},
    {"BadBase64", plist("<dict><key>a</key><data>@@@</data></dict>"), std::nullopt},
    {"UndeclaredEntity", plist("<dict><key>a</key><string>&nope;</string></dict>"), std::nullopt},
    {"ExternalEntity",
     "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
     "<plist><dict><key>a</key><string>&x;</string></dict></plist>",
     std::nullopt},
    {"ExternalEntityDeclaredButUnused",
     "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"http://127.0.0.1/\">]>"
     "<plist><dict/></plist>",
     std::nullopt},
    {"EntityExpansionBomb",
     "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
     "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
     "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
     "<plist><dict><key>a</key><string>&d;</string></dict></plist>",
     std::nullopt},
    {"NestingPastTheCap", nested(kMaxPropertyListDepth + 1), std::nullopt},
    {"VeryDeepNesting", nested(10'000).substr(0, kMaxPropertyListBytes), std::nullopt},
    {"OverTheCap",
     plist("<dict><key>a</key><string>" + std::string(kMaxPropertyListBytes, 'x') +
           "</string></dict>"),
     std::nullopt},
};

// Returns a copy because kCases is const and DepthAtTheCap holds only a placeholder there. The row
// is found by its name: if the two spellings differ, it keeps std::nullopt and the test demands a
// refusal at the permitted depth.
std::vector<ReadCase> cases() {
  std::vector<ReadCase> all(std::begin(kCases), std::end(kCases));
  // The deepest accepted list: kMaxPropertyListDepth dictionaries around one string.
  PlistValue deepest = str("leaf");
  // Builds from the inside out: after one pass the value is {k: leaf}, after two {k: {k: leaf}}.
  for (int i = 0; i < kMaxPropertyListDepth; ++i) deepest = dict({{"k", deepest}});
  for (auto& c : all) {
    if (std::string(c.name) == "DepthAtTheCap") c.expected = deepest;
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyListReaderTest, ::testing::ValuesIn(cases()),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Together with the OverTheCap row this fixes the limit as inclusive.
TEST(PropertyListReaderLimits, ABodyExactlyAtTheCapIsStillRead) {
  const std::string tail = "</string></dict></plist>";
  const std::string open = std::string(kHeader) + "<plist><dict><key>a</key><string>";
  // The padding takes what the markup leaves, so the three parts add up to kMaxPropertyListBytes.
  // The subtraction is unsigned and needs a limit larger than the markup.
  const std::string padding(kMaxPropertyListBytes - open.size() - tail.size(), 'x');
  const auto value = parsePropertyList(open + padding + tail);
  ASSERT_TRUE(value.has_value());
  ASSERT_NE(value->find("a"), nullptr);
  EXPECT_EQ(value->find("a")->asString()->size(), padding.size());
}

}  // namespace
}  // namespace lumiwand::qt
