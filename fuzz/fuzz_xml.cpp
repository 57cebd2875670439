// The XML reader over arbitrary bytes: parse, walk every element, print. Whatever the
// input, the only acceptable failure is XmlError, and printed XML must parse again.
#include "platform/Xml.h"

#include <cstddef>
#include <cstdint>

using platform::Xml;

namespace {

void walk(const Xml& document)
{
    // An explicit stack: fuzzed documents nest deeper than any call stack allows.
    QList<Xml> pending{document};
    while (!pending.isEmpty()) {
        const Xml node = pending.takeLast();
        (void)node.name();
        (void)node.attribute(QStringLiteral("a"));
        (void)node.text();
        (void)node.plainText();
        (void)node.firstElement();
        pending.append(node.elements());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Xml document;
    try {
        document = Xml::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const platform::XmlError&) {
        return 0;
    }
    walk(document);
    const QString printed = document.toString();
    try {
        walk(Xml::parse(printed));
    } catch (const platform::XmlError&) {
        __builtin_trap(); // our printing produced XML that does not parse
    }
    return 0;
}
