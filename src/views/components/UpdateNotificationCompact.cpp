/*
 * Draws a one-line update bar that moves through an offer button, a download question, a progress
 * line and an install question. User clicks swap one face for the next, and accepting a download,
 * cancelling it or accepting the install is reported to listeners by event; the download itself
 * runs elsewhere. The host feeds state back through the setters: the version brings out the
 * button, progress is stored and drawn at the next update(), and the ready flag brings up the
 * install question. Faces are built anew each time and held through guarded pointers, which read
 * null once a dropped face is deleted.
 */
#include "views/components/UpdateNotificationCompact.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/Label.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/skins/RectangleSkin.h"
#include "views/components/UpdateNotification.h"
#include "themes/AppTheme.h"

#include <cmath>

namespace tesmora {
namespace {

constexpr quint32 FRAME_FILL = 0x171717;
constexpr quint32 FRAME_BORDER = 0x4F4F4F;
constexpr double FRAME_HEIGHT = 38;
constexpr double PICTURE_BUTTON_SIZE = 21;
const QString GREEN_TICK = QStringLiteral("theme/images/btnRoundGreenTick.png");
const QString GREY_CROSS = QStringLiteral("theme/images/btnRoundGreyCross.png");
const QString RED_CROSS = QStringLiteral("theme/images/btnRoundRedCross.png");

} // namespace

UpdateNotificationCompact::UpdateNotificationCompact() = default;

UpdateNotificationCompact::~UpdateNotificationCompact() = default;

// Adding 0.5 before floor rounds to the nearest whole number: 41.5 becomes 42 and gives
// "Downloading... (42%)", while 41.4 gives 41.
QString UpdateNotificationCompact::downloadingText(double progressLoaded)
{
    const double rounded = std::floor(progressLoaded + 0.5);
    return QStringLiteral("Downloading... (") + QString::number(qint64(rounded)) + QStringLiteral("%)");
}

void UpdateNotificationCompact::initialize()
{
    set_layout(std::make_shared<kit::AnchorLayout>());
    _btnUpdate = new kit::Button(QStringLiteral("Update Available"));
    _btnUpdate->addEventListener(kit::Button::TRIGGER, this, &UpdateNotificationCompact::onUpdateOpen);
    addChild(_btnUpdate);
    // A version offered before the view was first shown is not lost, unless a face built
    // meanwhile has taken its place.
    showUpdateButton(!_updateVersion.isNull() && !currentFace());
    kit::LayoutGroup::initialize();
}

// Writes stored progress into the progress face, if one exists; without a bar the value just stays
// in its field. The text takes _progressLoaded as a percentage already, so _progressTotal only
// sets the scale of the bar.
void UpdateNotificationCompact::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _hProgress) {
        _hProgress->set_minimum(0);
        _hProgress->set_maximum(_progressTotal);
        _hProgress->set_value(_progressLoaded);
        if (_lblDownloading)
            _lblDownloading->set_text(downloadingText(_progressLoaded));
    }
    kit::LayoutGroup::update();
}

// Qt treats a null and an empty string as equal, so the null states are compared as well: going
// from null to "" counts as a change and shows the button. Before initialize() there is no button,
// and the version is only stored.
void UpdateNotificationCompact::set_updateVersion(const QString& value)
{
    if (value.isNull() == _updateVersion.isNull() && value == _updateVersion)
        return;
    _updateVersion = value;
    if (_btnUpdate)
        showUpdateButton(!value.isNull());
}

// Acts only on the change to true, so a repeated true does not build a second install bar. Going
// back to false changes the flag and leaves the view as it is.
void UpdateNotificationCompact::set_isInstallerReady(bool value)
{
    if (value == _isInstallerReady)
        return;
    _isInstallerReady = value;
    if (value)
        onDownloadCompletes();
}

void UpdateNotificationCompact::set_progressLoaded(double value)
{
    _progressLoaded = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

// A dropped face stays alive until its deferred deletion runs, so a non-null pointer does not
// prove that it is on show; the parent and child index checks do.
kit::LayoutGroup* UpdateNotificationCompact::currentFace() const
{
    for (kit::LayoutGroup* face : {_containerDownloadConfirm.data(), _containerDownloadProgress.data(),
                                   _containerInstallConfirm.data()})
        if (face && face->parent() && getChildIndex(face) >= 0)
            return face;
    return nullptr;
}

// The common shell of the three faces: a rounded bar of fixed height whose contents are centred
// vertically. The caller fills it, and gap is the space between the parts it adds.
kit::LayoutGroup* UpdateNotificationCompact::frame(double gap)
{
    auto* bar = new kit::LayoutGroup;
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    layout->set_paddingLeft(10);
    layout->set_paddingRight(10);
    layout->set_gap(gap);
    bar->set_layout(layout);
    auto* skin = new kit::RectangleSkin(kit::FillStyle::SolidColor(FRAME_FILL), kit::LineStyle::SolidColor(1, FRAME_BORDER));
    skin->set_cornerRadius(4);
    bar->set_backgroundSkin(skin);
    bar->set_height(FRAME_HEIGHT);
    return bar;
}

// The picture itself acts as the button, with its own click listener; this is why these handlers
// take a MouseEvent while the offer button's handler takes a plain Event.
kit::AssetLoader* UpdateNotificationCompact::pictureButton(const QString& picture,
                                                           void (UpdateNotificationCompact::*onClick)(kit::MouseEvent&))
{
    auto* button = new kit::AssetLoader(picture);
    button->set_buttonMode(true);
    button->set_useHandCursor(true);
    button->set_width(PICTURE_BUTTON_SIZE);
    button->set_height(PICTURE_BUTTON_SIZE);
    button->addEventListener(kit::MouseEvent::CLICK, this, onClick);
    return button;
}

// Groups the buttons so that they sit 4 apart whatever gap the surrounding bar uses; they appear
// left to right in the order of the list.
kit::LayoutGroup* UpdateNotificationCompact::buttonRow(std::initializer_list<kit::DisplayObject*> buttons)
{
    auto* row = new kit::LayoutGroup;
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_gap(4);
    row->set_layout(layout);
    for (kit::DisplayObject* button : buttons)
        row->addChild(button);
    return row;
}

// The version is copied into the text here, so a version set while the question is open does not
// change its wording.
kit::LayoutGroup* UpdateNotificationCompact::generateDownloadConfirmation()
{
    kit::LayoutGroup* bar = frame(6);
    _lblDownloadConfirm = new kit::Label(QStringLiteral("Version ") + _updateVersion + QStringLiteral(": Download now?"));
    _lblDownloadConfirm->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 14, 0xF3F3F3));
    bar->addChild(_lblDownloadConfirm);
    bar->addChild(buttonRow({pictureButton(GREEN_TICK, &UpdateNotificationCompact::onDownloadAccept),
                             pictureButton(GREY_CROSS, &UpdateNotificationCompact::onDownloadCancel)}));
    return bar;
}

