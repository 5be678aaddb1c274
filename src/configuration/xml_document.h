// Read-only walk over an XML document (pugixml underneath): the product configuration and the
// window layout readers and brimvale-pfile load a file through it and step from node to node.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
} // namespace pugi

// A node of a loaded document, passed by value; a default-constructed handle is "none". It is
// valid while its document stays loaded.
class CXmlNode {
public:
    CXmlNode() = default;
    bool IsNone() const { return m_pNode == nullptr; }

private:
    friend class CXmlDocument;
    explicit CXmlNode(pugi::xml_node_struct* pNode) : m_pNode(pNode) {}

    pugi::xml_node_struct* m_pNode = nullptr;
};

class CXmlDocument {
public:
    CXmlDocument();
    // Runs LoadFile.
    explicit CXmlDocument(const std::string& path);
    // Runs LoadEncodedFile; the flag only selects this form.
    CXmlDocument(const std::string& path, bool bEncoded);
    virtual ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // A plain XML file; true when it parsed and has a document element.
    bool LoadFile(const std::string& path);
    // A file in the product configuration's encoding (CEncodeProxy), decoded then parsed.
    bool LoadEncodedFile(const std::string& path);
    // XML text held in memory.
    bool LoadXmlText(const std::string& xml);
    bool IsLoaded() const;
    void Close();

    // For none: the document element. Otherwise the first child of any kind, or none.
    CXmlNode GetFirstChild(CXmlNode node) const;
    // The next sibling of any kind, or none.
    CXmlNode GetNextSibling(CXmlNode node) const;
    // The element's name; "#text" and "#comment" (and the other DOM names starting with '#')
    // for the other kinds; empty for none.
    std::string GetNodeName(CXmlNode node) const;
    // The attribute's value, its name matched exactly; empty text when absent or not an element.
    std::string GetAttribute(CXmlNode node, const std::string& name) const;
    // The names of the element's attributes, in document order; none when not an element.
    std::vector<std::string> GetAttributeNames(CXmlNode node) const;

    // How a node's name (GetNodeName) is compared with the one asked for.
    enum class NameMatch { Exact, IgnoreCase };
    // The first child of parent with that name, or none; a none parent has no children here.
    CXmlNode FindChild(CXmlNode parent, const std::string& name, NameMatch match) const;
    // The next sibling of node with that name, or none.
    CXmlNode FindNextSibling(CXmlNode node, const std::string& name, NameMatch match) const;
    // Calls visit(child) for each child of parent with that name, in document order.
    template <typename Visit>
    void ForEachChildNamed(CXmlNode parent, const std::string& name, NameMatch match,
                           Visit visit) const {
        for (CXmlNode child = FindChild(parent, name, match); !child.IsNone();
             child = FindNextSibling(child, name, match)) {
            visit(child);
        }
    }

    const std::string& GetSource() const { return m_strSource; }

private:
    bool Parse(const std::string& xml);
    bool TakeDocumentElement();
    CXmlNode FindFrom(CXmlNode node, const std::string& name, NameMatch match) const;

    std::string m_strSource;
    std::unique_ptr<pugi::xml_document> m_pDocument;
    pugi::xml_node_struct* m_pRoot = nullptr;
};
