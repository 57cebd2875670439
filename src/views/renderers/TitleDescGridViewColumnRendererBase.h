#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"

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
class TesmoraItem;

// The "Title, description" cell of the collection grid: a square cover thumbnail with a
// magnifier over its bottom right corner, and beside it the artist, the title, the entry's
// one-line summary and "Copy to clipboard" (the entry as YAML text).
//
// Thumbnails at an "https://" address (Discogs imports) come through the throttled, cached
// DiscogsThumbnailLoader; any other source (a local path, another scheme) loads directly.
// A pending download is cancelled when the cell is reset, shows another thumbnail, or is
// destroyed, so no late answer reaches a cell that moved on or is gone. The magnifier
// keeps working after the grid reuses the cell for another row. Texts are plain.
class TitleDescGridViewColumnRendererBase : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    inline static const QString ZOOM_ICON = QStringLiteral("images/icoThumbZoom.png");
    inline static const QString COPY_TEXT = QStringLiteral("Copy to clipboard");

    TitleDescGridViewColumnRendererBase();
    ~TitleDescGridViewColumnRendererBase() override;

    // The row's entry; another type of data is taken as none.
    std::any data() const override;
    void set_data(const std::any& value) override;
    const std::shared_ptr<TesmoraItem>& stateData() const { return _stateData; }

    // Before the grid shows another row in the cell: the pending download is cancelled and
    // the thumbnail emptied.
    void resetFields();
    void requestDiscogsThumb(const QString& url);
    void cancelDiscogsRequest();
    kit::LayoutGroup* getThumbnailContainer();

    void onZoomClicked(kit::MouseEvent& event);
    void onCopyClipboard(kit::Event& event);
    // C copies, Z zooms the cover, when the row is the focused grid's current one.
    bool rowKeyDown(const kit::KeyboardEvent& event) override;
    // The clipboard text of an entry: its copy object as block YAML.
    static QString yamlOf(const TesmoraItem& entry);

    int imageSize() const { return _imageSize; }
    kit::AssetLoader* zoom() const { return _zoom; }
    const DiscogsThumbnailLoader::Request& currentRequest() const { return _currentRequest; }
    kit::Label* lblArtist() const { return _lblArtist; }
    kit::Label* lblTitle() const { return _lblTitle; }
    kit::Label* lblDescription() const { return _lblDescription; }
    kit::Button* btnCopy() const { return _btnCopy; }
    BorderedThumbnail* alThumb() const { return _alThumb; }

protected:
    void update() override;
    void initialize() override;
    // Every row of this cell is exactly height pixels, whatever its texts.
    void setRowHeight(double height);

    int _imageSize = 0;

private:
    std::shared_ptr<TesmoraItem> _stateData;
    kit::AssetLoader* _zoom;
    DiscogsThumbnailLoader::Request _currentRequest;
    kit::Label* _lblArtist = nullptr;
    kit::Label* _lblTitle = nullptr;
    kit::Label* _lblDescription = nullptr;
    kit::Button* _btnCopy = nullptr;
    kit::LayoutGroup* _texts = nullptr;
    BorderedThumbnail* _alThumb = nullptr;
    // Between the artist, the title, the description and the button, when they have room.
    static constexpr double TEXT_GAP = 5;
};

} // namespace tesmora
