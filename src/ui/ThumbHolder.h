#pragma once

#include "kit/layout/LayoutGroup.h"

namespace kit {
class AssetLoader;
class MouseEvent;
} // namespace kit

namespace tesmora {

class ThumbnailProcessor;

// A square box showing a cover picture as a thumbnail of a fixed side, with a zoom icon
// in its lower right corner and, on request, a media-type (vinyl) icon in its upper left.
// A new path replaces the picture once it has loaded; until then the previous one stays.
class ThumbHolder : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString ZOOM_ICON = QStringLiteral("images/icoThumbZoom.png");
    inline static const QString MEDIA_TYPE_ICON = QStringLiteral("images/icoVinyl.png");
    inline static const QString ZOOM_TOOL_TIP = QStringLiteral("Cover image");

    explicit ThumbHolder(int imageSize);

    // File path of the picture; an empty path loads nothing and keeps what is shown.
    const QString& path() const { return _path; }
    void set_path(const QString& value);
    // Once shown, the media-type icon stays, also when this is turned off again.
    bool showMediaType() const { return _showMediaType; }
    void set_showMediaType(bool value);
    // Empties the box.
    void reset();

    int imageSize() const { return _imageSize; }
    // The parts, built by initialize (iconMediaType on first need); null before.
    ThumbnailProcessor* thumb() const { return _thumb; }
    kit::AssetLoader* zoom() const { return _zoom; }
    kit::AssetLoader* iconMediaType() const { return _iconMediaType; }

    void dispose() override;

protected:
    void initialize() override;
    void update() override;

private:
    // What the zoom icon opens is not decided yet: it carries the hand and the tool tip.
    void onZoomClicked(kit::MouseEvent& event);

    ThumbnailProcessor* _thumb = nullptr;
    int _imageSize;
    kit::AssetLoader* _zoom = nullptr;
    kit::AssetLoader* _iconMediaType = nullptr;
    QString _path;
    bool _showMediaType = false;
};

} // namespace tesmora
