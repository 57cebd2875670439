#include "views/renderers/TitleDescAlertColumnRenderer.h"

#include "kit/controls/Label.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "platform/DateText.h"
#include "scripts/utils/BorderedThumbnail.h"
#include "scripts/vos/AlertItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"

namespace tesmora {

TitleDescAlertColumnRenderer::TitleDescAlertColumnRenderer()
{
    set_minHeight(80);
}

std::any TitleDescAlertColumnRenderer::data() const
{
    return _stateData ? std::any(_stateData) : std::any();
}

void TitleDescAlertColumnRenderer::set_data(const std::any& value)
{
    const auto* alert = std::any_cast<std::shared_ptr<AlertItem>>(&value);
    _stateData = alert ? *alert : nullptr;
    setInvalid(kit::InvalidationFlag::DATA);
}

void TitleDescAlertColumnRenderer::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_paddingLeft(12);
    layout->set_paddingRight(12);
    layout->set_paddingTop(10);
    layout->set_paddingBottom(10);
    layout->set_gap(10);
    set_layout(layout);

    _alThumb = new BorderedThumbnail();
    _alThumb->setSize(_imageSize, _imageSize);
    addChild(_alThumb);

    auto* texts = new kit::LayoutGroup();
    auto column = std::make_shared<kit::VerticalLayout>();
    column->set_gap(0);
    texts->set_layout(column);
    texts->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    _lblTitle = new kit::Label();
    _lblDescription = new kit::Label();
    for (kit::Label* label : {_lblTitle, _lblDescription}) {
        label->set_wordWrap(true);
        label->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
        texts->addChild(label);
    }
    addChild(texts);
    LayoutGroupItemRenderer::initialize();
}

void TitleDescAlertColumnRenderer::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _alThumb) {
        const TesmoraItem* entry = _stateData ? _stateData->kestoItem().get() : nullptr;
        if (entry) {
            if (_alThumb->source() != entry->thumbImage())
                _alThumb->set_source(entry->thumbImage());
            _lblTitle->set_text(entry->title());
            const QDateTime& cleaned = entry->lastCleanedOn();
            _lblDescription->set_text(QStringLiteral("Last cleaned: ") +
                                      (cleaned.isValid() ? platform::formatDateText(cleaned)
                                                         : QStringLiteral("Unknown")));
        } else {
            // No entry to read: the empty frame and a placeholder, never a field of nothing.
            _alThumb->cancelLoad();
            _lblTitle->set_text(_stateData ? ORPHAN_TITLE : QString());
            _lblDescription->set_text(_stateData ? QStringLiteral("Last cleaned: Unknown") : QString());
        }
    }
    LayoutGroupItemRenderer::update();
}

void TitleDescAlertColumnRenderer::resetFields()
{
    if (_alThumb)
        _alThumb->cancelLoad();
}

} // namespace tesmora
