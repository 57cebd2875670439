/*
 * Takes a picture file from the dialog through a background decode into a cropper, and later
 * writes a cover and a thumbnail from it. A stored picture given to set_source goes to a preview
 * instead, and update shows one of the two views by whether _imageBytes is null. _imageBytes is
 * the latest choice, while _shownBytes and _shownCover belong to the picture in the cropper; they
 * differ during a decode and agree again once it ends. The counter _decode ties a result to its
 * choice, so a late result cannot overwrite newer state. cacheImage throws until the running
 * decode has ended, which CHANGE announces.
 */
#include "ui/CoverBrowser.h"

#include "scripts/data/Constants.h"
#include "scripts/data/UIDUtil.h"
#include "themes/AppTheme.h"
#include "ui/BorderedThumbnail.h"
#include "ui/ImageCropper.h"

#include "kit/bitmap/BitmapData.h"
#include "kit/bitmap/PictureError.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/Background.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "platform/FileIO.h"
#include "platform/MainThread.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <QFile>
#include <stdexcept>
#include <utility>

namespace tesmora {

namespace {
constexpr double GAP = 10;
// Side of both the cropper and the preview, so swapping one for the other does not move the
// buttons beside them.
constexpr double SQUARE = 300;
constexpr double TIP_WIDTH_PERCENT = 90;
constexpr double TIP_PADDING_LEFT = 10;
constexpr double TIP_FONT_SIZE = 13;
constexpr quint32 TIP_COLOR = 0x3877FF;
constexpr quint32 FAILURE_COLOR = 0xCC3333;

// Why bytes gave no picture, in words that say what to do; the file is named when known.
QString failureSentence(kit::PictureError::Kind kind, const QString& name)
{
    const QString file = name.isEmpty() ? QStringLiteral("the file") : name;
    switch (kind) {
    case kit::PictureError::Kind::NotAPicture:
        return CoverBrowser::FAILURE_PREFIX + file +
               QStringLiteral(" is not a PNG, JPEG, BMP or GIF picture. Choose another file.");
    case kit::PictureError::Kind::TooLarge:
        return CoverBrowser::FAILURE_PREFIX + file +
               QStringLiteral(" has more than %1 megapixels. Choose a smaller picture.")
                   .arg(kit::BitmapData::MAX_PIXELS / 1'000'000);
    // Leaves the switch for the sentence below, which also serves as the return for a kind without
    // a case of its own.
    case kit::PictureError::Kind::Damaged:
        break;
    }
    return CoverBrowser::FAILURE_PREFIX + file + QStringLiteral(" is damaged or incomplete. Choose another file.");
}

std::shared_ptr<kit::VerticalLayout> column(double gap)
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(gap);
    return layout;
}
} // namespace

CoverBrowser::CoverBrowser() = default;

CoverBrowser::~CoverBrowser() = default;

void CoverBrowser::set_source(const QString& value)
{
    // QString treats null and empty as equal, so setting "" on a fresh browser stops here and
    // _source stays null, which update relies on.
    if (value == _source)
        return;
    _source = value;
    // Does nothing before initialize has built the preview; initialize calls it again for that
    // case.
    showPreview();
    setInvalid(kit::InvalidationFlag::DATA);
}

// Speaks of the cropper alone: during a decode it can still be true for the picture chosen before.
bool CoverBrowser::hasImage() const
{
    return _cropper && _cropper->hasImage();
}

