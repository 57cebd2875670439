/*
 * Parses XML with pugixml and gives read-only access to the resulting tree. Both parse overloads
 * end in parseBuffer, which loads the bytes, refuses a document without exactly one root element
 * and wraps the document node. Look-ups hand the shared document pointer on to the nodes they
 * find, so the raw node pointers stay valid while such a node exists. On a null node they rely on
 * pugixml's null handles, which answer with empty results.
 */
#include "platform/Xml.h"

#include <pugixml.hpp>

#include <string>

namespace platform {

namespace {

// White space alone inside an element is kept as its text; beside other nodes it is
// layout and is dropped. Text is otherwise taken as written: no trimming.
// Fragment mode keeps text found beside the root element, which pugixml would otherwise
// drop without a word, so that checkSingleRoot can refuse it.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment;

QString fromPugi(const char* s)
{
    return QString::fromUtf8(s);
}

bool isText(const pugi::xml_node& n)
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// pugixml accepts no root, several root elements and text beside the root; XML does not.
void checkSingleRoot(const pugi::xml_document& doc)
{
    int roots = 0;
    for (const pugi::xml_node& child : doc.children()) {
        if (child.type() == pugi::node_element)
            ++roots;
        else if (isText(child))
            throw XmlError(QStringLiteral("Malformed XML: text outside the root element"));
    }
    if (roots == 0)
        throw XmlError(QStringLiteral("Malformed XML: no root element"));
    if (roots > 1)
        throw XmlError(QStringLiteral("Malformed XML: more than one root element"));
}

class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    std::string out;
};

} // namespace

Xml::Xml(std::shared_ptr<const pugi::xml_document> document, pugi::xml_node_struct* node)
    : _document(std::move(document)), _node(node)
{
}

Xml Xml::parse(const QString& text)
{
    // The text has just been encoded as UTF-8, so detection is off: a declaration naming another
    // encoding, such as ISO-8859-1, no longer describes these bytes and would garble them.
    return parseBuffer(text.toUtf8(), false);
}

Xml Xml::parse(const QByteArray& bytes)
{
    return parseBuffer(bytes, true);
}

Xml Xml::parseBuffer(const QByteArray& bytes, bool detectEncoding)
{
    auto doc = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result = doc->load_buffer(
        bytes.constData(), size_t(bytes.size()), kParseOptions, detectEncoding ? pugi::encoding_auto : pugi::encoding_utf8);
    if (!result)
        throw XmlError(QStringLiteral("Malformed XML at offset %1: %2")
                           .arg(qlonglong(result.offset))
                           .arg(QString::fromUtf8(result.description())));
    checkSingleRoot(*doc);
    // Taken before doc is moved from. Moving the shared pointer leaves the document where it is,
    // so the node pointer stays valid.
    pugi::xml_node_struct* root = doc->internal_object();
    return Xml(std::move(doc), root);
}

QString Xml::name() const
{
    return fromPugi(pugi::xml_node(_node).name());
}

Xml Xml::firstElement(const QString& name) const
{
    for (const pugi::xml_node& child : pugi::xml_node(_node).children()) {
        // Names are compared whole and case-sensitively, with any namespace prefix as part of the
        // name; an empty name matches every element.
        if (child.type() == pugi::node_element && (name.isEmpty() || fromPugi(child.name()) == name))
            return Xml(_document, child.internal_object());
    }
    return Xml();
}

QList<Xml> Xml::elements(const QString& name) const
{
    QList<Xml> found;
    for (const pugi::xml_node& child : pugi::xml_node(_node).children()) {
        if (child.type() == pugi::node_element && (name.isEmpty() || fromPugi(child.name()) == name))
            found.append(Xml(_document, child.internal_object()));
    }
    return found;
}

std::optional<QString> Xml::attribute(const QString& name) const
{
    const pugi::xml_node node(_node);
    if (node.type() != pugi::node_element)
        return std::nullopt;
    const pugi::xml_attribute a = node.attribute(name.toUtf8().constData());
    if (!a)
        return std::nullopt;
    return fromPugi(a.value());
}

QString Xml::text() const
{
    QString joined;
    for (const pugi::xml_node& child : pugi::xml_node(_node).children())
        if (isText(child))
            joined += fromPugi(child.value());
    return joined;
}

std::optional<QString> Xml::plainText() const
{
    const pugi::xml_node node(_node);
    const pugi::xml_node only = node.first_child();
    // The one child must have no sibling and be text itself: <a>x</a> gives "x", while <a/>,
    // <a><b/></a> and <a>x<b/></a> give nothing.
    if (node.type() != pugi::node_element || !only || only.next_sibling() || !isText(only))
        return std::nullopt;
    return fromPugi(only.value());
}

QString Xml::toString() const
{
    if (isNull())
        return {};
    StringWriter writer;
    // Unlike saving a document, print adds no XML declaration of its own. It may call the writer
    // several times, which is why StringWriter appends.
    pugi::xml_node(_node).print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return QString::fromUtf8(writer.out.data(), qsizetype(writer.out.size()));
}

} // namespace platform
