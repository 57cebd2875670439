/*
 * Checks that MimeTypes::forName turns a file name or path into a MIME type by its extension
 * alone, without opening a file. The first test walks a table of extensions, asks for each in
 * lower and in upper case, and counts distinct extensions and types so that a repeated row is
 * noticed. The second test covers the names around that table: several dots, no dot, a dot at the
 * end, white space and unknown endings. Whatever finds no entry gives application/octet-stream, so
 * callers get a usable type for the empty name too.
 */
#include "scripts/utils/MimeTypes.h"

#include <gtest/gtest.h>

#include <set>

using tesmora::MimeTypes;

TEST(MimeTypes, EveryExtensionOfTheTable)
{
    struct Row {
        const char* extension;
        const char* type;
    };
    // Several extensions may share a type, but an extension may stand here only once, because the
    // counts at the end compare distinct values. The texts must match exactly what forName
    // returns, as the comparison is by whole string.
    const Row rows[] = {
        {"png", "image/png"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"ogg", "audio/ogg"},
        {"m4a", "audio/mp4"},
        {"flac", "audio/flac"},
        {"aac", "audio/aac"},
        {"wma", "audio/x-ms-wma"},
        {"opus", "audio/opus"},
        {"mp4", "video/mp4"},
        {"avi", "video/x-msvideo"},
        {"mov", "video/quicktime"},
        {"wmv", "video/x-ms-wmv"},
        {"flv", "video/x-flv"},
        {"mkv", "video/x-matroska"},
        {"webm", "video/webm"},
        {"mpeg", "video/mpeg"},
        {"mpg", "video/mpeg"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odp", "application/vnd.oasis.opendocument.presentation"},
        {"txt", "text/plain"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"css", "text/css"},
        {"js", "text/javascript"},
        {"json", "application/json"},
        {"xml", "application/xml"},
        {"csv", "text/csv"},
        {"md", "text/markdown"},
        {"rtf", "application/rtf"},
        {"zip", "application/zip"},
        {"rar", "application/x-rar-compressed"},
        {"7z", "application/x-7z-compressed"},
        {"tar", "application/x-tar"},
        {"gz", "application/gzip"},
        {"bz2", "application/x-bzip2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"hx", "text/x-tavo"},
        {"java", "text/x-java"},
        {"py", "text/x-python"},
        {"cc", "text/x-c++"},
        {"cpp", "text/x-c++"},
        {"c", "text/x-c"},
        {"h", "text/x-c"},
        {"cs", "text/x-csharp"},
        {"php", "text/x-php"},
        {"rb", "text/x-ruby"},
        {"go", "text/x-go"},
        {"rs", "text/x-rust"},
        {"swift", "text/x-swift"},
        {"kt", "text/x-kotlin"},
    };
    // Sets drop repeats, so their sizes count distinct values rather than rows. A row pasted twice
    // would leave the first count one short of the number of rows.
    std::set<std::string> extensions;
    std::set<std::string> types;
    for (const Row& row : rows) {
        extensions.insert(row.extension);
        types.insert(row.type);
        const QString ext = QString::fromLatin1(row.extension);
        // A plain name in lower case comes first, then a full path whose file name is all
        // capitals. For png these are "file.png" and "/a/b/FILE.PNG", and both must give
        // image/png.
        EXPECT_EQ(MimeTypes::forName(QStringLiteral("file.") + ext), QLatin1String(row.type)) << row.extension;
        EXPECT_EQ(MimeTypes::forName(QStringLiteral("/a/b/FILE.") + ext.toUpper()), QLatin1String(row.type))
            << row.extension << " in upper case";
    }
    // The table above is the whole table: 71 distinct extensions naming 65 types.
    EXPECT_EQ(extensions.size(), 71u);
    // Six types are reached by two extensions each: jpeg and jpg, tif and tiff, mpeg and mpg, htm
    // and html, cc and cpp, c and h. That makes 71 - 6 = 65. A new row raises the first count, and
    // this one only if its type is new.
    EXPECT_EQ(types.size(), 65u);
}

TEST(MimeTypes, NamesOutsideTheTable)
{
    struct Case {
        const char* name;
        const char* type;
        const char* why;
    };
    // Cutting "old.files/notes" at its last dot leaves "files/notes", which is no entry, so the
    // folder's dot does no harm. In "archive.tar.gz" the same cut leaves "gz" and not "tar.gz".
    const Case cases[] = {
        {"Cover.JPG", "image/jpeg", "the extension is lowered first"},
        {"archive.tar.gz", "application/gzip", "only the text after the last dot counts"},
        {"font.woff2", "font/woff2", "woff2 is not woff"},
        {"main.c", "text/x-c", "c"},
        {"main.CC", "text/x-c++", "cc is not c"},
        {"old.files/notes", "application/octet-stream", "a dot in a folder name gives no extension table hit"},
        {"trailing.", "application/octet-stream", "a name that ends in a dot"},
        {"c", "application/octet-stream", "a bare extension without a dot"},
        {"", "application/octet-stream", "the empty name"},
        {"README", "application/octet-stream", "no dot at all"},
        {".png", "image/png", "a hidden file named only by its extension"},
        {"notes.docx ", "application/octet-stream", "trailing white space is part of the extension"},
        {"movie.xyz", "application/octet-stream", "an unknown extension"},
    };
    // The reason is printed with a failure because names such as "" or "notes.docx " are hard to
    // recognise in the output.
    for (const Case& c : cases)
        EXPECT_EQ(MimeTypes::forName(QString::fromUtf8(c.name)), QLatin1String(c.type)) << c.why;
}
