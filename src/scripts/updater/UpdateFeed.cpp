/*
 * Turns the feed's XML text into an UpdateFeed, or into nothing when a required part is missing or
 * malformed. Parsing is all or nothing, so a caller never sees a half-filled feed.
 */
#include "scripts/updater/UpdateFeed.h"

#include "platform/Xml.h"
#include "scripts/utils/AppUtils.h"

namespace tesmora {
namespace {

// 64 lower-case hexadecimal digits.
bool isSha256Hex(const QString& text)
{
    // The length is checked first, so an empty text is refused here and never passes the loop
    // below as having no wrong digit.
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

} // namespace

std::optional<UpdateFeed> UpdateFeed::parse(const QString& text)
{
    platform::Xml document;
    try {
        document = platform::Xml::parse(text);
    } catch (const platform::XmlError&) {
        return std::nullopt;
    }
    // Neither step is checked by itself: a missing "update" or "exe" shows up below as missing
    // fields.
    const platform::Xml exe = document.firstElement(QStringLiteral("update")).firstElement(QStringLiteral("exe"));
    const auto field = [&exe](const QString& name) { return exe.firstElement(name).plainText(); };
    const std::optional<QString> size = field(QStringLiteral("size"));
    const std::optional<QString> version = field(QStringLiteral("version"));
    const std::optional<QString> url = field(QStringLiteral("url"));
    const std::optional<QString> description = field(QStringLiteral("description"));
    if (!size || !version || !url || !description)
        return std::nullopt;

    UpdateFeed feed;
    feed.version = *version;
    feed.url = *url;
    feed.description = *description;
    // A size without a leading number does not spoil the feed; it becomes 0, which
    // InstallerDownload treats as not announced.
    feed.size = AppUtils::leadingInteger(*size).value_or(0);
    const platform::Xml digest = exe.firstElement(QStringLiteral("sha256"));
    if (!digest.isNull()) {
        // A digest that cannot be checked must not be ignored: the feed is unusable.
        const QString hex = digest.plainText().value_or(QString()).trimmed().toLower();
        if (!isSha256Hex(hex))
            return std::nullopt;
        feed.sha256 = hex;
    }
    return feed;
}

} // namespace tesmora
