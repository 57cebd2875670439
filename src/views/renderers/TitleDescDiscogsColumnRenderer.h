#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"

#include <QUrl>
#include <any>
#include <memory>

namespace kit {
class AssetLoader;
class Button;
class KeyboardEvent;
class Label;
class MouseEvent;
} // namespace kit

namespace tesmora {

class BorderedThumbnail;
class DiscogsResultsItem;

// The "Title, description" cell of the Discogs results grid: the result's thumbnail with a
// magnifier over its corner, the artist, the title, a one-line description (label, year,
// country, quantity and format, format descriptions) and the buttons "Copy to clipboard"
// and "Open in Discogs". The thumbnail comes through DiscogsThumbnailLoader; a pending
// request is cancelled when the cell is reset, shows another picture or is destroyed, so
// no late answer reaches a cell that moved on or is gone.
class TitleDescDiscogsColumnRenderer : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    // The Discogs web site: its home page in the attribution link and the base of the
    // release pages. A setting, so a stand-in or a mirror can take its place.
    inline static const QString SITE_ADDRESS_SETTING = QStringLiteral("discogs_site_address");
    inline static const QString DEFAULT_SITE_ADDRESS = QStringLiteral("https://www.discogs.com");
    inline static const QString ZOOM_ICON = QStringLiteral("images/icoThumbZoom.png");
    inline static const QString OPEN_ICON = QStringLiteral("images/icoArrowOutward.png");

    TitleDescDiscogsColumnRenderer();
    ~TitleDescDiscogsColumnRenderer() override;

    static QString siteAddress();
    // The page of a release whose path on the site is uri: the site's address with uri as
    // its path. uri comes from a web answer, so only a path that begins with exactly one
    // "/" is taken (never "//host", "@host" or a bare word, which could point elsewhere);
    // anything else, or a site setting that is no https address, gives an invalid QUrl.
    static QUrl releasePage(const QString& uri);
    // The description line of a result (missing parts read "null").
    static QString descriptionOf(const DiscogsResultsItem& result);

    // The row's result; another type of data is taken as none.
    std::any data() const override;
    void set_data(const std::any& value) override;
    const std::shared_ptr<DiscogsResultsItem>& stateData() const { return _stateData; }

    // Before the grid shows another row in the cell: the pending request and the picture go.
    void resetFields();
    // url by value: the retry action that calls this owns the text it passes, and the
    // first step drops that action.
    void requestDiscogsThumb(QString url);
    void cancelDiscogsRequest();

    void onZoomClicked(kit::MouseEvent& event);
    void onCopyClipboard(kit::Event& event);
    void onOpenToSite(kit::Event& event);
    // On the focused grid's current row: Enter takes the focus to the row's buttons
    // ("Copy to clipboard", then Tab to "Open in Discogs"); C copies, O opens the page,
    // Z zooms the cover.
    bool rowKeyDown(const kit::KeyboardEvent& event) override;

    int imageSize() const { return _imageSize; }
    const DiscogsThumbnailLoader::Request& currentRequest() const { return _currentRequest; }
    kit::AssetLoader* zoom() const { return _zoom; }
    kit::Label* lblArtist() const { return _lblArtist; }
    kit::Label* lblTitle() const { return _lblTitle; }
    kit::Label* lblDescription() const { return _lblDescription; }
    kit::Button* btnCopy() const { return _btnCopy; }
    kit::Button* btnOpen() const { return _btnOpen; }
    BorderedThumbnail* alThumb() const { return _alThumb; }

protected:
    void update() override;
    void initialize() override;

private:
    kit::LayoutGroup* getThumbnailContainer();

    std::shared_ptr<DiscogsResultsItem> _stateData;
    kit::AssetLoader* _zoom;
    // Holds the magnifier until the thumbnail area takes it.
    std::unique_ptr<kit::AssetLoader> _unplacedZoom;
    DiscogsThumbnailLoader::Request _currentRequest;
    int _imageSize = 150;
    kit::Label* _lblArtist = nullptr;
    kit::Label* _lblTitle = nullptr;
    kit::Label* _lblDescription = nullptr;
    kit::Button* _btnCopy = nullptr;
    kit::Button* _btnOpen = nullptr;
    BorderedThumbnail* _alThumb = nullptr;
};

} // namespace tesmora