void CoverBrowser::initialize()
{
    set_layout(column(GAP));

    // The row holds cropper, preview and buttons side by side; update keeps just one of the first
    // two visible and in the layout.
    auto* row = new kit::LayoutGroup;
    row->set_layout(std::make_shared<kit::HorizontalLayout>());
    row->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    addChild(row);

    _cropper = new ImageCropper;
    _cropper->targetSquareSize = SQUARE;
    _cropper->set_height(SQUARE);
    _cropper->set_width(SQUARE);
    row->addChild(_cropper);

    _alThumb = new BorderedThumbnail;
    _alThumb->setSize(SQUARE, SQUARE);
    _alThumb->set_visible(false);
    _alThumb->set_includeInLayout(false);
    // A source set before the children existed is shown now.
    showPreview();
    row->addChild(_alThumb);

    auto* buttons = new kit::LayoutGroup;
    buttons->set_layout(column(GAP));
    _btnBrowse = makeIconButton(BROWSE_ICON, &CoverBrowser::onBrowseRequest);
    buttons->addChild(_btnBrowse);
    _btnRemove = makeIconButton(REMOVE_ICON, &CoverBrowser::onRemoveRequest);
    buttons->addChild(_btnRemove);
    row->addChild(buttons);

    // Beside the picture area, so the reason stands where the picture did not appear.
    _lblFailure = new kit::Label;
    _lblFailure->set_wordWrap(true);
    _lblFailure->set_layoutData(std::make_shared<kit::VerticalLayoutData>(TIP_WIDTH_PERCENT));
    _lblFailure->set_paddingLeft(TIP_PADDING_LEFT);
    _lblFailure->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, TIP_FONT_SIZE, FAILURE_COLOR, {}, true));
    addChild(_lblFailure);
    // Applies a sentence stored before the label existed; with an empty one this hides the label
    // and frees its space.
    showFailure(_failure);

    _fr.addEventListener(kit::Event::SELECT, this, &CoverBrowser::onFileSelected);
    _fr.addEventListener(kit::Event::COMPLETE, this, &CoverBrowser::onFileLoaded);
    _fr.addEventListener(kit::ErrorEvent::IO_ERROR, this, &CoverBrowser::onFileLoadFailed);

    auto* tip = new kit::Label(TIP);
    tip->set_wordWrap(true);
    tip->set_layoutData(std::make_shared<kit::VerticalLayoutData>(TIP_WIDTH_PERCENT));
    tip->set_paddingLeft(TIP_PADDING_LEFT);
    tip->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, TIP_FONT_SIZE, TIP_COLOR, {}, true));
    addChild(tip);

    kit::LayoutGroup::initialize();
}

// The caller has to add the returned button to a parent; handler runs on this browser when the
// button triggers.
kit::Button* CoverBrowser::makeIconButton(const QString& icon, void (CoverBrowser::*handler)(kit::Event&))
{
    auto* button = new kit::Button;
    button->set_icon(new kit::AssetLoader(icon));
    button->addEventListener(kit::Button::TRIGGER, this, handler);
    return button;
}

void CoverBrowser::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA)) {
        // Null is the test, not empty: a chosen file of zero bytes still counts as chosen until
        // its decode fails.
        const bool chosen = !_imageBytes.isNull();
        // With neither a choice nor a source, both views keep the visibility they had, so removing
        // a picture leaves the emptied view in place.
        if (chosen || !_source.isNull()) {
            _cropper->set_visible(chosen);
            _cropper->set_includeInLayout(chosen);
            _alThumb->set_visible(!chosen);
            _alThumb->set_includeInLayout(!chosen);
        }
    }
    kit::LayoutGroup::update();
}

void CoverBrowser::showPreview()
{
    if (!_alThumb)
        return;
    // The hourglass only while the picture is read; without one the empty frame.
    _alThumb->cancelLoad();
    if (_source.isEmpty())
        return;
    // The loading look has to come before the source: a picture at hand completes inside
    // set_source, and the hourglass would otherwise stay on top of it.
    _alThumb->showLoading();
    _alThumb->set_source(_source);
}

void CoverBrowser::onBrowseRequest(kit::Event&)
{
    // The choice arrives later as SELECT, which starts the read; the read then ends in
    // onFileLoaded or onFileLoadFailed.
    _fr.browse({kit::FileFilter{QStringLiteral("Images"), QStringLiteral("*.png;*.jpg;*.jpeg;*.bmp")}});
}

