/*
 * Tests the read-only walk over an XML document and the ways to load one: from a file, from an
 * encoded file and from text in memory. Nodes are small handles, and a none node marks the end of
 * every walk as well as a search without a result. Passed to GetFirstChild, a none node stands for
 * the document and gives its root element, which is where the tests start. A load that fails also
 * drops what was loaded before.
 */
#include "configuration/xml_document.h"

#include "platform/encode_proxy.h"
#include "support/test_support.h"
#include "support/unreadable_file.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Lists the names of the direct children in document order; text and comments appear under "#text"
// and "#comment".
std::vector<std::string> ChildNames(const CXmlDocument& xml, CXmlNode parent) {
    std::vector<std::string> names;
    for (CXmlNode node = xml.GetFirstChild(parent); !node.IsNone();
         node = xml.GetNextSibling(node)) {
        names.push_back(xml.GetNodeName(node));
    }
    return names;
}

class XmlDocumentTest : public ::testing::Test {
protected:
    // Every call writes the same doc.xml, so a document has to be loaded before the next call
    // replaces the content.
    std::string WriteXml(const std::string& xml) const {
        const std::string path = m_dir.File("doc.xml");
        testsupport::WriteTextFile(path, xml);
        return path;
    }
    testsupport::TempDir m_dir;
};

TEST_F(XmlDocumentTest, WalksEveryKindOfNodeInDocumentOrder) {
    CXmlDocument xml(WriteXml("<?xml version=\"1.0\"?>\n<config>\n  <item a=\"1\"/>"
                              "<!-- note --><b>text</b></config>"));
    ASSERT_TRUE(xml.IsLoaded());
    // The XML declaration and the line break after it are passed over: the first node handed out
    // is the root element.
    const CXmlNode root = xml.GetFirstChild(CXmlNode());
    EXPECT_EQ(xml.GetNodeName(root), "config");
    // The whitespace before <item> is a text node of its own, as a DOM keeps it.
    EXPECT_EQ(ChildNames(xml, root), (std::vector<std::string>{"#text", "item", "#comment", "b"}));
    // Sibling steps past the root, or from a none node, give none again, so a walk can run off the
    // end without a check of its own.
    EXPECT_TRUE(xml.GetNextSibling(root).IsNone());
    EXPECT_TRUE(xml.GetNextSibling(CXmlNode()).IsNone());
    EXPECT_EQ(xml.GetNodeName(CXmlNode()), "");
}

TEST_F(XmlDocumentTest, AttributesMatchTheirNameExactlyAndOnlyOnElements) {
    CXmlDocument xml(WriteXml("<config Name=\"upper\" name=\"lower\" empty=\"\">x</config>"));
    const CXmlNode root = xml.GetFirstChild(CXmlNode());
    EXPECT_EQ(xml.GetAttribute(root, "name"), "lower");
    EXPECT_EQ(xml.GetAttribute(root, "Name"), "upper");
    EXPECT_EQ(xml.GetAttribute(root, "NAME"), "");
    // An empty attribute and an absent one both read as "", so the result cannot tell them apart.
    EXPECT_EQ(xml.GetAttribute(root, "empty"), "");
    EXPECT_EQ(xml.GetAttribute(root, "absent"), "");
    const CXmlNode text = xml.GetFirstChild(root);
    EXPECT_EQ(xml.GetNodeName(text), "#text");
    EXPECT_EQ(xml.GetAttribute(text, "name"), "");
    EXPECT_EQ(xml.GetAttribute(CXmlNode(), "name"), "");
}

