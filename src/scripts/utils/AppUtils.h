#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "scripts/utils/MadeView.h"

namespace tesmora {

class CoverImagePopup;

// Small stateless helpers of the program: storage folders, pictures, version comparison
// and price text.
class AppUtils {
public:
    AppUtils() = delete;

    // Makes the storage sub-folders "#data", "#assets/covers" and "#assets/thumb" (with
    // the folders above them), replaces the search-thumbnail cache by an empty folder, and
    // removes the former cache "#assets/search_thumb" of the storage folder. Failures are
    // traced; later writers make the folders they need.
    static void createAppDirectories();

    // Removes the search-thumbnail cache with its contents when it exists.
    static void deleteDiscogsCacheDirectory();

    // Removes the cache folder at path with its contents; refused (false, traced) unless
    // the path ends in "Tesmora/search_thumb". Symbolic links inside are removed, never
    // followed.
    static bool removeSearchThumbCache(const QString& path);

    // The picture in bytes (PNG, JPEG, BMP or GIF) as JPEG of quality 90, shrunk in proportion
    // to maxHeight pixels when it is taller (and to the widest a JPEG holds when it is wider);
    // a picture within the limits is re-encoded as it is. Nothing (and a trace) when the bytes
    // are not a picture.
    static std::optional<QByteArray> resizedImageByBytes(const QByteArray& bytes, int maxHeight);

    // Shows the picture at source (a local path or an https address) large, in a modal
    // popup of 80 % of the main screen's width and height, centred over the top-level
    // application. The popup closes (and deletes) itself; the returned pointer is for
    // looking at it meanwhile. Null, traced, when there is no stage to show it on or no
    // maker of the popup.
    static CoverImagePopup* zoomImage(const QString& source);
    // Makes the popup zoomImage shows, over a picture source. The popup is a control a
    // layer above the utilities: the program's is given by the root (CoverImagePopup), a
    // test's by the test.
    using CoverPopupMaker = std::function<MadeView<CoverImagePopup>(const QString& source)>;
    static void setCoverPopupMaker(CoverPopupMaker maker);

    // The price rounded to hundredths (halves upwards, as stored in floating point) with
    // exactly two decimals: 12 -> "12.00", 12.5 -> "12.50", -1.234 -> "-1.23".
    // "" for a value that is not a finite number.
    static QString formatToTwoDecimals(double value);

    // True when offered is newer than running, comparing major, minor and patch numerically
    // ("0.0.10" is newer than "0.0.3"). A part that is missing or does not begin with a
    // number makes no comparison true, so "1.2" is never older than "1.2.1".
    static bool isNewerVersion(const QString& running, const QString& offered);

    // A leading integer as the version parts are read: white space skipped, an optional
    // sign, then decimal digits, or hexadecimal ones after "0x" when hexAfter0x holds;
    // whatever follows the number is ignored ("3rc1" is 3). Nothing when no digit comes
    // first. Magnitudes saturate at 2^53, so no text overflows.
    static std::optional<long long> leadingInteger(QStringView text, bool hexAfter0x = true);
};

} // namespace tesmora