// Keeps the label and the bar in fields because update() writes to them later. The text starts at
// 0% until the next refresh that finds the data invalid.
kit::LayoutGroup* UpdateNotificationCompact::generateDownloadProgress()
{
    kit::LayoutGroup* bar = frame(8);
    auto* column = new kit::LayoutGroup;
    column->set_layout(std::make_shared<kit::VerticalLayout>());
    _lblDownloading = new kit::Label(downloadingText(0));
    _lblDownloading->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 12, 0x999999));
    column->addChild(_lblDownloading);
    _hProgress = new kit::HProgressBar;
    _hProgress->set_width(160);
    column->addChild(_hProgress);
    bar->addChild(column);
    kit::AssetLoader* cancel = pictureButton(RED_CROSS, &UpdateNotificationCompact::onDownloadingCancel);
    cancel->set_toolTip(QStringLiteral("Cancel Download"));
    bar->addChild(cancel);
    return bar;
}

// Reuses _lblDownloadConfirm, so that field points to the label of whichever question was built
// last. There is a tick but no cross: this face offers no way to refuse.
kit::LayoutGroup* UpdateNotificationCompact::generateInstallConfirmation()
{
    kit::LayoutGroup* bar = frame(6);
    _lblDownloadConfirm = new kit::Label(QStringLiteral("An install is ready: Restart now?"));
    _lblDownloadConfirm->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 14, 0x66FF33));
    bar->addChild(_lblDownloadConfirm);
    bar->addChild(buttonRow({pictureButton(GREEN_TICK, &UpdateNotificationCompact::onInstallAccept)}));
    return bar;
}

// Both flags change together: an invisible button that still took part in the layout would leave a
// gap. The button must exist, so callers that can run before initialize() test it first.
void UpdateNotificationCompact::showUpdateButton(bool shown)
{
    _btnUpdate->set_visible(shown);
    _btnUpdate->set_includeInLayout(shown);
}

// Accepts null, which lets onDownloadCompletes() drop faces that were never built. The face leaves
// the view at once, but its memory goes only after the current event has been handled.
void UpdateNotificationCompact::dropFace(kit::LayoutGroup* face)
{
    if (!face)
        return;
    removeChild(face);
    face->deleteLater();
}

void UpdateNotificationCompact::dispatchPlain(const QString& type)
{
    kit::Event event(type, false, false);
    dispatchEvent(event);
}

// Opening the question is a local step and sends no event; listeners hear nothing until the
// download is accepted.
void UpdateNotificationCompact::onUpdateOpen(kit::Event&)
{
    showUpdateButton(false);
    _containerDownloadConfirm = generateDownloadConfirmation();
    addChild(_containerDownloadConfirm);
}

// The progress face is in place before the event goes out, so a listener that reports progress or
// readiness straight away finds the bar to update or replace.
void UpdateNotificationCompact::onDownloadAccept(kit::MouseEvent&)
{
    dropFace(_containerDownloadConfirm);
    _containerDownloadProgress = generateDownloadProgress();
    addChild(_containerDownloadProgress);
    dispatchPlain(UpdateNotification::EVENT_UPDATE_CONFIRM);
}

void UpdateNotificationCompact::onDownloadCancel(kit::MouseEvent&)
{
    // The offer was turned down without telling anyone: the button offers it again.
    dropFace(_containerDownloadConfirm);
    showUpdateButton(true);
}

// The button comes back before listeners are told. One that answers by setting the version to null
// can then hide it; with the order reversed, the button would reappear after that.
void UpdateNotificationCompact::onDownloadingCancel(kit::MouseEvent&)
{
    dropFace(_containerDownloadProgress);
    showUpdateButton(true);
    dispatchPlain(UpdateNotification::EVENT_UPDATE_CANCEL);
}

void UpdateNotificationCompact::onDownloadCompletes()
{
    // Whatever face is shown (the progress one, when callers keep to the order), the install
    // question takes its place: one face at a time.
    dropFace(_containerDownloadProgress);
    dropFace(_containerDownloadConfirm);
    // The ready flag can be set before initialize() has made the button. The install face is then
    // added first, and initialize() sees it through currentFace() and keeps the button hidden.
    if (_btnUpdate)
        showUpdateButton(false);
    _containerInstallConfirm = generateInstallConfirmation();
    addChild(_containerInstallConfirm);
}

// Only reports the choice; the install question stays on show, and the listener decides what
// follows.
void UpdateNotificationCompact::onInstallAccept(kit::MouseEvent&)
{
    dispatchPlain(INSTALL_ACCEPT);
}

} // namespace tesmora
