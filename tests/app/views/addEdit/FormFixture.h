#pragma once

// The entry form on a shown (offscreen) window, over the program's own stores (the test
// process's storage folder) made for each test, with helpers to choose a picture and to
// find alerts.
#include "app/WithProgramStores.h"
#include "app/themes/StageFixture.h"

#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/display/Bitmap.h"
#include "kit/popups/PopUpManager.h"
#include "kit/time/Timeout.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/SamplePicture.h"
#include "support/TestSupport.h"
#include "ui/CoverBrowser.h"
#include "ui/ImageCropper.h"
#include "views/addEdit/AddEditKestoItem.h"

#include <QTest>

namespace tesmora::test {

struct FormFixture : WithProgramStores, StageFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }

    FormFixture()
    {
        // Saves wait for the first load; have it done.
        DataManager* loaded = store();
        loaded->loadCollection();
        EXPECT_TRUE(testing_support::waitUntil([loaded] { return !loaded->isLoading(); }));
        savedListener.add(GlobalEventDispatcher::getInstance(), DataManagerEvent::ITEM_SAVED,
                          [this](kit::Event&) { ++saves; });
    }
    ~FormFixture() override { closeAlerts(); }

    DataManager* store() const { return DataManager::getInstance(); }
    int entries() const { return store()->getCollection()->length(); }

    // A new form for item (null: a new entry), shown and validated once.
    AddEditKestoItem* open(const AddEditKestoItem::Item& item = nullptr)
    {
        auto* form = new AddEditKestoItem;
        form->set_editingItem(item);
        form->setSize(880, 680);
        return place(form, 10, 10);
    }
    // Lets the form's 200 ms steps run.
    static void settle() { EXPECT_TRUE(testing_support::waitUntil([] { return kit::pendingTimeouts() == 0; })); }

    // Chooses a picture of its own size (each call another), as the file dialog would,
    // and waits until the chooser shows it.
    static void choosePicture(AddEditKestoItem& form)
    {
        static int calls = 0;
        const int width = 200 + 10 * (++calls % 20);
        form.coverBrowser()->loadImageBytes(testing_support::samplePicture(width, 200));
        ASSERT_TRUE(testing_support::waitUntil([&] {
            const ImageCropper* cropper = form.coverBrowser()->cropper();
            return cropper->hasImage() && cropper->bitmap()->bitmapData().width() == width;
        }));
    }

    // Alerts on screen, newest last.
    std::vector<kit::Alert*> alerts() const
    {
        std::vector<kit::Alert*> shown;
        for (kit::Alert* alert : window->findChildren<kit::Alert*>()) {
            if (kit::PopUpManager::isPopUp(alert))
                shown.push_back(alert);
        }
        return shown;
    }
    void closeAlerts()
    {
        for (kit::Alert* alert : alerts())
            kit::PopUpManager::removePopUp(alert);
    }

    int saves = 0;
    kit::ScopedListeners savedListener;
};

} // namespace tesmora::test
