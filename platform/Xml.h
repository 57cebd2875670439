#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

namespace platform {

// Text that is not well-formed XML. what() names the fault and its byte offset.
class XmlError : public std::runtime_error {
public:
    explicit XmlError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A read-only node of a parsed XML document: the document itself or one of its elements.
// Copies are cheap and keep the document alive. A null node (what a failed look-up gives)
// answers every question with nothing, so look-ups can be chained.
//
// Only the five predefined entities and character references are expanded; a document
// type declaration is skipped, never followed, so outside text cannot reach files or
// blow up through entity expansion. Comments and processing instructions are dropped.
class Xml {
public:
    // The document of a text. Throws XmlError for text that is not well-formed, including
    // one without a root element or with more than one.
    static Xml parse(const QString& text);
    // The same for bytes whose encoding comes from a byte-order mark or the declaration
    // (UTF-8 when neither says otherwise).
    static Xml parse(const QByteArray& bytes);

    Xml() = default;
    bool isNull() const { return _node == nullptr; }

    // The element's name; empty for the document.
    QString name() const;
    // The first child element (of that name, when one is given), or a null node.
    Xml firstElement(const QString& name = {}) const;
    // The child elements (of that name, when one is given) in document order.
    QList<Xml> elements(const QString& name = {}) const;
    // The value of an attribute, or nothing when the element has no such attribute.
    std::optional<QString> attribute(const QString& name) const;
    // The text and CDATA sections directly inside, joined; child elements are skipped.
    QString text() const;
    // The text when the element holds exactly one text or CDATA node and nothing else;
    // nothing when it is empty, holds elements or mixes several nodes. White space beside
    // a CDATA section does not count; white space alone is the text.
    std::optional<QString> plainText() const;
    // The node as XML, without indentation or added line breaks.
    QString toString() const;

private:
    Xml(std::shared_ptr<const pugi::xml_document> document, pugi::xml_node_struct* node);
    static Xml parseBuffer(const QByteArray& bytes, bool detectEncoding);

    std::shared_ptr<const pugi::xml_document> _document;
    pugi::xml_node_struct* _node = nullptr;
};

} // namespace platform
