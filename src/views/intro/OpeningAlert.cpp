/*
 * Builds a popup notice and takes it down again. The constructor sizes the window, initialize
 * fills it with a column of labels and a check box, and two handlers do the rest. A change of the
 * box goes straight to AppManager, so closing has nothing left to save. The CLOSE event takes the
 * window off the popup manager and then schedules its deletion.
 */
#include "views/intro/OpeningAlert.h"

#include "scripts/managers/AppManager.h"
#include "scripts/services/ProductSite.h"
#include "themes/AppTheme.h"

#include "kit/controls/Check.h"
#include "kit/controls/Label.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

constexpr double SIZE_SHARE = 0.6;
constexpr quint32 BACKGROUND = 0xF8F8F8;

struct AlertLine {
    QString text;
    double size;
    quint32 colour;
    bool wrapped; // centred, 80 % wide, word-wrapped
};

} // namespace

OpeningAlert::OpeningAlert()
{
    set_closeEnabled(true);
    // Without a top-level application no size is set here. An application of 1000 by 700 gives a
    // popup of 600 by 420, worked out once and not adjusted in this class afterwards.
    if (kit::Control* top = kit::PopUpManager::topLevelApplication()) {
        set_width(top->width() * SIZE_SHARE);
        set_height(top->height() * SIZE_SHARE);
    }
}

OpeningAlert::~OpeningAlert() = default;

void OpeningAlert::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(18);
    layout->setPadding(10);
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    layout->set_verticalAlign(kit::VerticalAlign::TOP);
    set_layout(layout);
    set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(BACKGROUND)));

    const AlertLine lines[] = {
        {QStringLiteral("Note!!"), 33, 0x292929, false},
        {QStringLiteral("This is an Alpha release of Tesmora."), 26, 0x50BE06, false},
        {QStringLiteral("This means that although it is functional, it is still very raw - like a working skeleton "
                        "without its flesh."),
         22, 0x333333, true},
        {QStringLiteral("In the coming days, you will receive update notifications while running Tesmora, and you "
                        "will be able to update your copy to the latest version automatically."),
         22, 0x2C1DCF, true},
        {QStringLiteral("This is a self-hosted project. Please feel free to raise any complaints or requests directly "
                        "at the following address:\n") +
             ProductSite::contactAddress(),
         26, 0xCF321D, true},
    };
    for (const AlertLine& line : lines) {
        auto* label = new kit::Label(line.text);
        kit::TextFormat format(AppTheme::DEFAULT_FONT, line.size, line.colour, true);
        if (line.wrapped) {
            format.align = kit::TextFormatAlign::CENTER;
            label->set_wordWrap(true);
            label->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80));
        }
        label->set_textFormat(format);
        addChild(label);
    }
    // Kept out of the table because it wraps but takes neither the centred alignment nor the 80 %
    // width, and has bottom padding of its own.
    auto* happy = new kit::Label(QStringLiteral("Happy Collecting!"));
    happy->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 30, 0x0BF707, true));
    happy->set_wordWrap(true);
    happy->set_paddingBottom(6);
    addChild(happy);

    _check = new kit::Check(QStringLiteral("Do not show again"));
    _check->addEventListener(kit::Event::CHANGE, this, &OpeningAlert::onDNSselected);
    addChild(_check);

    addEventListener(kit::Event::CLOSE, this, &OpeningAlert::onCloseEvent);
    TitleWindow::initialize();
}

void OpeningAlert::onDNSselected(kit::Event&)
{
    // Passes the box's state both ways, so unticking it before closing stores false again.
    AppManager::getInstance()->saveDNSWelcomeMessage(_check->selected());
}

void OpeningAlert::onCloseEvent(kit::Event&)
{
    // Once removed, the window is no longer a popup, so a second CLOSE arriving before the
    // deletion runs ends here.
    if (!kit::PopUpManager::isPopUp(this))
        return;
    kit::PopUpManager::removePopUp(this);
    // The object is still handling its own event. deleteLater waits for the event loop, while a
    // plain delete would destroy it under the running handler.
    deleteLater();
}

} // namespace tesmora
