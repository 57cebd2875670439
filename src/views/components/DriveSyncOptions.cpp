/*
 * Builds a heading over a row of two buttons and turns their triggers into calls on the shared
 * SyncEngine. A backup goes to the engine at once, while a restore waits for the answer to an
 * alert, which arrives in a callback. Both paths end in reportAction, so a host hears of a choice
 * through one event and need not know the buttons.
 */
#include "views/components/DriveSyncOptions.h"

#include "scripts/drive/SyncEngine.h"
#include "themes/AppTheme.h"

#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/skins/RectangleSkin.h"

#include <QPointer>

namespace tesmora {
namespace {

constexpr quint32 PANEL_COLOUR = 0xFFFFFF;
constexpr quint32 ROW_COLOUR = 0xFFFFCC;
constexpr quint32 ROW_BORDER = 0xBAAECC;

} // namespace

DriveSyncOptions::DriveSyncOptions() = default;
DriveSyncOptions::~DriveSyncOptions() = default;

void DriveSyncOptions::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    layout->set_gap(6);
    layout->setPadding(10);
    set_layout(layout);
    set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(PANEL_COLOUR)));

    auto* heading = new kit::Label(QStringLiteral("|+ Alpha Release Limited Drive Sync Options +|"));
    heading->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, {}, true));
    addChild(heading);

    auto rowLayout = std::make_shared<kit::HorizontalLayout>();
    rowLayout->set_gap(10);
    rowLayout->setPadding(6);
    auto* row = new kit::LayoutGroup;
    row->set_layout(rowLayout);
    row->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    row->set_backgroundSkin(
        new kit::RectangleSkin(kit::FillStyle::SolidColor(ROW_COLOUR), kit::LineStyle::SolidColor(1, ROW_BORDER)));
    _btnBackup = new kit::Button(QStringLiteral("Backup \u2191Drive"));
    _btnBackup->addEventListener(kit::Button::TRIGGER, this, &DriveSyncOptions::onStartUploadSync);
    row->addChild(_btnBackup);
    _btnRestore = new kit::Button(QStringLiteral("Restore \u2193Drive"));
    _btnRestore->addEventListener(kit::Button::TRIGGER, this, &DriveSyncOptions::onStartDownloadSync);
    row->addChild(_btnRestore);
    addChild(row);

    kit::LayoutGroup::initialize();
}

void DriveSyncOptions::onStartUploadSync(kit::Event&)
{
    SyncEngine::getInstance()->backupToDrive();
    // Sent without looking at how the engine took the request: the event says that a choice was
    // made, not that a transfer is running.
    reportAction();
}

void DriveSyncOptions::onStartDownloadSync(kit::Event&)
{
    // This pointer turns null when the panel is destroyed, which lets the callback test it; a
    // captured raw pointer would dangle.
    QPointer<DriveSyncOptions> self(this);
    kit::Alert::show(
        RESTORE_NOTE, QStringLiteral("Note!"), {QStringLiteral("Continue"), QStringLiteral("Cancel")},
        [self](const QString& chosen) {
            // The answer is compared with the button's text, so this string and the one in the
            // button list must change together.
            if (chosen != QStringLiteral("Continue"))
                return;
            // The engine is reached without the panel, so a confirmed restore starts even when the
            // panel is gone; only the report depends on it.
            SyncEngine::getInstance()->restoreFromDrive();
            // The panel may have gone while the alert was open.
            if (self)
                self->reportAction();
        },
        this);
}

// Both handlers call this last, since a listener may close the panel's host in answer, as
// DriveSyncOptionsPopup does.
void DriveSyncOptions::reportAction()
{
    kit::Event taken(EVENT_ACTION_TAKEN, true, true);
    dispatchEvent(taken);
}

} // namespace tesmora
