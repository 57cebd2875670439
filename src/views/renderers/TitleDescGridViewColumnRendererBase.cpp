/*
 * Shows one collection entry as a grid cell of fixed row height, with copy and zoom actions.
 * Derived classes supply _imageSize, which starts at 0 and is read by initialize, so it must be
 * set before that runs. set_data stores the entry and marks DATA invalid; update fills the
 * children, lets the base class lay them out, then shrinks the texts until they fit beside the
 * picture. A pending thumbnail download is held in _currentRequest and is cancelled before another
 * source is shown.
 */
#include "views/renderers/TitleDescGridViewColumnRendererBase.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/events/MouseEvent.h"
#include "platform/Yaml.h"
#include "scripts/utils/AppUtils.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"
#include "ui/BorderedThumbnail.h"
#include "views/renderers/RowKeys.h"
#include "views/renderers/TitleDescCellParts.h"


namespace tesmora {

TitleDescGridViewColumnRendererBase::TitleDescGridViewColumnRendererBase() : _zoom(new kit::AssetLoader(ZOOM_ICON))
{
}

TitleDescGridViewColumnRendererBase::~TitleDescGridViewColumnRendererBase()
{
    // The grid's recyclers have no destroy step for this cell: a download still queued
    // must not answer into freed memory.
    cancelDiscogsRequest();
    // Until it is placed in the thumbnail area the magnifier has no parent and belongs to this
    // cell. Once it has one, the parent owns it, and deleting it here would free it twice.
    if (_zoom && !_zoom->parent())
        delete _zoom;
}

std::any TitleDescGridViewColumnRendererBase::data() const
{
    return _stateData ? std::any(_stateData) : std::any();
}

void TitleDescGridViewColumnRendererBase::set_data(const std::any& value)
{
    // Yields null for any other type held in value, without an exception, and the entry is then
    // cleared.
    const auto* entry = std::any_cast<std::shared_ptr<TesmoraItem>>(&value);
    _stateData = entry ? *entry : nullptr;
    setInvalid(kit::InvalidationFlag::DATA);
}

void TitleDescGridViewColumnRendererBase::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    set_layout(titleDescRowLayout(20));

    addChild(getThumbnailContainer());

    auto* texts = titleDescTextColumn(TEXT_GAP, {&_lblArtist, &_lblTitle, &_lblDescription});
    // Kept because update refits this column after each layout.
    _texts = texts;
    limitTitleDescLines(_imageSize, _lblArtist, _lblTitle, _lblDescription);
    _btnCopy = new kit::Button(COPY_TEXT);
    _btnCopy->addEventListener(kit::Button::TRIGGER, this, &TitleDescGridViewColumnRendererBase::onCopyClipboard);
    texts->addChild(_btnCopy);
    addChild(texts);

    LayoutGroupItemRenderer::initialize();
    // The copy button is the widest control that must not be cut, so its measured width sets the
    // cell's minimum width along with picture, gap and paddings.
    askForTitleDescRoom(*this, _imageSize, 20, *_btnCopy);
}

kit::LayoutGroup* TitleDescGridViewColumnRendererBase::getThumbnailContainer()
{
    auto* holder = titleDescThumbnailWithZoom(_imageSize, _alThumb, _zoom);
    // Attached once per cell object and kept through resets: a reused cell still zooms.
    _zoom->addEventListener(kit::MouseEvent::CLICK, this, &TitleDescGridViewColumnRendererBase::onZoomClicked);
    return holder;
}

void TitleDescGridViewColumnRendererBase::update()
{
    // Texts and picture are refreshed when the data changed; the fitting further down runs on
    // every update, since a new column width alone can rewrap the texts.
    if (isInvalid(kit::InvalidationFlag::DATA) && _stateData && _alThumb) {
        const QString& thumb = _stateData->thumbImage();
        if (thumb.isEmpty()) {
            // No picture: the idle frame, whatever this cell showed or was loading before.
            cancelDiscogsRequest();
            _alThumb->cancelLoad();
        } else if (thumb != _alThumb->currentUrl()) {
            if (thumb.startsWith(QLatin1String("https://"))) {
                requestDiscogsThumb(thumb);
            } else {
                // The old download is dropped first: its late answer would otherwise replace the
                // picture loaded directly here.
                cancelDiscogsRequest();
                _alThumb->cancelLoad();
                _alThumb->loadThumbnail(thumb);
            }
        }
        _lblTitle->set_text(_stateData->title());
        _lblArtist->set_text(_stateData->artist());
        _lblDescription->set_text(_stateData->longDetails());
    }
    // Typically the first fit changes something, the layout runs again, and the second fit reports
    // no change and ends the loop. Three passes are the limit, so texts whose wrapping keeps
    // shifting cannot hold up the update.
    LayoutGroupItemRenderer::update();
    // The row is exactly the picture's height and paddings: the texts give way to it. The
    // widths they wrap at are known only once laid out, so they are fitted after that.
    for (int pass = 0; pass < 3 && _texts &&
                       fitTitleDescTexts(*_texts, _imageSize, TEXT_GAP, _imageSize, _lblArtist, _lblTitle,
                                         _lblDescription, _btnCopy);
         ++pass)
        LayoutGroupItemRenderer::update();
}

void TitleDescGridViewColumnRendererBase::setRowHeight(double height)
{
    // Equal minimum and maximum leave the layout no freedom, so long texts cannot stretch the row.
    set_minHeight(height);
    set_maxHeight(height);
}

void TitleDescGridViewColumnRendererBase::requestDiscogsThumb(const QString& url)
{
    // Without a thumbnail control, as before initialize, there is nothing to show a picture in, so
    // a pending request is just cleared.
    if (_alThumb)
        _alThumb->showDiscogsThumbnail(this, _currentRequest, url);
    else
        DiscogsThumbnailLoader::cancelAndClear(_currentRequest);
}

void TitleDescGridViewColumnRendererBase::cancelDiscogsRequest()
{
    DiscogsThumbnailLoader::cancelAndClear(_currentRequest);
}

void TitleDescGridViewColumnRendererBase::resetFields()
{
    cancelDiscogsRequest();
    if (_alThumb)
        _alThumb->cancelLoad();
}

void TitleDescGridViewColumnRendererBase::onZoomClicked(kit::MouseEvent&)
{
    if (_stateData)
        AppUtils::zoomImage(_stateData->coverImage());
}

bool TitleDescGridViewColumnRendererBase::rowKeyDown(const kit::KeyboardEvent& event)
{
    // A row without an entry leaves the key unused, and false lets the caller know.
    if (!_stateData)
        return false;
    if (RowKeys::pressed(event, RowKeys::codeOf(RowKeys::COPY))) {
        kit::System::setClipboardText(yamlOf(*_stateData));
        return true;
    }
    if (RowKeys::pressed(event, RowKeys::codeOf(RowKeys::ZOOM))) {
        AppUtils::zoomImage(_stateData->coverImage());
        return true;
    }
    return false;
}

QString TitleDescGridViewColumnRendererBase::yamlOf(const TesmoraItem& entry)
{
    // The button and the C key both get their text here, so the two copies cannot differ.
    return platform::Yaml::render(TesmoraItem::toAnonymousObject(entry));
}

void TitleDescGridViewColumnRendererBase::onCopyClipboard(kit::Event&)
{
    if (_stateData)
        kit::System::setClipboardText(yamlOf(*_stateData));
}

} // namespace tesmora
