/*
 * Shows one Discogs search result as a grid cell and handles its copy, open and zoom actions.
 * set_data stores the result and marks DATA invalid; update then fills the labels and either
 * requests the thumbnail or clears it. The one pending download lives in _currentRequest, which
 * update, resetFields and the destructor cancel through cancelDiscogsRequest. Buttons and row keys
 * end in the same actions, and those read _stateData at the moment of use, so they follow the row
 * the cell shows now.
 */
#include "views/renderers/TitleDescDiscogsColumnRenderer.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "platform/Yaml.h"
#include "scripts/utils/AppUtils.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "themes/AppTheme.h"
#include "ui/BorderedThumbnail.h"
#include "views/renderers/RowKeys.h"
#include "views/renderers/TitleDescCellParts.h"


namespace tesmora {
namespace {

const QString NULL_TEXT = QStringLiteral("null");

QString textOrNull(const QString& text)
{
    // Tells a null string from an empty one: QString() becomes "null", while "" stays empty.
    return text.isNull() ? NULL_TEXT : text;
}

QString firstOrNull(const std::optional<QStringList>& list)
{
    // An absent list, an empty list and a null first element all read "null"; elements after the
    // first are not used.
    return list && !list->isEmpty() ? textOrNull(list->first()) : NULL_TEXT;
}

} // namespace

TitleDescDiscogsColumnRenderer::TitleDescDiscogsColumnRenderer()
    : _unplacedZoom(std::make_unique<kit::AssetLoader>(ZOOM_ICON))
{
    // The plain pointer stays usable after getThumbnailContainer releases the unique_ptr, as the
    // object itself does not move.
    _zoom = _unplacedZoom.get();
    // The 150 px picture plus 10 px padding above and below.
    set_minHeight(170);
}

TitleDescDiscogsColumnRenderer::~TitleDescDiscogsColumnRenderer()
{
    // Grids discard cells without resetting them first: a queued request must not call
    // back into a freed cell.
    cancelDiscogsRequest();
}

QString TitleDescDiscogsColumnRenderer::siteAddress()
{
    return platform::Settings::value(SITE_ADDRESS_SETTING, DEFAULT_SITE_ADDRESS);
}

QUrl TitleDescDiscogsColumnRenderer::releasePage(const QString& uri)
{
    if (!uri.startsWith(QLatin1Char('/')) || uri.startsWith(QLatin1String("//")))
        return {};
    // The site address is a setting, so it is checked as strictly as the path: it must parse, use
    // https and name a host.
    QUrl page(siteAddress(), QUrl::StrictMode);
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return {};
    // Trailing slashes go because uri brings its own: a site path of "/mirror/" and "/release/1"
    // join to "/mirror/release/1".
    QString path = page.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Setting uri as a path keeps it from altering the host, and a "?" in it is encoded as part of
    // the path instead of starting a query.
    page.setPath(path + uri);
    // A query or fragment in the site setting belongs to that address and must not carry over to
    // the release page.
    page.setQuery(QString());
    page.setFragment(QString());
    return page.isValid() ? page : QUrl();
}

QString TitleDescDiscogsColumnRenderer::descriptionOf(const DiscogsResultsItem& result)
{
    // Label "A", year 1965, country US, quantity 1, format Vinyl and descriptions LP and Album
    // give "A, 1965, US, 1 Vinyl, LP, Album".
    const QString quantity = DiscogsResultsItem::textOf(result.format_quantity());
    QString text = firstOrNull(result.label()) + QStringLiteral(", ") + textOrNull(result.year()) +
                   QStringLiteral(", ") + textOrNull(result.country()) + QStringLiteral(", ") +
                   textOrNull(quantity) + QLatin1Char(' ') + firstOrNull(result.format()) + QStringLiteral(", ");
    // The shape of the JSON is checked step by step, since front() on an empty array is not
    // allowed and an answer may lack any of these parts. The first format supplies the
    // descriptions.
    const platform::JsonValue& formats = result.formats();
    if (formats.is_array() && !formats.empty() && formats.front().is_object()) {
        const auto descriptions = formats.front().find("descriptions");
        if (descriptions != formats.front().end() && descriptions->is_array()) {
            QStringList parts;
            for (const platform::JsonValue& description : *descriptions)
                parts << textOrNull(DiscogsResultsItem::textOf(description));
            text += parts.join(QStringLiteral(", "));
        }
    }
    return text;
}

std::any TitleDescDiscogsColumnRenderer::data() const
{
    return _stateData ? std::any(_stateData) : std::any();
}

void TitleDescDiscogsColumnRenderer::set_data(const std::any& value)
{
    const auto* result = std::any_cast<std::shared_ptr<DiscogsResultsItem>>(&value);
    _stateData = result ? *result : nullptr;
    setInvalid(kit::InvalidationFlag::DATA);
}

void TitleDescDiscogsColumnRenderer::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    set_layout(titleDescRowLayout(20));

    // This call also sets _alThumb, which update needs before it will show a result.
    addChild(getThumbnailContainer());

    auto* texts = titleDescTextColumn(5, {&_lblArtist, &_lblTitle, &_lblDescription});
    limitTitleDescLines(_imageSize, _lblArtist, _lblTitle, _lblDescription);