void CoverBrowser::onFileSelected(kit::Event&)
{
    _fr.load();
}

void CoverBrowser::onFileLoaded(kit::Event&)
{
    loadImageBytes(_fr.data(), _fr.name());
}

void CoverBrowser::onFileLoadFailed(kit::Event& event)
{
    const auto* error = event.as<kit::ErrorEvent>();
    platform::trace(QStringLiteral("CoverBrowser: the chosen file cannot be read: ") +
                    (error ? error->text() : QString()));
    // No bytes were taken over yet, so the earlier choice, the cropper and a decode still running
    // stay as they are, and no CHANGE is sent.
    showFailure(FAILURE_PREFIX + _fr.name() + QStringLiteral(" cannot be opened. Choose another file."));
}

void CoverBrowser::onFileSelectCancelled(kit::Event&) {}

void CoverBrowser::loadImageBytes(const QByteArray& bytes, const QString& name)
{
    // Set before the outcome is known; onImageFailed puts the earlier bytes back if this file
    // gives no picture.
    _imageBytes = bytes;
    _decoding = true;
    showFailure({});
    // Choosing A and then B gives them decodes 1 and 2; when A's result arrives, 1 no longer
    // equals _decode and it is dropped.
    const quint64 decode = ++_decode;
    // Holds either a picture with its cover bytes or a failure sentence; a null failure means
    // success.
    struct Decoded {
        kit::BitmapData picture;
        QByteArray cover;
        QString failure;
    };
    // Decoded once, off the main thread, at the cover's size, and the cover file's bytes made
    // there from that picture, so a save has only the thumbnail left to make; a browser gone
    // meanwhile hears nothing.
    kit::runInBackground(
        this,
        [bytes, name](const platform::CancelToken&) {
            // Runs off the main thread, so it works on captured copies and leaves the browser's
            // members alone.
            Decoded decoded;
            try {
                // The height limit is the cover's own; the width limit keeps a very wide picture
                // within what the JPEG encoder below can take.
                decoded.picture = kit::BitmapData::fromBytes(
                    bytes, kit::DecodeSize::within({kit::BitmapData::MAX_JPEG_SIDE, COVER_MAX_HEIGHT}));
                // Inside the try as well, so an encoding that throws is reported to the user like
                // a failed decode.
                decoded.cover = decoded.picture.encodeJpeg(COVER_QUALITY);
            } catch (const std::exception& e) {
                platform::trace(QStringLiteral("CoverBrowser: the chosen file gives no picture: ") +
                                QString::fromUtf8(e.what()));
                // Anything else (no memory for the pixels, say) reads as a damaged file.
                const auto* picture = dynamic_cast<const kit::PictureError*>(&e);
                decoded.failure =
                    failureSentence(picture ? picture->kind() : kit::PictureError::Kind::Damaged, name);
            }
            return decoded;
        },
        [this, decode, bytes](Decoded decoded) {
            if (decoded.failure.isNull())
                onImageLoaded(decode, decoded.picture, bytes, decoded.cover);
            else
                onImageFailed(decode, decoded.failure);
        });
}

void CoverBrowser::onImageLoaded(quint64 decode, const kit::BitmapData& picture, const QByteArray& bytes,
                                 const QByteArray& cover)
{
    // A stale result must leave _decoding alone: the newer choice has set it for itself, or a
    // removal has already cleared it.
    if (decode != _decode || disposed() || !_cropper)
        return;
    _cropper->loadImage(picture);
    // Replaced together with the cropper's picture, so the three always describe the same file and
    // a save cannot mix two choices.
    _shownBytes = bytes;
    _shownCover = cover;
    _decoding = false;
    setInvalid(kit::InvalidationFlag::DATA);
    // Sent last, so a listener that saves at once finds isDecoding false and the new cover in
    // place.
    dispatchEvent(kit::Event::CHANGE);
}

