/*
 * Keeps the title as a plain string and copies it to the label during validation, so set_title
 * also works before initialize has made the label.
 */
#include "views/components/FormHeader.h"

#include "kit/controls/Label.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/skins/UnderlineSkin.h"
#include "kit/text/TextFormat.h"

namespace tesmora {

FormHeader::FormHeader(const QString& title)
{
    // Without an argument the title becomes empty: the empty string differs from the field's
    // initial "Search" and replaces it.
    set_title(title);
}

void FormHeader::set_title(const QString& value)
{
    if (value == _title)
        return;
    _title = value;
    // Only marks the data as changed; several titles set before the next validation cost one label
    // update, with the last one.
    setInvalid(kit::InvalidationFlag::DATA);
}

void FormHeader::initialize()
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    set_layout(layout);
    set_height(60);
    set_backgroundSkin(new kit::UnderlineSkin(kit::FillStyle::None(), kit::LineStyle::SolidColor(1, 0xCCCCCC)));

    _lblTitle = new kit::Label;
    _lblTitle->set_textFormat(kit::TextFormat(kit::TextFormat::SANS, 15, 0x666666, true));
    _lblTitle->set_wordWrap(true);
    _lblTitle->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(90));
    addChild(_lblTitle);
    LayoutGroup::initialize();
}

void FormHeader::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA))
        _lblTitle->set_text(_title);
    LayoutGroup::update();
}

} // namespace tesmora