TEST_F(XmlDocumentTest, ChildrenAreFoundByNameExactlyOrIgnoringCase) {
    using Match = CXmlDocument::NameMatch;
    CXmlDocument xml;
    ASSERT_TRUE(xml.LoadXmlText("<config> <item n=\"1\"/><!-- item --><ITEM n=\"2\"/>x"
                                "<other><item n=\"inner\"/></other><item n=\"3\"/></config>"));
    const CXmlNode root = xml.GetFirstChild(CXmlNode());
    // Strings together the "n" of each child visited, which shows both which children matched and
    // in what order.
    const auto visited = [&](const std::string& name, Match match) {
        std::string numbers;
        xml.ForEachChildNamed(root, name, match,
                              [&](CXmlNode child) { numbers += xml.GetAttribute(child, "n"); });
        return numbers;
    };
    // Item 2 is spelled "ITEM" and so left out. The comment containing the word "item" and the
    // item inside <other> do not count either: only elements directly below the parent do.
    EXPECT_EQ(visited("item", Match::Exact), "13");
    EXPECT_EQ(visited("item", Match::IgnoreCase), "123");
    EXPECT_EQ(visited("Item", Match::Exact), "");
    EXPECT_EQ(visited("absent", Match::IgnoreCase), "");

    EXPECT_EQ(xml.GetAttribute(xml.FindChild(root, "ITEM", Match::Exact), "n"), "2");
    // Ignoring case takes the first match in document order, which is item 1, even though a later
    // one has exactly the spelling asked for.
    EXPECT_EQ(xml.GetAttribute(xml.FindChild(root, "ITEM", Match::IgnoreCase), "n"), "1");
    const CXmlNode other = xml.FindChild(root, "OTHER", Match::IgnoreCase);
    EXPECT_EQ(xml.GetNodeName(other), "other");
    // The search begins after the given node: from <other> it reaches item 3, and <other> does not
    // find itself.
    EXPECT_EQ(xml.GetAttribute(xml.FindNextSibling(other, "item", Match::Exact), "n"), "3");
    EXPECT_TRUE(xml.FindNextSibling(other, "other", Match::Exact).IsNone());

    // A none parent has no children: the document element is not found through it.
    EXPECT_TRUE(xml.FindChild(CXmlNode(), "config", Match::Exact).IsNone());
    int calls = 0;
    xml.ForEachChildNamed(CXmlNode(), "config", Match::Exact, [&](CXmlNode) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(XmlDocumentTest, FailedLoadsLeaveNothingLoaded) {
    // An element closed out of order, one never closed, an empty file, text without an element,
    // and two root elements: each breaks another rule of well-formed XML.
    const std::vector<std::string> broken = {"<config><a></config>", "<config>", "", "plain text",
                                             "<a/><b/>"};
    for (const auto& text : broken) {
        // Each round begins with a good document in the same object, to show that the failed load
        // clears it and does not leave the old tree in place.
        CXmlDocument xml(WriteXml("<config/>"));
        ASSERT_TRUE(xml.IsLoaded());
        EXPECT_FALSE(xml.LoadFile(WriteXml(text))) << text;
        EXPECT_FALSE(xml.IsLoaded()) << text;
        EXPECT_TRUE(xml.GetFirstChild(CXmlNode()).IsNone()) << text;
    }
    CXmlDocument missing(m_dir.File("absent.xml"));
    EXPECT_FALSE(missing.IsLoaded());
    // Nothing but a regular file of a bounded size is read: nothing blocks or grows without end.
    for (const auto& c : testsupport::kUnreadableCases) {
        const std::string path = m_dir.File(std::string(c.name) + ".xml");
        // If the special file cannot be made, the test ends here: a load that fails merely because
        // the path is absent would prove nothing.
        ASSERT_TRUE(testsupport::MakeUnreadable(path, c.kind)) << c.name;
        CXmlDocument xml(WriteXml("<config/>"));
        EXPECT_FALSE(xml.LoadFile(path)) << c.name;
        EXPECT_FALSE(xml.IsLoaded()) << c.name;
    }
}

TEST_F(XmlDocumentTest, EncodedFilesAreDecodedFirst) {
    const std::string path = m_dir.File("pfile.cf");
    ASSERT_EQ(CEncodeProxy().Encode("<config><pfile/></config>", path), 0);
    // The second argument asks for decoding before the text is parsed.
    CXmlDocument xml(path, true);
    ASSERT_TRUE(xml.IsLoaded());
    EXPECT_EQ(ChildNames(xml, xml.GetFirstChild(CXmlNode())), std::vector<std::string>{"pfile"});

    // A plain XML file is not in the encoding, and an encoded file is not plain XML.
    EXPECT_FALSE(xml.LoadEncodedFile(WriteXml("<config/>")));
    // The document read from pfile.cf a moment ago is gone too, as after a failed plain load.
    EXPECT_FALSE(xml.IsLoaded());
    EXPECT_FALSE(xml.LoadFile(path));
    // This text decodes without trouble but its element is never closed, so here it is the parsing
    // that has to fail, not the decoding.
    ASSERT_EQ(CEncodeProxy().Encode("<config>", path), 0);
    EXPECT_FALSE(xml.LoadEncodedFile(path));
}

TEST_F(XmlDocumentTest, CloseAndReloadReplaceTheDocument) {
    CXmlDocument xml(WriteXml("<first/>"));
    xml.Close();
    EXPECT_FALSE(xml.IsLoaded());
    // The object can be used again after Close, and with another way of loading than the first
    // time.
    ASSERT_TRUE(xml.LoadXmlText("<second><x/></second>"));
    EXPECT_EQ(xml.GetNodeName(xml.GetFirstChild(CXmlNode())), "second");
}

} // namespace
