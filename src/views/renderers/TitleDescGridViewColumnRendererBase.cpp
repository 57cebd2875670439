#include "views/renderers/TitleDescGridViewColumnRendererBase.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "platform/Yaml.h"
#include "scripts/utils/AppUtils.h"
#include "scripts/utils/BorderedThumbnail.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"


namespace tesmora {

TitleDescGridViewColumnRendererBase::TitleDescGridViewColumnRendererBase() : _zoom(new kit::AssetLoader(ZOOM_ICON))
{
}

TitleDescGridViewColumnRendererBase::~TitleDescGridViewColumnRendererBase()
{
    // The grid's recyclers have no destroy step for this cell: a download still queued
    // must not answer into freed memory.
    cancelDiscogsRequest();
    if (_zoom && !_zoom->parent())
        delete _zoom;
}

std::any TitleDescGridViewColumnRendererBase::data() const
{
    return _stateData ? std::any(_stateData) : std::any();
}

void TitleDescGridViewColumnRendererBase::set_data(const std::any& value)
{
    const auto* entry = std::any_cast<std::shared_ptr<TesmoraItem>>(&value);
    _stateData = entry ? *entry : nullptr;
    setInvalid(kit::InvalidationFlag::DATA);
}

void TitleDescGridViewColumnRendererBase::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_paddingLeft(12);
    layout->set_paddingRight(12);
    layout->set_paddingTop(10);
    layout->set_paddingBottom(10);
    layout->set_gap(20);
    set_layout(layout);

    addChild(getThumbnailContainer());

    auto* texts = new kit::LayoutGroup();
    auto column = std::make_shared<kit::VerticalLayout>();
    column->set_gap(5);
    texts->set_layout(column);
    texts->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    _lblArtist = new kit::Label();
    _lblTitle = new kit::Label();
    _lblDescription = new kit::Label();
    for (kit::Label* label : {_lblArtist, _lblTitle, _lblDescription}) {
        label->set_wordWrap(true);
        label->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
        texts->addChild(label);
    }
    _btnCopy = new kit::Button(COPY_TEXT);
    _btnCopy->addEventListener(kit::Button::TRIGGER, this, &TitleDescGridViewColumnRendererBase::onCopyClipboard);
    texts->addChild(_btnCopy);
    addChild(texts);

    LayoutGroupItemRenderer::initialize();
}

kit::LayoutGroup* TitleDescGridViewColumnRendererBase::getThumbnailContainer()
{
    auto* holder = new kit::LayoutGroup();
    holder->set_layout(std::make_shared<kit::AnchorLayout>());
    holder->setSize(_imageSize, _imageSize);

    _alThumb = new BorderedThumbnail();
    _alThumb->setSize(_imageSize, _imageSize);
    holder->addChild(_alThumb);

    _zoom->set_mouseChildren(false);
    _zoom->set_buttonMode(true);
    _zoom->set_toolTip(QStringLiteral("Cover image"));
    auto corner = std::make_shared<kit::AnchorLayoutData>();
    corner->set_right(6);
    corner->set_bottom(6);
    _zoom->set_layoutData(corner);
    // Attached once per cell object and kept through resets: a reused cell still zooms.
    _zoom->addEventListener(kit::MouseEvent::CLICK, this, &TitleDescGridViewColumnRendererBase::onZoomClicked);
    holder->addChild(_zoom);
    return holder;
}

void TitleDescGridViewColumnRendererBase::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _stateData && _alThumb) {
        const QString& thumb = _stateData->thumbImage();
        const QString& shown = _alThumb->currentUrl();
        const bool same = thumb.isNull() ? shown.isNull() : (!shown.isNull() && thumb == shown);
        if (!same) {
            if (thumb.startsWith(QLatin1String("https://"))) {
                requestDiscogsThumb(thumb);
            } else {
                cancelDiscogsRequest();
                _alThumb->cancelLoad();
                _alThumb->loadThumbnail(thumb);
            }
        }
        _lblTitle->set_text(_stateData->title());
        _lblArtist->set_text(_stateData->artist());
        _lblDescription->set_text(_stateData->longDetails());
    }
    LayoutGroupItemRenderer::update();
}

void TitleDescGridViewColumnRendererBase::requestDiscogsThumb(const QString& url)
{
    DiscogsThumbnailLoader::showIn(this, _alThumb, _currentRequest, url);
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

QString TitleDescGridViewColumnRendererBase::yamlOf(const TesmoraItem& entry)
{
    return platform::Yaml::render(TesmoraItem::toAnonymousObject(entry));
}

void TitleDescGridViewColumnRendererBase::onCopyClipboard(kit::Event&)
{
    if (_stateData)
        kit::System::setClipboardText(yamlOf(*_stateData));
}

} // namespace tesmora
