/*
 * Wraps a pugixml tree behind small node handles. The three loaders close what was open, get the
 * text in their own way and meet in Parse, which builds the tree and lets TakeDocumentElement
 * accept or refuse it; a failure at any of these stages leaves the object closed. A walk starts
 * with GetFirstChild of an empty handle and goes on by child and sibling steps, on which the
 * search by name is built too. Handles point into the tree, so Close or another load ends them.
 */
#include "configuration/xml_document.h"

#include "platform/encode_proxy.h"
#include "platform/file_util.h"
#include "platform/string_util.h"

#include <pugixml.hpp>

namespace {

// Whitespace-only text and comments stay in the tree, as a DOM keeps them; the readers skip them.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments;

// pugixml accepts several top-level elements; a well-formed document has exactly one.
bool HasSecondElement(const pugi::xml_node& root) {
    // Looking forward is enough, since document_element gives the first element at the top level.
    // Comments after it do not count.
    for (pugi::xml_node node = root.next_sibling(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            return true;
        }
    }
    return false;
}

} // namespace

CXmlDocument::CXmlDocument() = default;

CXmlDocument::CXmlDocument(const std::string& path) {
    // The result is dropped here, so the caller has to ask IsLoaded whether it worked.
    LoadFile(path);
}

CXmlDocument::CXmlDocument(const std::string& path, bool /*bEncoded*/) {
    LoadEncodedFile(path);
}

CXmlDocument::~CXmlDocument() = default;

bool CXmlDocument::LoadFile(const std::string& path) {
    // Closing before the read means a failed load does not leave the earlier document in place.
    // The path is stored before the read too, so GetSource names the file that was tried.
    Close();
    m_strSource = path;
    std::string xml;
    if (!CFileUtil::ReadWholeFile(path, xml)) {
        return false;
    }
    return Parse(xml);
}

bool CXmlDocument::LoadEncodedFile(const std::string& path) {
    Close();
    m_strSource = path;
    std::string xml;
    // Decode reports success as 0, unlike the bool of ReadWholeFile.
    if (CEncodeProxy().Decode(path, xml) != 0) {
        return false;
    }
    return Parse(xml);
}

bool CXmlDocument::LoadXmlText(const std::string& xml) {
    Close();
    m_strSource.clear();
    return Parse(xml);
}

bool CXmlDocument::Parse(const std::string& xml) {
    m_pDocument = std::make_unique<pugi::xml_document>();
    // load_buffer works on its own copy, so the caller's text may go away afterwards. After a
    // parse error pugixml can keep the part it had read, which is why the document is dropped.
    if (!m_pDocument->load_buffer(xml.data(), xml.size(), kParseOptions)) {
        m_pDocument.reset();
        return false;
    }
    return TakeDocumentElement();
}

bool CXmlDocument::TakeDocumentElement() {
    const pugi::xml_node root = m_pDocument->document_element();
    if (!root || HasSecondElement(root)) {
        Close();
        return false;
    }
    // This pointer goes into the tree that m_pDocument owns, so the two have to be cleared
    // together, as Close does.
    m_pRoot = root.internal_object();
    return true;
}

bool CXmlDocument::IsLoaded() const {
    return m_pDocument != nullptr && m_pRoot != nullptr;
}

void CXmlDocument::Close() {
    m_pRoot = nullptr;
    m_pDocument.reset();
}

CXmlNode CXmlDocument::GetFirstChild(CXmlNode node) const {
    // With nothing loaded m_pRoot is null, and the answer is again an empty handle.
    if (node.IsNone()) {
        return CXmlNode(m_pRoot);
    }
    return CXmlNode(pugi::xml_node(node.m_pNode).first_child().internal_object());
}

CXmlNode CXmlDocument::GetNextSibling(CXmlNode node) const {
    if (node.IsNone()) {
        return {};
    }
    return CXmlNode(pugi::xml_node(node.m_pNode).next_sibling().internal_object());
}

std::string CXmlDocument::GetNodeName(CXmlNode node) const {
    // An empty handle makes a null pugixml node, whose type leads to the empty name below, so no
    // separate test is needed.
    const pugi::xml_node xmlNode(node.m_pNode);
    switch (xmlNode.type()) {
    case pugi::node_element:
    case pugi::node_pi:
        return xmlNode.name();
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    case pugi::node_comment:
        return "#comment";
    case pugi::node_document:
        return "#document";
    case pugi::node_doctype:
        return "#doctype";
    case pugi::node_declaration:
        return "xml";
    case pugi::node_null:
        break;
    }
    return "";
}

std::string CXmlDocument::GetAttribute(CXmlNode node, const std::string& name) const {
    const pugi::xml_node xmlNode(node.m_pNode);
    if (xmlNode.type() != pugi::node_element) {
        return "";
    }
    // An unknown name gives an empty pugixml attribute, whose value is empty text and not null. An
    // attribute written with an empty value looks the same here; GetAttributeNames tells the two
    // apart.
    return xmlNode.attribute(name.c_str()).value();
}

std::vector<std::string> CXmlDocument::GetAttributeNames(CXmlNode node) const {
    const pugi::xml_node xmlNode(node.m_pNode);
    std::vector<std::string> names;
    if (xmlNode.type() == pugi::node_element) {
        for (const pugi::xml_attribute attribute : xmlNode.attributes()) {
            names.emplace_back(attribute.name());
        }
    }
    return names;
}

CXmlNode CXmlDocument::FindChild(CXmlNode parent, const std::string& name, NameMatch match) const {
    // GetFirstChild of none is the document element, which is no child of anything.
    if (parent.IsNone()) {
        return {};
    }
    return FindFrom(GetFirstChild(parent), name, match);
}

CXmlNode CXmlDocument::FindNextSibling(CXmlNode node, const std::string& name,
                                       NameMatch match) const {
    // Starts after node and not at it; otherwise ForEachChildNamed would visit the same child for
    // ever.
    return FindFrom(GetNextSibling(node), name, match);
}

// node itself or the first of its following siblings with that name, or none.
CXmlNode CXmlDocument::FindFrom(CXmlNode node, const std::string& name, NameMatch match) const {
    for (; !node.IsNone(); node = GetNextSibling(node)) {
        const std::string nodeName = GetNodeName(node);
        // Text and comments pass through here under names such as "#text", so they are stepped
        // over unless the caller asks for that very name.
        if (match == NameMatch::Exact ? nodeName == name
                                      : CStringUtil::EqualsNoCase(nodeName, name)) {
            return node;
        }
    }
    return {};
}
