/*
 * Gathers stateless helpers that prepare and clear storage folders, shrink pictures, show a cover
 * popup, format prices and compare versions. Recursive removal of the thumbnail cache passes
 * through one path check, whoever asks for it. Failures of folders, pictures and the popup are
 * traced and reported by the return value where there is one. The one piece of shared state is the
 * popup maker, which must be set before zoomImage can show anything. Version comparison splits
 * each text into optional numbers read by leadingInteger.
 */
#include "scripts/utils/AppUtils.h"

#include "kit/bitmap/BitmapData.h"
#include "kit/core/Control.h"
#include "kit/core/System.h"
#include "kit/popups/PopUpManager.h"
#include "platform/FileSystem.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "scripts/utils/TreeRemover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <optional>

namespace tesmora {
namespace {

// A static inside a function is built on first use, so the maker can be set at any point of
// start-up.
AppUtils::CoverPopupMaker& coverPopupMaker()
{
    static AppUtils::CoverPopupMaker maker;
    return maker;
}

using VersionPart = std::optional<long long>;

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool lessThan(const VersionPart& a, const VersionPart& b)
{
    return a && b && *a < *b;
}

// Two missing parts are equal, but a missing part never equals a present one, not even 0.
bool equal(const VersionPart& a, const VersionPart& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

struct Version {
    VersionPart major;
    VersionPart minor;
    VersionPart patch;
};

Version parseVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    auto part = [&](int i) { return i < parts.size() ? AppUtils::leadingInteger(parts[i]) : std::nullopt; };
    return {part(0), part(1), part(2)};
}

void makeFolder(const QString& path)
{
    QString failure;
    if (!platform::makeFolders(path, &failure))
        platform::trace(QStringLiteral("Cannot create folder %1: %2").arg(path, failure));
}

void removeFolder(const QString& path)
{
    QString error;
    if (!TreeRemover::removeTree(path, &error))
        platform::trace(QStringLiteral("Cannot remove folder %1: %2").arg(path, error));
}

// The last two components of the cache path, and nothing else, may be removed wholesale.
bool isSearchThumbCachePath(const QString& path)
{
    // Cleaning comes first so that ".." cannot slip past the test: "/c/Tesmora/search_thumb/../x"
    // becomes "/c/Tesmora/x" and is refused. At least one component must stand above the two
    // names, so "/Tesmora/search_thumb" is refused too.
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.size() >= 3 && parts[parts.size() - 2] == QLatin1String("Tesmora") &&
           parts.last() == QLatin1String("search_thumb");
}

} // namespace

void AppUtils::createAppDirectories()
{
    const QString storage = platform::storageDirectory();
    // The names are appended directly, so the storage path has to end with a separator.
    makeFolder(storage + QStringLiteral("#data"));
    makeFolder(storage + Constants::CACHE_PATH_COVER);
    makeFolder(storage + Constants::CACHE_PATH_THUMB);

    const QString cache = Constants::getSearchThumbCachePath();
    // When the old cache is refused or cannot be removed, it is left as it stands and no folder is
    // made.
    if (removeSearchThumbCache(cache))
        makeFolder(cache);

    const QString former = storage + Constants::CACHE_PATH_SEARCH_THUMB;
    // exists follows a link to its target and is false for a dangling one, so the link itself is
    // tested as well.
    if (QFileInfo::exists(former) || QFileInfo(former).isSymLink())
        removeFolder(former);
}

void AppUtils::deleteDiscogsCacheDirectory()
{
    removeSearchThumbCache(Constants::getSearchThumbCachePath());
}

bool AppUtils::removeSearchThumbCache(const QString& path)
{
    if (!isSearchThumbCachePath(path)) {
        platform::trace(QStringLiteral("Refusing to remove %1: not the search-thumbnail cache").arg(path));
        return false;
    }
    QString error;
    if (TreeRemover::removeTree(path, &error))
        return true;
    platform::trace(QStringLiteral("Cannot remove folder %1: %2").arg(path, error));
    return false;
}

// A 4000 x 3000 picture with maxHeight 600 comes out as 800 x 600.
std::optional<QByteArray> AppUtils::resizedImageByBytes(const QByteArray& bytes, int maxHeight)
{
    try {
        // Reduced while it is decoded (the width in proportion, rounded half up, at least
        // one pixel), so a large photo never holds its whole size here; a panorama wider
        // than a JPEG can be is reduced to the widest it can.
        const auto within = kit::DecodeSize::within({kit::BitmapData::MAX_JPEG_SIDE, maxHeight});
        return kit::BitmapData::fromBytes(bytes, within).encodeJpeg(90);
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Error resizing/saving image: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void AppUtils::setCoverPopupMaker(CoverPopupMaker maker)
{
    coverPopupMaker() = std::move(maker);
}

CoverImagePopup* AppUtils::zoomImage(const QString& source)
{
    constexpr double SCREEN_SHARE = 0.8;
    if (!coverPopupMaker()) {
        platform::trace(QStringLiteral("Cannot show the cover: no popup to show it in"));
        return nullptr;
    }
    const kit::Rectangle bounds = kit::System::mainScreenBounds();
    const MadeView<CoverImagePopup> popup = coverPopupMaker()(source);
    // On a 1920 x 1080 screen the popup becomes 1536 x 864.
    popup.control->set_width(SCREEN_SHARE * bounds.width);
    popup.control->set_height(SCREEN_SHARE * bounds.height);
    try {
        kit::PopUpManager::addPopUp(popup.control, kit::PopUpManager::topLevelApplication(), true, true);
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Cannot show the cover: ") + QString::fromUtf8(e.what()));
        // The popup was not shown and so cannot close and delete itself; it is deleted here, and
        // null is returned in place of its view.
        delete popup.control;
        return nullptr;
    }
    return popup.view;
}

QString AppUtils::formatToTwoDecimals(double value)
{
    if (!std::isfinite(value))
        return {};
    // Adding a half before floor sends halves upwards for both signs: 1.125 gives floor(113.0), so
    // 1.13, and -1.125 gives floor(-112.0), so -1.12.
    const double rounded = std::floor(value * 100 + 0.5) / 100;
    // The C locale's shortest form with at most 15 significant digits, whatever the user's locale.
    QString text = QString::number(rounded, 'g', 15);
    // The 'g' form drops trailing zeros, so they are put back: 12.5 splits into "12" and "5" and
    // gains one zero, while 12 has no second part and gains ".00".
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() == 1)
        text += QStringLiteral(".00");
    else if (parts[1].size() == 1)
        text += QLatin1Char('0');
    return text;
}

std::optional<long long> AppUtils::leadingInteger(QStringView text, bool hexAfter0x)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // The prefix counts only when a hexadecimal digit follows. "0x1F" is 31, but "0xg" is read as
    // decimal and gives 0, stopping at the x. The sign is already consumed, so "-0x10" is -16.
    const bool hexPrefix = hexAfter0x && i + 2 < text.size() && text[i] == u'0' &&
                           (text[i + 1] == u'x' || text[i + 1] == u'X') && hexValue(text[i + 2]) >= 0;
    const int base = hexPrefix ? 16 : 10;
    if (hexPrefix)
        i += 2;
    constexpr long long ceiling = 1LL << 53; // far beyond any version or size; no overflow below it
    long long value = 0;
    qsizetype digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int digit = hexValue(text[i]);
        // hexValue also accepts a to f, so the comparison with base is what ends a decimal number
        // at such a letter.
        if (digit < 0 || digit >= base)
            break;
        // Capping at every step keeps the next product small: at most 2^53 * 16 + 15, which fits a
        // long long.
        value = std::min(ceiling, value * base + digit);
    }
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

bool AppUtils::isNewerVersion(const QString& running, const QString& offered)
{
    const Version a = parseVersion(running);
    const Version b = parseVersion(offered);
    if (lessThan(a.major, b.major))
        return true;
    // Reached when the running major is greater, or when just one side has a major; neither makes
    // the offer newer.
    if (!equal(a.major, b.major))
        return false;
    if (lessThan(a.minor, b.minor))
        return true;
    // For "0.0.3" against "0.0.10" the first two parts are equal and 3 < 10 decides. For "1.2"
    // against "1.2.1" the running patch is missing, so lessThan is false.
    return equal(a.minor, b.minor) && lessThan(a.patch, b.patch);
}

} // namespace tesmora
