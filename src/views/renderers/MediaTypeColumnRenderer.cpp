/*
 * Keeps two ready-made icons and switches between them as the cell passes from row to row.
 * set_data only stores the entry and marks the data invalid; the next update reads the entry's
 * type and picks the icon. The cell owns the icons until initialize adds them as children.
 */
#include "views/renderers/MediaTypeColumnRenderer.h"

#include "kit/controls/AssetLoader.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"

namespace tesmora {

MediaTypeColumnRenderer::MediaTypeColumnRenderer()
    : _imgVinyl(new kit::AssetLoader(ICON_VINYL)), _imgCD(new kit::AssetLoader(ICON_CD))
{
}

MediaTypeColumnRenderer::~MediaTypeColumnRenderer()
{
    // Icons not yet added (the cell never initialised) are still ours.
    for (kit::AssetLoader* icon : {_imgVinyl, _imgCD}) {
        // An icon with a parent belongs to the display tree; deleting it here as well would free
        // it twice.
        if (icon && !icon->parent())
            delete icon;
    }
}

std::any MediaTypeColumnRenderer::data() const
{
    // Without an entry the result is an empty std::any, not one holding a null pointer, so
    // has_value() tells the two cases apart.
    return _stateData ? std::any(_stateData) : std::any();
}

void MediaTypeColumnRenderer::set_data(const std::any& value)
{
    const auto* entry = std::any_cast<std::shared_ptr<TesmoraItem>>(&value);
    _stateData = entry ? *entry : nullptr;
    setInvalid(kit::InvalidationFlag::DATA);
}

void MediaTypeColumnRenderer::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    set_layout(std::make_shared<kit::AnchorLayout>());
    for (kit::AssetLoader* icon : {_imgVinyl, _imgCD}) {
        auto place = std::make_shared<kit::AnchorLayoutData>();
        // Both icons get the same place, since at most one is shown at a time.
        place->set_left(15);
        place->set_verticalCenter(0);
        icon->set_layoutData(place);
        addChild(icon);
    }
    LayoutGroupItemRenderer::initialize();
}

// An icon that is merely invisible would still take part in the layout, so the two flags change
// together.
void MediaTypeColumnRenderer::show(kit::AssetLoader* icon, bool shown)
{
    icon->set_visible(shown);
    icon->set_includeInLayout(shown);
}

void MediaTypeColumnRenderer::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _stateData) {
        const QString& type = _stateData->type();
        // The match is exact, including case: "vinyl" would show no icon.
        show(_imgVinyl, type == QLatin1String("Vinyl"));
        show(_imgCD, type == QLatin1String("CD"));
    }
    LayoutGroupItemRenderer::update();
}

} // namespace tesmora
