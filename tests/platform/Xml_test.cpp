/*
 * Checks the XML reader on small inline documents and on sample files from the test data. The
 * tests parse text or bytes into a document node, step down from it with firstElement or elements,
 * and compare what the node reached gives for its attributes, text and printed form. Whatever is
 * absent comes back as a null node or std::nullopt, so look-ups chain without checks, while
 * malformed text throws XmlError from the parse itself.
 */
#include "platform/FileIO.h"
#include "platform/Xml.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::testData;

namespace {

// Expected values with letters outside ASCII go through here, so that the two UTF-8 bytes of é
// become one QString character.
QString xmlUtf(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(Xml, ReadsTheUpdateFeed)
{
    const Xml doc = Xml::parse(readFile(testData(QStringLiteral("xml/update.xml"))));
    const Xml exe = doc.firstElement(QStringLiteral("update")).firstElement(QStringLiteral("exe"));
    // Fatal, because the look-ups below would otherwise all fail again on the null node and bury
    // the one cause.
    ASSERT_FALSE(exe.isNull());
    EXPECT_EQ(exe.attribute(QStringLiteral("channel")), QStringLiteral("stable")) << "the first exe counts";
    EXPECT_EQ(exe.firstElement(QStringLiteral("version")).plainText(), QStringLiteral("0.0.4"));
    EXPECT_EQ(exe.firstElement(QStringLiteral("size")).plainText(), QStringLiteral("48213011"));
    EXPECT_EQ(exe.firstElement(QStringLiteral("url")).plainText(),
              QStringLiteral("https://downloads.example.org/tesmora/Tesmora-0.0.4.zip"))
        << "the first of two url elements";
    EXPECT_EQ(exe.firstElement(QStringLiteral("description")).plainText(),
              QStringLiteral("Faster grid & <b>new</b> cleaning alerts"))
        << "a CDATA section between blank lines is the text";

    const QList<Xml> all = doc.firstElement().elements(QStringLiteral("exe"));
    // Stops on a wrong count, since all[1] below would index past the end of a shorter list.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].attribute(QStringLiteral("channel")), QStringLiteral("beta"));
    // Five is version, size, two url elements and description; without a name, elements() takes
    // them all.
    EXPECT_EQ(all[0].elements().size(), 5) << "every child element, in order";
    EXPECT_EQ(all[0].elements()[1].name(), QStringLiteral("size"));
    EXPECT_EQ(all[0].elements(QStringLiteral("url")).size(), 2);
}

TEST(Xml, PlainTextOfAnElement)
{
    const struct {
        const char* why;
        const char* xml;
        // std::nullopt wherever the content is not one plain run: nothing at all, a child element,
        // or text mixed with CDATA.
        std::optional<QString> plain;
        // The element's own text and CDATA joined in order, without its children's: x followed by
        // a child holding y gives x, not xy. An empty element gives an empty string here, where
        // plain has no value.
        QString text;
    } cases[] = {
        {"one text node", "<a>x</a>", QStringLiteral("x"), QStringLiteral("x")},
        {"never trimmed", "<a> x </a>", QStringLiteral(" x "), QStringLiteral(" x ")},
        {"white space alone is text", "<a>  </a>", QStringLiteral("  "), QStringLiteral("  ")},
        {"CDATA with blanks around", "<a>\n <![CDATA[ c ]]>\n</a>", QStringLiteral(" c "), QStringLiteral(" c ")},
        {"entities and character references", "<a>&lt;&amp;&gt;&quot;&apos;&#233;&#x1F3B5;</a>",
         xmlUtf("<&>\"'é🎵"), xmlUtf("<&>\"'é🎵")},
        {"line ends become \\n", "<a>1\r\n2\r3</a>", QStringLiteral("1\n2\n3"), QStringLiteral("1\n2\n3")},
        {"comments are not content", "<a><!-- note -->x</a>", QStringLiteral("x"), QStringLiteral("x")},
        {"empty element", "<a></a>", std::nullopt, QString()},
        {"self-closed element", "<a/>", std::nullopt, QString()},
        {"a child element", "<a>x<b>y</b></a>", std::nullopt, QStringLiteral("x")},
        {"text and CDATA mixed", "<a>x<![CDATA[y]]>z</a>", std::nullopt, QStringLiteral("xyz")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Xml a = Xml::parse(QString::fromUtf8(c.xml)).firstElement();
        EXPECT_EQ(a.plainText(), c.plain);
        EXPECT_EQ(a.text(), c.text);
    }
    EXPECT_EQ(Xml::parse(QStringLiteral("<a>x</a>")).plainText(), std::nullopt) << "the document is no element";
}

TEST(Xml, MalformedTextIsAnErrorWithAMessage)
{
    const char* bad[] = {
        "",                       // nothing
        "   ",                    // no root element
        "text",                   // no root element
        "<a>",                    // unclosed
        "<a></b>",                // mismatched
        "<a x=1/>",               // unquoted attribute
        "<a><b></a></b>",         // crossed
        "<a/><b/>",               // two roots
        "<a/>tail",               // text after the root
        "<a>x</a><!-- -->text",   // text after the root, after a comment
        "<a><![CDATA[x</a>",      // unclosed CDATA
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            // A parse that succeeds runs on into ADD_FAILURE, which records the failure without
            // leaving the loop, so the remaining texts are still tried.
            Xml::parse(QString::fromUtf8(text));
            ADD_FAILURE() << "parsed";
        } catch (const XmlError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Malformed XML"))) << e.what();
            // The prefix alone is 13 characters, so a size above 16 means at least four more
            // follow it.
            EXPECT_GT(e.message().size(), 16) << "says what is wrong";
        }
    }
}

TEST(Xml, DocumentTypeDeclarationsAreNeverFollowed)
{
    // An external entity would read a local file; nested entities would multiply text.
    const QString external = QStringLiteral(
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>");
    // l2 holds ten l and l3 ten l2, so a parser that expands them turns one reference into 100
    // copies of lol, 300 characters.
    const QString laughs = QStringLiteral(
        "<!DOCTYPE a [<!ENTITY l \"lol\"><!ENTITY l2 \"&l;&l;&l;&l;&l;&l;&l;&l;&l;&l;\">"
        "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">]><a>&l3;</a>");
    const QString hostname = QString::fromUtf8(readFile(QStringLiteral("/etc/hostname"))).trimmed();
    for (const QString& doc : {external, laughs}) {
        SCOPED_TRACE(doc.toStdString());
        try {
            const QString text = Xml::parse(doc).firstElement().text();
            EXPECT_FALSE(text.contains(QStringLiteral("lol"))) << "entities expanded";
            // An empty host name has to pass first: every string contains the empty string, so the
            // check would fail with nothing read.
            EXPECT_TRUE(hostname.isEmpty() || !text.contains(hostname)) << "external entity read";
        } catch (const XmlError&) {
            // Refusing the document is as good.
        }
    }
}

TEST(Xml, AttributesAndNullLookups)
{
    const Xml root = Xml::parse(QStringLiteral("<r a=\"1\" b='&lt;x&gt;' empty=\"\" n=\"Bj&#246;rk\"/>")).firstElement();
    EXPECT_EQ(root.name(), QStringLiteral("r"));
    EXPECT_EQ(root.attribute(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(root.attribute(QStringLiteral("b")), QStringLiteral("<x>"));
    // What sets this apart from a missing attribute is that the optional holds a value, an empty
    // string, where the missing one below is std::nullopt.
    EXPECT_EQ(root.attribute(QStringLiteral("empty")), QString()) << "present but empty";
    EXPECT_EQ(root.attribute(QStringLiteral("n")), xmlUtf("Björk"));
    EXPECT_EQ(root.attribute(QStringLiteral("missing")), std::nullopt);

    // A failed look-up chains to more nothing instead of crashing.
    const Xml none = root.firstElement(QStringLiteral("no")).firstElement(QStringLiteral("deeper"));
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.name(), QString());
    EXPECT_EQ(none.plainText(), std::nullopt);
    EXPECT_EQ(none.attribute(QStringLiteral("a")), std::nullopt);
    EXPECT_TRUE(none.elements().isEmpty());
    EXPECT_EQ(none.toString(), QString());
}

TEST(Xml, PrintsWithoutIndentationAndParsesBack)
{
    const QString source = QStringLiteral(
        "<a x=\"1\" q='say \"hi\"'>\n  <b>t &amp; u &lt; v</b>\n  <c/>\n  <d><![CDATA[raw <x>]]></d>\n</a>");
    const Xml doc = Xml::parse(source);
    const QString printed = doc.toString();
    // Blanks between elements are gone, and the single quotes around q have become double ones, so
    // the quotes inside it must be escaped. The CDATA section keeps its raw form.
    EXPECT_EQ(printed, QStringLiteral("<a x=\"1\" q=\"say &quot;hi&quot;\"><b>t &amp; u &lt; v</b><c/>"
                                      "<d><![CDATA[raw <x>]]></d></a>"));
    EXPECT_EQ(Xml::parse(printed).toString(), printed);
    EXPECT_EQ(doc.firstElement().firstElement(QStringLiteral("b")).toString(),
              QStringLiteral("<b>t &amp; u &lt; v</b>"));
    // The parsed document outlives the node it came from.
    const Xml b = Xml::parse(source).firstElement().firstElement(QStringLiteral("b"));
    // The document and its root were temporaries that ended with the statement above, so b must
    // keep the parsed data alive by itself.
    EXPECT_EQ(b.plainText(), QStringLiteral("t & u < v"));
}

TEST(Xml, BytesInOtherEncodings)
{
    // Passed on as the bytes read, with no decoding here, so finding the encoding is left to the
    // parser.
    const Xml latin1 = Xml::parse(readFile(testData(QStringLiteral("xml/latin1.xml")))).firstElement();
    EXPECT_EQ(latin1.attribute(QStringLiteral("title")), xmlUtf("Café del Mar"));
    EXPECT_EQ(latin1.firstElement().plainText(), xmlUtf("Björk"));

    const Xml utf16 = Xml::parse(readFile(testData(QStringLiteral("xml/utf16.xml")))).firstElement();
    EXPECT_EQ(utf16.firstElement(QStringLiteral("artist")).plainText(), xmlUtf("Björk 🎵"));

    // EF BB BF is the UTF-8 byte order mark, which must be skipped and not taken for text ahead of
    // the root element.
    const QByteArray withBom = "\xEF\xBB\xBF<a>\xC3\xA9</a>";
    EXPECT_EQ(Xml::parse(withBom).firstElement().plainText(), xmlUtf("é"));
}
