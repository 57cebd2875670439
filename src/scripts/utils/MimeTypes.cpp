/*
 * Labels a file name with a MIME type by looking up its extension in a fixed table. forName cuts
 * out the text after the last dot, lower-cases it and asks table(), which builds its hash once and
 * then hands out the same one. A name without an extension, or with one the table lacks, gets
 * DEFAULT_TYPE, so a caller receives a type for any name. The file itself is not opened, and
 * nothing changes after the first lookup.
 */
#include "scripts/utils/MimeTypes.h"

#include <QHash>

namespace tesmora {
namespace {

// Gives the one shared table, keyed by extension. Keys must be in lower case and without the dot,
// because forName searches for them in that form: an entry "PNG" or ".png" would never be found by
// it. Each key belongs here once, since a hash keeps a single value for it. Several keys may share
// a type, as "jpg" and "jpeg" do, so the table cannot be turned round to get one extension from a
// type. The header states the number of entries and has to change with them.
const QHash<QString, QString>& table()
{
    // Built when the first lookup arrives and kept until the process ends. The language guarantees
    // that a local static is initialised once even if several threads arrive together, and as the
    // table is const afterwards, lookups need no lock.
    static const QHash<QString, QString> types = {
        // pictures
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("ico"), QStringLiteral("image/x-icon")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
        // sound
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("flac"), QStringLiteral("audio/flac")},
        {QStringLiteral("aac"), QStringLiteral("audio/aac")},
        {QStringLiteral("wma"), QStringLiteral("audio/x-ms-wma")},
        {QStringLiteral("opus"), QStringLiteral("audio/opus")},
        // video
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("avi"), QStringLiteral("video/x-msvideo")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("wmv"), QStringLiteral("video/x-ms-wmv")},
        {QStringLiteral("flv"), QStringLiteral("video/x-flv")},
        {QStringLiteral("mkv"), QStringLiteral("video/x-matroska")},
        {QStringLiteral("webm"), QStringLiteral("video/webm")},
        {QStringLiteral("mpeg"), QStringLiteral("video/mpeg")},
        {QStringLiteral("mpg"), QStringLiteral("video/mpeg")},
        // documents
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("pptx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral("odt"), QStringLiteral("application/vnd.oasis.opendocument.text")},
        {QStringLiteral("ods"), QStringLiteral("application/vnd.oasis.opendocument.spreadsheet")},
        {QStringLiteral("odp"), QStringLiteral("application/vnd.oasis.opendocument.presentation")},
        // text and data
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("htm"), QStringLiteral("text/html")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("xml"), QStringLiteral("application/xml")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("rtf"), QStringLiteral("application/rtf")},
        // archives
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("rar"), QStringLiteral("application/x-rar-compressed")},
        {QStringLiteral("7z"), QStringLiteral("application/x-7z-compressed")},
        {QStringLiteral("tar"), QStringLiteral("application/x-tar")},
        {QStringLiteral("gz"), QStringLiteral("application/gzip")},
        {QStringLiteral("bz2"), QStringLiteral("application/x-bzip2")},
        // fonts
        {QStringLiteral("ttf"), QStringLiteral("font/ttf")},
        {QStringLiteral("otf"), QStringLiteral("font/otf")},
        {QStringLiteral("woff"), QStringLiteral("font/woff")},
        {QStringLiteral("woff2"), QStringLiteral("font/woff2")},
        // source code
        {QStringLiteral("hx"), QStringLiteral("text/x-tavo")},
        {QStringLiteral("java"), QStringLiteral("text/x-java")},
        {QStringLiteral("py"), QStringLiteral("text/x-python")},
        {QStringLiteral("cc"), QStringLiteral("text/x-c++")},
        {QStringLiteral("cpp"), QStringLiteral("text/x-c++")},
        {QStringLiteral("c"), QStringLiteral("text/x-c")},
        {QStringLiteral("h"), QStringLiteral("text/x-c")},
        {QStringLiteral("cs"), QStringLiteral("text/x-csharp")},
        {QStringLiteral("php"), QStringLiteral("text/x-php")},
        {QStringLiteral("rb"), QStringLiteral("text/x-ruby")},
        {QStringLiteral("go"), QStringLiteral("text/x-go")},
        {QStringLiteral("rs"), QStringLiteral("text/x-rust")},
        {QStringLiteral("swift"), QStringLiteral("text/x-swift")},
        {QStringLiteral("kt"), QStringLiteral("text/x-kotlin")},
    };
    return types;
}

} // namespace

// Traced by example: "photo.JPG" gives "JPG", then "jpg", then image/jpeg. "backup.tar.gz" is
// looked up as "gz" alone and gives application/gzip; the "tar" before it plays no part.
QString MimeTypes::forName(const QString& name)
{
    // Only the text after the last dot of the whole argument counts, even when that dot
    // belongs to a folder ("old.files/notes" has the extension "files/notes").
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // lastIndexOf gives -1 for a name without a dot, such as "README", and for an empty name. The
    // second test catches a dot at the very end, as in "notes.", where no text follows. A dot at
    // the start is accepted: ".json" has its dot at 0 and is typed as application/json.
    if (dot < 0 || dot == name.size() - 1)
        return DEFAULT_TYPE;
    // The text must match a key in full, so whatever follows the extension spoils the match:
    // "a.png?x=1" is looked up as "png?x=1" and gets the default. value() with a fallback only
    // reads and does not add the missing key to the shared table.
    return table().value(name.mid(dot + 1).toLower(), DEFAULT_TYPE);
}

} // namespace tesmora