    auto* buttons = new kit::LayoutGroup();
    auto row = std::make_shared<kit::HorizontalLayout>();
    row->set_gap(4);
    buttons->set_layout(row);
    buttons->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    _btnCopy = new kit::Button(QStringLiteral("Copy to clipboard"));
    _btnCopy->addEventListener(kit::Button::TRIGGER, this, &TitleDescDiscogsColumnRenderer::onCopyClipboard);
    buttons->addChild(_btnCopy);
    _btnOpen = new kit::Button();
    _btnOpen->addEventListener(kit::Button::TRIGGER, this, &TitleDescDiscogsColumnRenderer::onOpenToSite);
    _btnOpen->set_icon(new kit::AssetLoader(OPEN_ICON));
    _btnOpen->set_toolTip(QStringLiteral("Open in Discogs"));
    buttons->addChild(_btnOpen);
    texts->addChild(buttons);

    addChild(texts);
    LayoutGroupItemRenderer::initialize();
    // Comes after the children are in place, because it lays out the button row to measure it and
    // turns the result into the cell's minimum width.
    askForTitleDescRoom(*this, _imageSize, 20, *buttons);
}

kit::LayoutGroup* TitleDescDiscogsColumnRenderer::getThumbnailContainer()
{
    // release() hands over the magnifier and leaves _unplacedZoom empty, so this can run once per
    // cell; a second call would pass null.
    auto* container = titleDescThumbnailWithZoom(_imageSize, _alThumb, _unplacedZoom.release());
    // Attached once for the cell's life: a reused cell zooms its new row's cover.
    _zoom->addEventListener(kit::MouseEvent::CLICK, this, &TitleDescDiscogsColumnRenderer::onZoomClicked);
    return container;
}

void TitleDescDiscogsColumnRenderer::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _stateData && _alThumb) {
        const DiscogsResultsItem& result = *_stateData;
        if (result.thumb().isEmpty()) {
            // A result without a thumbnail: the idle frame, whatever this cell showed before.
            cancelDiscogsRequest();
            _alThumb->cancelLoad();
        } else if (result.thumb() != _alThumb->currentUrl()) {
            // Requested when the address differs from the thumbnail's current one, so refreshing
            // the same result does not start the picture over.
            requestDiscogsThumb(result.thumb());
        }

        // "Artist - Title" fills both labels. Text without " - " goes whole into the artist label
        // and the title label is emptied.
        const QStringList pieces = result.title().split(QStringLiteral(" - "));
        _lblArtist->set_text(pieces.value(0));
        _lblTitle->set_text(pieces.size() > 1 ? pieces.at(1) : QString());
        _lblDescription->set_text(descriptionOf(result));
    }
    LayoutGroupItemRenderer::update();
}

void TitleDescDiscogsColumnRenderer::requestDiscogsThumb(QString url)
{
    if (_alThumb)
        _alThumb->showDiscogsThumbnail(this, _currentRequest, url);
    else
        DiscogsThumbnailLoader::cancelAndClear(_currentRequest);
}

void TitleDescDiscogsColumnRenderer::cancelDiscogsRequest()
{
    DiscogsThumbnailLoader::cancelAndClear(_currentRequest);
}

void TitleDescDiscogsColumnRenderer::resetFields()
{
    // The magnifier keeps its listener: the cell may show another row next.
    cancelDiscogsRequest();
    if (_alThumb)
        _alThumb->cancelLoad();
}

void TitleDescDiscogsColumnRenderer::onZoomClicked(kit::MouseEvent&)
{
    if (_stateData)
        AppUtils::zoomImage(_stateData->cover_image());
}

bool TitleDescDiscogsColumnRenderer::rowKeyDown(const kit::KeyboardEvent& event)
{
    if (!_stateData || !_btnCopy)
        return false;
    // The handlers take an event but ignore its content, so this one exists to let keys share the
    // buttons' code.
    kit::Event trigger(kit::Button::TRIGGER);
    if (RowKeys::pressed(event, kit::Keyboard::ENTER)) {
        // The Tab reason tells Qt that the focus came from the keyboard. Returning true reports
        // the key as used.
        _btnCopy->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (RowKeys::pressed(event, RowKeys::codeOf(RowKeys::COPY))) {
        onCopyClipboard(trigger);
        return true;
    }
    if (RowKeys::pressed(event, RowKeys::codeOf(RowKeys::OPEN))) {
        onOpenToSite(trigger);
        return true;
    }
    if (RowKeys::pressed(event, RowKeys::codeOf(RowKeys::ZOOM))) {
        // Repeats the body of onZoomClicked, which expects a mouse event that a key press does not
        // have.
        AppUtils::zoomImage(_stateData->cover_image());
        return true;
    }
    return false;
}

void TitleDescDiscogsColumnRenderer::onCopyClipboard(kit::Event&)
{
    if (_stateData)
        kit::System::setClipboardText(platform::Yaml::render(DiscogsResultsItem::toAnonymousObject(*_stateData)));
}

void TitleDescDiscogsColumnRenderer::onOpenToSite(kit::Event&)
{
    if (!_stateData)
        return;
    const QUrl page = releasePage(_stateData->uri());
    // A rejected address is traced without its text and nothing opens.
    if (!page.isValid()) {
        platform::trace(QStringLiteral("Open in Discogs: the result's page address is not a path on the site"));
        return;
    }
    kit::System::openURL(page.toString(QUrl::FullyEncoded));
}

} // namespace tesmora
