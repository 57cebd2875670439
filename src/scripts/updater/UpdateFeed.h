#pragma once

#include <QString>
#include <optional>

namespace tesmora {

// The maker's update feed, an XML document:
//
//     <update>
//       <exe>
//         <version>0.0.4</version>
//         <size>52428800</size>
//         <url>https://example.org/Tesmora-0.0.4.zip</url>
//         <description>What is new</description>
//         <sha256>…64 hexadecimal digits…</sha256>   (optional)
//       </exe>
//     </update>
//
// The first "exe" of the root "update" is read, and in it the first element of each name.
// Each field holds plain text (one text node or CDATA section), taken untrimmed.
struct UpdateFeed {
    QString version;
    QString url;
    QString description;
    // The archive's size in bytes: the leading integer of "size" (0 when none).
    qint64 size = 0;
    // The archive's SHA-256 in lower case; empty when the feed names none.
    QString sha256;

    // The feed in text; nothing when it is not well-formed, lacks "update", "exe" or one of
    // the four fields, a field holds more than plain text, or "sha256" is present but is
    // not 64 hexadecimal digits (white space around them aside).
    static std::optional<UpdateFeed> parse(const QString& text);
};

} // namespace tesmora
