/*
 * Shows a panel with a picture beside a column of text, and switches that column between a yes/no
 * question and a progress face. Both faces are built in initialize and swapped by visibility, so
 * switching creates nothing. The user's choices leave as plain events, and the download itself is
 * up to whoever listens. With isArbitraryDownload set, the question is skipped and the
 * confirmation goes out during initialize.
 */
#include "views/components/UpdateNotification.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/skins/RectangleSkin.h"
#include "ui/TypingLoopLabel.h"
#include "themes/AppTheme.h"

namespace tesmora {
namespace {

constexpr quint32 PANEL_COLOR = 0xE1E1E1;
constexpr double TEXT_SIZE = 15;
const QString PICTURE = QStringLiteral("images/imgClown.png");

kit::Label* textLine(const QString& text, bool bold = false)
{
    auto* label = new kit::Label(text);
    label->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, TEXT_SIZE, {}, bold));
    return label;
}

// Sets both flags together: a part that is merely invisible would still take up room in its column
// and leave a gap.
void showPart(kit::Control* control, bool shown)
{
    control->set_visible(shown);
    control->set_includeInLayout(shown);
}

} // namespace

UpdateNotification::UpdateNotification()
{
    // Stops the label's animation once the view is off the stage. The target test ignores a
    // removal reported by something inside the view, and the label is null if initialize has not
    // run.
    addEventListener(kit::Event::REMOVED_FROM_STAGE, [this](kit::Event& e) {
        if (e.target() == this && _loopLabel)
            _loopLabel->stop();
    });
}

UpdateNotification::~UpdateNotification() = default;

void UpdateNotification::set_progressLoaded(double value)
{
    _progressLoaded = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void UpdateNotification::initialize()
{
    set_layout(std::make_shared<kit::AnchorLayout>());

    _rootContainer = new kit::LayoutGroup;
    _rootContainer->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(PANEL_COLOR)));
    _rootContainer->set_layoutData(kit::AnchorLayoutData::center());
    auto rootLayout = std::make_shared<kit::HorizontalLayout>();
    rootLayout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    rootLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    rootLayout->set_gap(10);
    rootLayout->setPadding(30);
    _rootContainer->set_layout(rootLayout);
    addChild(_rootContainer);

    _rootContainer->addChild(new kit::AssetLoader(PICTURE));

    auto* column = new kit::LayoutGroup;
    auto columnLayout = std::make_shared<kit::VerticalLayout>();
    columnLayout->set_gap(4);
    column->set_layout(columnLayout);
    _rootContainer->addChild(column);

    // The flag is read here and again at the end of initialize, so it must be set before the view
    // initializes; a later change does not alter the title or the face.
    _lblTitle = textLine(isArbitraryDownload ? QStringLiteral("Downloading") : QStringLiteral("Updates!!"), true);
    column->addChild(_lblTitle);
    _lblVersionInformation = textLine(QStringLiteral("New version is available."));
    column->addChild(_lblVersionInformation);
    _lblConfirmMessage = textLine(QStringLiteral("Do you want to download it and install?"));
    column->addChild(_lblConfirmMessage);

    _yesNoContainer = new kit::LayoutGroup;
    auto rowLayout = std::make_shared<kit::HorizontalLayout>();
    rowLayout->set_paddingTop(20);
    rowLayout->set_gap(6);
    _yesNoContainer->set_layout(rowLayout);
    // The row spans the column's width, which gives the 30 of each button below a width to be a
    // share of; the two leave the rest of the row empty.
    _yesNoContainer->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    _btnYes = new kit::Button(QStringLiteral("Yes"));
    _btnYes->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(30));
    _btnYes->addEventListener(kit::Button::TRIGGER, this, &UpdateNotification::onYesButtonClicked);
    _yesNoContainer->addChild(_btnYes);
    _btnNo = new kit::Button(QStringLiteral("No"));
    _btnNo->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(30));
    _btnNo->addEventListener(kit::Button::TRIGGER, this, &UpdateNotification::onCloseEvent);
    _yesNoContainer->addChild(_btnNo);
    column->addChild(_yesNoContainer);

    _progressContainer = new kit::LayoutGroup;
    auto progressLayout = std::make_shared<kit::VerticalLayout>();
    progressLayout->set_gap(6);
    _progressContainer->set_layout(progressLayout);
    // Its own width, not a share of the column's: under the short texts of the arbitrary
    // face a share would be narrower than "Cancel Download" and the button would stick out
    // of the panel. Nothing in it is sized by share, so the wider faces look the same.
    showPart(_progressContainer, false);
    _loopLabel = new TypingLoopLabel;
    _progressContainer->addChild(_loopLabel);
    // Runs from here on, even though its container is still hidden, so the progress face needs no
    // start call when it appears.
    _loopLabel->start();
    _btnCancelDownload = new kit::Button(QStringLiteral("Cancel Download"));
    _btnCancelDownload->addEventListener(kit::Button::TRIGGER, this, &UpdateNotification::onCancelDownloadEvent);
    _progressContainer->addChild(_btnCancelDownload);
    column->addChild(_progressContainer);

    // The header comes after the content.
    TitleWindow::initialize();

    // Comes last because it changes labels and containers built above and then dispatches the
    // confirmation. A listener has to be added before the view initializes, or it misses that
    // event.
    if (isArbitraryDownload)
        showArbitraryDownloadView();
}

void UpdateNotification::update()
{
    TitleWindow::update();
}

// Reaches the same state as a click on Yes, but with the question's text hidden and the version
// line reused for the download. The event goes out after the switch, as it does there.
void UpdateNotification::showArbitraryDownloadView()
{
    _lblVersionInformation->set_text(QStringLiteral("Downloading "));
    showPart(_lblConfirmMessage, false);
    showProgressFace();
    dispatchPlain(EVENT_UPDATE_CONFIRM);
}

// There is no way back to the question in this class: after a cancelled download the progress face
// stays until the owner removes the view.
void UpdateNotification::showProgressFace()
{
    showPart(_yesNoContainer, false);
    showPart(_progressContainer, true);
}

void UpdateNotification::onYesButtonClicked(kit::Event&)
{
    // The face changes first, so a listener of the confirmation finds the progress face.
    showProgressFace();
    dispatchPlain(EVENT_UPDATE_CONFIRM);
}

void UpdateNotification::onCloseEvent(kit::Event&)
{
    // Sends the same event as the cancel button of the progress face, so a listener that must tell
    // a refusal from an aborted download has to remember whether a confirmation came first. The
    // view does not close itself.
    dispatchPlain(EVENT_UPDATE_CANCEL);
}

void UpdateNotification::onCancelDownloadEvent(kit::Event&)
{
    dispatchPlain(EVENT_UPDATE_CANCEL);
}

void UpdateNotification::dispatchPlain(const QString& type)
{
    // Neither bubbling nor cancelable: listeners must be added to this view itself, as a parent
    // does not receive the event.
    kit::Event event(type, false, false);
    dispatchEvent(event);
}

} // namespace tesmora
