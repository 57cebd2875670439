/*
 * Shows one reminder as a list cell: the picture, title and last cleaned date of the entry behind
 * it. initialize builds the child controls; set_data stores the reminder and marks DATA invalid,
 * and the next update reads the entry through it and fills the children. That split lets a reused
 * cell take another row without rebuilding its controls. resetFields drops the picture between
 * rows.
 */
#include "views/renderers/TitleDescAlertColumnRenderer.h"

#include "kit/controls/Label.h"
#include "platform/DateText.h"
#include "scripts/vos/AlertItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"
#include "ui/BorderedThumbnail.h"
#include "views/renderers/TitleDescCellParts.h"

namespace tesmora {

TitleDescAlertColumnRenderer::TitleDescAlertColumnRenderer()
{
    // The 60 px picture plus the row's 10 px padding above and below: 60 + 10 + 10 = 80.
    set_minHeight(80);
}

std::any TitleDescAlertColumnRenderer::data() const
{
    return _stateData ? std::any(_stateData) : std::any();
}

void TitleDescAlertColumnRenderer::set_data(const std::any& value)
{
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so foreign
    // data clears the cell's reminder.
    const auto* alert = std::any_cast<std::shared_ptr<AlertItem>>(&value);
    _stateData = alert ? *alert : nullptr;
    setInvalid(kit::InvalidationFlag::DATA);
}

void TitleDescAlertColumnRenderer::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    set_layout(titleDescRowLayout(10));

    _alThumb = new BorderedThumbnail();
    _alThumb->setSize(_imageSize, _imageSize);
    addChild(_alThumb);

    auto* texts = titleDescTextColumn(0, {&_lblTitle, &_lblDescription});
    // There is no artist label here, hence the null. At 60 px the caps come to one title line and
    // two description lines.
    limitTitleDescLines(_imageSize, nullptr, _lblTitle, _lblDescription);
    addChild(texts);
    LayoutGroupItemRenderer::initialize();
}

void TitleDescAlertColumnRenderer::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _alThumb) {
        const TesmoraItem* entry = _stateData ? _stateData->kestoItem().get() : nullptr;
        if (entry) {
            const QString& thumb = entry->thumbImage();
            if (thumb.isEmpty()) {
                // No picture: the idle frame, whatever this cell showed before.
                _alThumb->cancelLoad();
            } else if (_alThumb->source() != thumb) {
                // From the idle frame, with the hourglass while the picture is read.
                _alThumb->cancelLoad();
                _alThumb->showLoading();
                _alThumb->set_source(thumb);
            }
            _lblTitle->set_text(entry->title());
            const QDateTime& cleaned = entry->lastCleanedOn();
            _lblDescription->set_text(QStringLiteral("Last cleaned: ") +
                                      (cleaned.isValid() ? platform::formatDateText(cleaned)
                                                         : QStringLiteral("Unknown")));
        } else {
            // No entry to read: the empty frame and a placeholder, never a field of nothing.
            _alThumb->cancelLoad();
            // Without a reminder both texts are blanked, so nothing of the cell's previous row
            // stays visible.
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