void CoverBrowser::onImageFailed(quint64 decode, const QString& sentence)
{
    if (decode != _decode || disposed())
        return;
    showFailure(sentence);
    // Back to what the cropper shows (nothing, or the picture chosen before).
    _imageBytes = _shownBytes;
    _decoding = false;
    // The restored bytes may be null, in which case update has to bring the preview of the stored
    // picture back.
    setInvalid(kit::InvalidationFlag::DATA);
    dispatchEvent(kit::Event::CHANGE);
}

void CoverBrowser::showFailure(const QString& sentence)
{
    // Kept even when there is no label yet; initialize passes it in again.
    _failure = sentence;
    if (!_lblFailure)
        return;
    _lblFailure->set_text(sentence);
    _lblFailure->set_visible(!sentence.isEmpty());
    _lblFailure->set_includeInLayout(!sentence.isEmpty());
}

void CoverBrowser::onRemoveRequest(kit::Event&)
{
    ++_decode; // a decode still running must not bring the picture back
    showFailure({});
    if (_cropper && _cropper->hasImage())
        _cropper->clear();
    if (_alThumb)
        _alThumb->cancelLoad();
    // Null rather than merely empty, because cacheImage and update read null as "no file chosen".
    _imageBytes = QByteArray();
    _shownBytes = QByteArray();
    _shownCover = QByteArray();
    // Forgetting the path also lets set_source show the same picture again, which its equality
    // test would otherwise skip.
    _source = QString();
    // The dropped decode will not send its CHANGE, so it is sent here for those waiting; without a
    // running decode none is sent.
    if (std::exchange(_decoding, false))
        dispatchEvent(kit::Event::CHANGE);
}

std::optional<CoverBrowser::CachedPaths> CoverBrowser::cacheImage()
{
    if (_imageBytes.isNull())
        return std::nullopt;
    // During a decode _shownCover may still be the previous picture's, and saving it would store
    // the wrong cover for the new choice.
    if (_decoding || !hasImage())
        throw std::logic_error("CoverBrowser: the chosen picture has not been decoded");

    // Both pictures exist in memory before any file is touched, and both from the
    // picture shown: the cover was made when it was decoded, nothing is decoded here.
    const QByteArray& cover = _shownCover;
    if (cover.isEmpty())
        throw std::runtime_error("CoverBrowser: the chosen file is not a picture");
    // Cut at save time, so it follows the square as the user last placed it.
    const QByteArray thumb = _cropper->cropImage(THUMB_SIZE, THUMB_SIZE).encodeJpeg(THUMB_QUALITY);

    // One name serves both files, which then differ just by folder: an identifier X gives X.jpg
    // under covers and X.jpg under thumbs.
    const QString name = UIDUtil::createUID() + QStringLiteral(".jpg");
    const QString storage = platform::storageDirectory();
    CachedPaths paths{storage + Constants::CACHE_PATH_COVER + QLatin1Char('/') + name,
                      storage + Constants::CACHE_PATH_THUMB + QLatin1Char('/') + name};
    // Written first and outside the try: if this write throws, there is no earlier file to take
    // away.
    platform::writeFileAtomic(paths.cover, cover);
    try {
        platform::writeFileAtomic(paths.thumb, thumb);
    } catch (...) {
        // A cover without its thumbnail is no result: take it away again.
        if (!QFile::remove(paths.cover))
            platform::trace(QStringLiteral("CoverBrowser: cannot remove ") + paths.cover);
        // Passes on the thumbnail's own error, even when removing the cover failed too.
        throw;
    }
    return paths;
}

void CoverBrowser::dispose()
{
    // Makes a decode still running stale, so its result is ignored once the browser is disposed.
    ++_decode;
    _fr.removeEventListenersOf(this);
    kit::LayoutGroup::dispose();
}

} // namespace tesmora
