/*
 * Builds a form for one collection entry, fills it from an existing entry or leaves it for a new
 * one, and writes it back on Save. The controls are created in initialize() and filled in
 * update(), with the acquisition part following on a timer. Save passes a chain of checks that
 * stops at the first refusal; then the picture, the entry and its reminder are stored in that
 * order, so a failure leaves the later steps undone. _editingItem is the shared state: null means
 * a new entry, and a successful Save sets it, so the next Save edits that same entry.
 */
#include "views/addEdit/AddEditKestoItem.h"

#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/StringValidator.h"
#include "kit/controls/TextArea.h"
#include "kit/controls/TextInput.h"
#include "kit/controls/ValidationResultEvent.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "platform/DateText.h"
#include "platform/Trace.h"
#include "scripts/data/CDType.h"
#include "scripts/data/CoverPictures.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/UIDUtil.h"
#include "scripts/data/VinylSizeType.h"
#include "scripts/data/VinylSpeedType.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/Grading.h"
#include "scripts/vos/MusicEntryType.h"
#include "scripts/vos/TesmoraItem.h"
#include "ui/CoverBrowser.h"
#include "ui/StarRating.h"
#include "views/components/AdditionalDescriptions.h"
#include "views/components/DateSelector.h"
#include "views/components/FormHeader.h"
#include "views/components/acquisitionComponent/AcquisitionDetails.h"
#include "views/components/acquisitionComponent/AcquisitionPurchased.h"
#include "views/components/acquisitionComponent/AcquisitionTab.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace tesmora {

namespace {

// One delay for two sets of timers: those of generateCleanupFields() that dim the date selectors,
// and those of setupEditItemFields() that give them their final state. The second set has to run
// after the first, or an entry with cleanups would end up with dimmed dates.
constexpr double STEP_DELAY = 200;
// The usual range of the disc stepper, and its starting value. keepStoredChoices() widens the
// range for an entry outside it, so code that reads a disc count must not count on 1 to 30.
constexpr int MIN_DISCS = 1;
constexpr int MAX_DISCS = 30;

// Makes a new collection on each call, so two lists built from the same values can be changed
// separately. The template matches only a std::vector; the Qt lists need the two overloads below.
template <typename T>
std::shared_ptr<kit::ArrayCollection<T>> listOf(const std::vector<T>& items)
{
    return std::make_shared<kit::ArrayCollection<T>>(items);
}

std::shared_ptr<kit::ArrayCollection<QString>> listOf(const QStringList& items)
{
    return std::make_shared<kit::ArrayCollection<QString>>(std::vector<QString>(items.begin(), items.end()));
}

// The elements stay int, because gradeText and selectedNumber() look for an int in the selected
// item; grades held as text would show as empty and be saved as 0.
std::shared_ptr<kit::ArrayCollection<int>> listOf(const QList<int>& items)
{
    return std::make_shared<kit::ArrayCollection<int>>(std::vector<int>(items.begin(), items.end()));
}

// Gives the item the layout data of a vertical column, at full width. A caller that puts it in a
// row must replace that data with a HorizontalLayoutData, as the year, country and condition
// fields do.
kit::FormItem* formItem(const QString& label, kit::DisplayObject* content, bool required = false)
{
    auto* item = new kit::FormItem(label, content, required);
    item->set_horizontalAlign(kit::HorizontalAlign::JUSTIFY);
    item->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    return item;
}

std::shared_ptr<kit::VerticalLayout> verticalLayout(double gap)
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(gap);
    return layout;
}

// The default layout is built anew for each call, since C++ evaluates a default argument every
// time, so columns never share a layout object by accident. The widths passed for one row are
// meant to add up to 100.
kit::LayoutGroup* column(double percentWidth, std::shared_ptr<kit::ILayout> layout = verticalLayout(10))
{
    auto* group = new kit::LayoutGroup;
    // Full height of the row in look; the row itself takes its height from its tallest
    // column, so a column's share of the height is not given (it would measure as none).
    group->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(percentWidth));
    group->set_layout(std::move(layout));
    return group;
}

// A full-width strip for a vertical parent, whose children take their shares through
// HorizontalLayoutData. As with column(), each call without an argument gets a layout of its own.
kit::LayoutGroup* row(std::shared_ptr<kit::HorizontalLayout> layout = std::make_shared<kit::HorizontalLayout>())
{
    auto* group = new kit::LayoutGroup;
    group->set_layout(std::move(layout));
    group->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    return group;
}

std::shared_ptr<kit::HorizontalLayout> middleRow(double gap)
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    layout->set_gap(gap);
    return layout;
}

void addHeader(kit::ScrollContainer* container, const QString& title)
{
    auto* header = new FormHeader(title);
    header->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    container->addChild(header);
}

// Reads the number behind a selection, whether the std::any holds an int or a double; a double
// loses its fraction, so 3.9 gives 3. With nothing selected, or another type inside, the result is
// 0, which keepStoredChoices() in turn reads as "no year".
int selectedNumber(const kit::PopUpListView* list)
{
    const std::any& item = list->selectedItem();
    if (const int* value = std::any_cast<int>(&item))
        return *value;
    if (const double* value = std::any_cast<double>(&item))
        return static_cast<int>(*value);
    return 0;
}

// Goes through AcquisitionTab, so that the form and the acquisition tabs turn a selection into
// text by the same rule. textItem() is the way back; a change to one needs the matching change to
// the other.
QString selectedText(const std::any& item)
{
    return AcquisitionTab::selectionText(item);
}

std::any textItem(const QString& text)
{
    return AcquisitionTab::selectionOf(text);
}

// The validators' failure text: every error of the results, one per line.
QString errorsOf(const kit::ValidationResultEvent& event)
{
    QString text;
    for (const auto& result : event.results()) {
        if (!result.isError)
            continue;
        // The line break goes in only once there is text before it: errors "A" and "B" give two
        // lines with no blank one at either end, and a single error gives one line.
        if (!text.isEmpty())
            text += u'\n';
        text += result.errorString;
    }
    return text;
}

} // namespace

// Only the data manager is fetched here. The controls come into being in initialize(), so nothing
// that reads them, such as a save or a pre-fill, may run before that.
AddEditKestoItem::AddEditKestoItem() : _dataLocator(DataManager::getInstance()) {}

// The validators hold listeners that call back into this form, so they are detached before its
// members are destroyed.
AddEditKestoItem::~AddEditKestoItem()
{
    releaseValidatorEvents();
}

// Keeps the shared entry itself and not a copy: save() writes into the object the caller handed
// over. The fields are not touched here; they are filled by an update() that finds the DATA flag
// set. A null item makes the form one for a new entry.
void AddEditKestoItem::set_editingItem(const Item& item)
{
    _editingItem = item;
}

// The order of the generate calls is the order of the sections on the screen. The whole tree,
// footer included, is in place before the base class initializes.
void AddEditKestoItem::initialize()
{
    auto layout = verticalLayout(6);
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    set_layout(layout);

    _scroller = new kit::ScrollContainer;
    _scroller->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80, 100));
    _scroller->set_layout(std::make_shared<kit::VerticalLayout>());
    addChild(_scroller);

    generateBasicInformationFields(_scroller);
    generateConditionsFields(_scroller);
    generateHowAndWhenFields(_scroller);
    generateCleanupFields(_scroller);
    generateDetailFields(_scroller);
    generateEndThoughtsFields(_scroller);

    auto footerLayout = std::make_shared<kit::HorizontalLayout>();
    footerLayout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    footerLayout->set_gap(10);
    auto* footer = row(footerLayout);
    addChild(footer);
    _btnSave = new kit::Button(QStringLiteral("Save"));
    _btnSave->addEventListener(kit::Button::TRIGGER, this, &AddEditKestoItem::onSubmitRequest);
    _btnSave->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(10));
    footer->addChild(_btnSave);
    _btnReturn = new kit::Button(QStringLiteral("Return"));
    _btnReturn->addEventListener(kit::Button::TRIGGER, this, &AddEditKestoItem::onCancelForm);
    _btnReturn->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(10));
    footer->addChild(_btnReturn);

    LayoutGroup::initialize();
}

void AddEditKestoItem::generateBasicInformationFields(kit::ScrollContainer* container)
{
    addHeader(container, QStringLiteral("Basic information"));
    auto* body = row();
    container->addChild(body);
    auto* coverColumn = column(46, std::make_shared<kit::AnchorLayout>());
    body->addChild(coverColumn);
    auto* fields = column(54);
    body->addChild(fields);

    _coverBrowser = new CoverBrowser;
    // Every change of the cover arrives at onPictureDecoded(), which acts only while a Save is
    // waiting for the picture.
    _coverBrowser->addEventListener(kit::Event::CHANGE, this, &AddEditKestoItem::onPictureDecoded);
    coverColumn->addChild(_coverBrowser);

    const FormRecords& records = _dataLocator->formRecords();
    _txtTitle = new kit::TextInput;
    fields->addChild(formItem(QStringLiteral("Title:"), _txtTitle, true));
    _ddlArtists = new kit::ComboBox(records.sharedArtists());
    fields->addChild(formItem(QStringLiteral("Artist:"), _ddlArtists, true));
    _ddlPublisher = new kit::ComboBox(records.sharedPublishers());
    fields->addChild(formItem(QStringLiteral("Publisher:"), _ddlPublisher, true));

    auto* yearAndCountry = row(middleRow(10));
    fields->addChild(yearAndCountry);
    // Held in a member because the list is needed later: update() picks its last year for a new
    // entry, and keepStoredChoices() inserts a stored year that it lacks.
    _years = listOf(FormItems::YEARS().array());
    _ddlYear = new kit::PopUpListView;
    _ddlYear->set_dataProvider(_years);
    auto* yearItem = formItem(QStringLiteral("Release year:"), _ddlYear, true);
    // Replaces the column layout data set by formItem(), since the item sits in a row here. Year
    // and country share that row as 20 and 80 percent.
    yearItem->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(20));
    yearAndCountry->addChild(yearItem);
    _cmbCountry = new kit::ComboBox(records.sharedCountries());
    auto* countryItem = formItem(QStringLiteral("Country:"), _cmbCountry, true);
    countryItem->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(80));
    yearAndCountry->addChild(countryItem);

    _txtCatNumber = new kit::TextInput;
    fields->addChild(formItem(QStringLiteral("Category number:"), _txtCatNumber));
}

void AddEditKestoItem::generateConditionsFields(kit::ScrollContainer* container)
{
    addHeader(container, QStringLiteral("Condition"));
    auto* body = row(middleRow(10));
    container->addChild(body);
    // The list holds grade numbers and shows their names; the number is what is saved. The pointer
    // form of any_cast yields null for an empty or foreign item, so such an item shows as empty
    // text where the reference form would throw.
    auto gradeText = [](const std::any& item) {
        const int* grade = std::any_cast<int>(&item);
        return grade ? Grading::toString(*grade) : QString();
    };
    _ddlCoverCondition = new kit::PopUpListView(listOf(Grading::values()));
    _ddlCoverCondition->set_itemToText(gradeText);
    auto* cover = formItem(QStringLiteral("Cover:"), _ddlCoverCondition);
    cover->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(50));
    body->addChild(cover);
    _ddlMediaCondition = new kit::PopUpListView(listOf(Grading::values()));
    _ddlMediaCondition->set_itemToText(gradeText);
    auto* media = formItem(QStringLiteral("Media:"), _ddlMediaCondition);
    media->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(50));
    body->addChild(media);
}

void AddEditKestoItem::generateHowAndWhenFields(kit::ScrollContainer* container)
{
    addHeader(container, QStringLiteral("How and when"));
    auto* body = row();
    container->addChild(body);
    auto* left = column(46);
    body->addChild(left);
    auto* right = column(54, std::make_shared<kit::AnchorLayout>());
    body->addChild(right);

    _ddlAddedOnType = new kit::PopUpListView(listOf(FormItems::ADDEDON_TYPES().array()));
    _ddlAddedOnType->addEventListener(kit::Event::CHANGE, this, &AddEditKestoItem::onAddedOnTypeChange);
    left->addChild(formItem(QStringLiteral("Added on:"), _ddlAddedOnType));
    _dtAddedOn = new DateSelector;
    _dtAddedOn->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    // Starts hidden and out of the layout, the state onAddedOnTypeChange() gives it for any choice
    // but the second. The two flags are switched together there too.
    _dtAddedOn->set_visible(false);
    _dtAddedOn->set_includeInLayout(false);
    left->addChild(_dtAddedOn);
    _ddlAcquiringTypes = new kit::PopUpListView(listOf(FormItems::ACQUISITION_TYPES().array()));
    _ddlAcquiringTypes->addEventListener(kit::Event::CHANGE, this, &AddEditKestoItem::onAcquisitionTypeChange);
    left->addChild(formItem(QStringLiteral("How I acquired this:"), _ddlAcquiringTypes));

    _acquisitionDetails = new AcquisitionDetails;
    _acquisitionDetails->set_layoutData(std::make_shared<kit::AnchorLayoutData>(10, 10, 10, 10));
    right->addChild(_acquisitionDetails);
}

void AddEditKestoItem::generateCleanupFields(kit::ScrollContainer* container)
{
    addHeader(container, QStringLiteral("Cleanups"));
    auto* body = row();
    container->addChild(body);
    auto* left = column(50);
    body->addChild(left);
    auto* right = column(50);
    body->addChild(right);

    _cbInvolveCleanup = new kit::Check(QStringLiteral("Involve cleanups"));
    _cbInvolveCleanup->addEventListener(kit::Event::CHANGE, this, &AddEditKestoItem::onInvolveCleanupChange);
    left->addChild(_cbInvolveCleanup);
    _dtLastCleanedOn = new DateSelector;
    left->addChild(formItem(QStringLiteral("Last cleaned on:"), _dtLastCleanedOn));
    // Dimmed only after STEP_DELAY, not at once. For an entry with cleanups the pre-fill sets a
    // timer of its own that enables the selector again, so changing this delay means looking at
    // both places.
    kit::setTimeout([this] { _dtLastCleanedOn->set_enabled(false); }, STEP_DELAY, this);

    _cbNeedCleanupReminder = new kit::Check(QStringLiteral("I need a reminder"));
    // Off until cleanups are involved: a reminder set without them would not be stored.
    _cbNeedCleanupReminder->set_enabled(false);
    _cbNeedCleanupReminder->addEventListener(kit::Event::CHANGE, this, &AddEditKestoItem::onCleanupAlertChange);
    right->addChild(_cbNeedCleanupReminder);
    _dtCleanupReminderOn = new DateSelector;
    // The reminder's date selector has its own timer below, and later follows two checks at once:
    // cleanups involved and reminder wanted.
    _cleanupReminderOnItem = formItem(QStringLiteral("Remind me on cleanup from:"), _dtCleanupReminderOn);
    right->addChild(_cleanupReminderOnItem);
    kit::setTimeout([this] { _dtCleanupReminderOn->set_enabled(false); }, STEP_DELAY, this);
}

void AddEditKestoItem::generateDetailFields(kit::ScrollContainer* container)
{
    addHeader(container, QStringLiteral("Detail documentations"));
    auto* body = row();
    container->addChild(body);
    auto* general = column(25);
    // These two columns are kept in members because onMediaTypeChange() switches each as a whole,
    // by walking its children. A control added to one of them takes part in that without further
    // code.
    _vinylOptionsContainer = column(25);
    _cdOptionsContainer = column(25);
    auto* descriptions = column(25);
    for (auto* group : {general, _vinylOptionsContainer, _cdOptionsContainer, descriptions})
        body->addChild(group);

    _types = listOf(MusicEntryType::values());
    _ddlType = new kit::PopUpListView(_types);
    _ddlType->addEventListener(kit::Event::CHANGE, this, &AddEditKestoItem::onMediaTypeChange);
    general->addChild(formItem(QStringLiteral("Type:"), _ddlType));
    _nsNumberOfDiscs = new kit::NumericStepper;
    // The input accepts digits only, so neither a sign nor a decimal point can be typed; the
    // limits are given separately by the minimum and maximum below.
    _nsNumberOfDiscs->set_textInputFactory([] {
        auto* input = new kit::TextInput;
        input->set_restrict(QStringLiteral("0-9"));
        return input;
    });
    _nsNumberOfDiscs->set_minimum(MIN_DISCS);
    _nsNumberOfDiscs->set_maximum(MAX_DISCS);
    _nsNumberOfDiscs->set_step(1);
    _nsNumberOfDiscs->set_value(MIN_DISCS);
    general->addChild(formItem(QStringLiteral("Number of discs:"), _nsNumberOfDiscs));
    _ddlChannel = new kit::PopUpListView(listOf(FormItems::CHANNEL_TYPES().array()));
    general->addChild(formItem(QStringLiteral("Channel:"), _ddlChannel));
    _ddlGenre = new kit::PopUpListView(listOf(FormItems::GENRE_TYPES().array()));
    general->addChild(formItem(QStringLiteral("Genre:"), _ddlGenre));

    _ddlVinylSize = new kit::PopUpListView(listOf(VinylSizeType::values()));
    _vinylOptionsContainer->addChild(formItem(QStringLiteral("Vinyl:"), _ddlVinylSize));
    _ddlVinylSpeed = new kit::PopUpListView(listOf(VinylSpeedType::values()));
    _ddlVinylSpeed->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    _vinylOptionsContainer->addChild(_ddlVinylSpeed);
    _cbVinylGatefold = new kit::Check(QStringLiteral("Gatefold"));
    _cbVinylSingle = new kit::Check(QStringLiteral("Single"));
    _cbVinylPictureDisc = new kit::Check(QStringLiteral("Picture Disc"));
    _cbVinylReissue = new kit::Check(QStringLiteral("Reissue"));
    _cbVinylLtdEdition = new kit::Check(QStringLiteral("Limited Edition"));
    for (auto* check : {_cbVinylGatefold, _cbVinylSingle, _cbVinylPictureDisc, _cbVinylReissue, _cbVinylLtdEdition})
        _vinylOptionsContainer->addChild(check);

    // The CD options repeat "Reissue" and "Limited Edition" with checks of their own, because the
    // entry stores them apart from the vinyl ones.
    _ddlCDType = new kit::PopUpListView(listOf(CDType::values()));
    _cdOptionsContainer->addChild(formItem(QStringLiteral("CD:"), _ddlCDType));
    _cbCDReissue = new kit::Check(QStringLiteral("Reissue"));
    _cbCDlDeluxe = new kit::Check(QStringLiteral("Deluxe edition"));
    _cbCDLtdEdition = new kit::Check(QStringLiteral("Limited Edition"));
    for (auto* check : {_cbCDReissue, _cbCDlDeluxe, _cbCDLtdEdition})
        _cdOptionsContainer->addChild(check);

    _addtDescriptions = new AdditionalDescriptions;
    descriptions->addChild(formItem(QStringLiteral("Additional Points:"), _addtDescriptions));

    // Has to follow the addChild() calls above: it dims the children present at this moment, and
    // one added afterwards would stay enabled. The vinyl options stay enabled until a type is
    // chosen.
    setCdOptionsContainerEnabled(false);
}

void AddEditKestoItem::generateEndThoughtsFields(kit::ScrollContainer* container)
{
    addHeader(container, QStringLiteral("End thoughts"));
    auto* body = new kit::LayoutGroup;
    body->set_layout(verticalLayout(10));
    body->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    container->addChild(body);

    _rating = new StarRating;
    _rating->set_rating(0);
    _rating->set_starSize(30);
    _rating->set_starSpacing(2);
    // Built without formItem(), which would justify the content across the whole width; the stars
    // keep their own size and the label stands to their left.
    auto* ratingItem = new kit::FormItem(QStringLiteral("Rating:"), _rating);
    ratingItem->set_textPosition(kit::RelativePosition::LEFT);
    ratingItem->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    body->addChild(ratingItem);
    _taPersonalNotes = new kit::TextArea;
    body->addChild(formItem(QStringLiteral("Personal notes:"), _taPersonalNotes));
}

// Each pass with the DATA flag fills the form anew from the entry, so raising that flag while
// someone is typing would replace the input with the stored values. A new entry only gets a year,
// the last in the list: with 60 years that is index 59.
void AddEditKestoItem::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA)) {
        if (_editingItem)
            setupEditItemFields();
        else
            _ddlYear->set_selectedIndex(_years->length() - 1);
    }
    LayoutGroup::update();
}

// ---- handlers ----

void AddEditKestoItem::onMediaTypeChange(kit::Event&)
{
    // Only the two known types switch anything; with another text, or no selection, both groups
    // stay as they are. Dimmed options keep their values, but writeFields() writes just the group
    // that belongs to the chosen type.
    const QString type = selectedText(_ddlType->selectedItem());
    if (type == MusicEntryType::Vinyl) {
        setVinylOptionsContainerEnabled(true);
        setCdOptionsContainerEnabled(false);
    } else if (type == MusicEntryType::CD) {
        setVinylOptionsContainerEnabled(false);
        setCdOptionsContainerEnabled(true);
    }
}

// Walks the direct children only. The cast skips a child that is not a kit::Control and therefore
// has no enabled state to set.
void AddEditKestoItem::setVinylOptionsContainerEnabled(bool enabled)
{
    for (int i = 0; i < _vinylOptionsContainer->numChildren(); ++i) {
        if (auto* control = qobject_cast<kit::Control*>(_vinylOptionsContainer->getChildAt(i)))
            control->set_enabled(enabled);
    }
}

void AddEditKestoItem::setCdOptionsContainerEnabled(bool enabled)
{
    for (int i = 0; i < _cdOptionsContainer->numChildren(); ++i) {
        if (auto* control = qobject_cast<kit::Control*>(_cdOptionsContainer->getChildAt(i)))
            control->set_enabled(enabled);
    }
}

// Index 1 stands for a dated entry. setupEditItemFields() selects by the same index and
// writeFields() turns it back into text through addedOnTypeFor(), so the order of the list must
// not change without all three.
void AddEditKestoItem::onAddedOnTypeChange(kit::Event&)
{
    const bool shown = _ddlAddedOnType->selectedIndex() == 1;
    _dtAddedOn->set_visible(shown);
    _dtAddedOn->set_includeInLayout(shown);
}

// The selected position is passed on as it is, so the pages of the acquisition details must stand
// in the same order as FormItems::ACQUISITION_TYPES().
void AddEditKestoItem::onAcquisitionTypeChange(kit::Event&)
{
    _acquisitionDetails->set_enabledIndex(_ddlAcquiringTypes->selectedIndex());
}

// The cleaning date depends on this check alone; the reminder depends on a second one as well and
// is left to followInvolveCleanup().
void AddEditKestoItem::onInvolveCleanupChange(kit::Event&)
{
    _dtLastCleanedOn->set_enabled(_cbInvolveCleanup->selected());
    followInvolveCleanup();
}

void AddEditKestoItem::followInvolveCleanup()
{
    // Save stores a reminder only with cleanups involved: while they are not, the
    // reminder is dimmed, and keeps its tick and date for when they are again.
    const bool on = _cbInvolveCleanup->selected();
    _cbNeedCleanupReminder->set_enabled(on);
    // With cleanups on and the reminder unticked, the check can be used but the date cannot; with
    // cleanups off, both are dimmed whatever the tick says.
    _dtCleanupReminderOn->set_enabled(on && _cbNeedCleanupReminder->selected());
}

// The same condition as in followInvolveCleanup(), which runs when the other of the two checks
// changes. Keep the two alike, or the date's state would depend on which check was clicked last.
void AddEditKestoItem::onCleanupAlertChange(kit::Event&)
{
    _dtCleanupReminderOn->set_enabled(_cbInvolveCleanup->selected() && _cbNeedCleanupReminder->selected());
}

// Leaves without saving and without asking: input since the last Save is not written to the entry
// by this form.
void AddEditKestoItem::onCancelForm(kit::Event&)
{
    // The navigator may take the form away while this event is delivered: nothing of
    // the form is touched after it.
    dispatchEvent(kit::Event::COMPLETE);
}

// ---- submit ----

bool AddEditKestoItem::hasPicture() const
{
    // The one test, for submit and save alike: the entry's stored picture, or a chosen
    // one that is decoded and shown.
    return !_coverBrowser->source().isNull() || _coverBrowser->hasImage();
}

// Checks in a fixed order and stops at the first refusal, so one problem is reported at a time:
// picture, then title, artist and publisher together, then country, then price. Clearing the
// pending timer before filling the acquisition tab keeps it from firing later and overwriting what
// was entered since. Runs a second time, from the top, when onPictureDecoded() resumes a waiting
// Save.
void AddEditKestoItem::onSubmitRequest(kit::Event&)
{
    // The acquisition tab of an entry just opened may not be filled yet: fill it first, so
    // that the checks and a quick Save see what the entry holds.
    if (kit::clearTimeout(_populateTimer))
        populateAcquisition();
    if (_coverBrowser->isDecoding()) {
        // The picture just chosen is not ready: Save goes on once it is (or was dropped),
        // so that the cover and its thumbnail are made of it.
        _submitWhenDecoded = true;
        // Off while the Save is pending, so it cannot be pressed again; onPictureDecoded() turns
        // it on before it resumes.
        _btnSave->set_enabled(false);
        return;
    }
    if (!hasPicture()) {
        kit::Alert::show(COVER_REQUIRED, ERROR_TITLE, {QStringLiteral("OK")}, {}, this);
        return;
    }
    // Built afresh for each attempt. validateAll() runs all three, and their handlers set or clear
    // each field's error text on the way; the loop below finds the refused fields by that text,
    // not by the results.
    setupValidators();
    const auto results = kit::Validator::validateAll(
        {_titleValidator.get(), _artistValidator.get(), _publisherValidator.get()});
    if (std::any_of(results.begin(), results.end(), [](const auto& result) { return result->hasError(); })) {
        // The first refused field in the form's order takes the focus.
        for (kit::TextFieldBase* field : {_txtTitle, _ddlArtists->textInput(), _ddlPublisher->textInput()}) {
            // For the two combo boxes the error is set on the box but read from its text input, so
            // this relies on the box passing it on.
            if (field->errorString()) {
                showRefused(field, field);
                break;
            }
        }
        return;
    }
    // The country has no validator. What counts is that an item is selected, since the selected
    // item is what writeFields() stores.
    if (!_cmbCountry->selectedItem().has_value()) {
        _cmbCountry->set_errorString(COUNTRY_REQUIRED);
        showRefused(_cmbCountry->textInput(), _cmbCountry);
        return;
    }
    // Takes away the message left by an earlier refused attempt.
    _cmbCountry->set_errorString(std::nullopt);
    if (!checkPrice())
        return;
    save();
}

bool AddEditKestoItem::checkPrice()
{
    // Only the chosen way is written, so only its price counts.
    AcquisitionPurchased* purchase = _acquisitionDetails->purchased();
    kit::TextInput* price = purchase->txtPriceValue();
    // The purchase is recognised as the first entry of the acquisition types. If that list were
    // reordered, the price would be checked for a different way of acquiring.
    const bool purchased = selectedText(_ddlAcquiringTypes->selectedItem()) == FormItems::ACQUISITION_TYPES().get(0);
    // With another way chosen, a price such as "abc" does not stop the Save, and a message from an
    // earlier attempt is cleared too.
    if (!purchased || purchase->priceAccepted()) {
        price->set_errorString(std::nullopt);
        return true;
    }
    price->set_errorString(PRICE_NOT_A_NUMBER);
    // Brings the whole acquisition panel into view, while the focus goes to the price field inside
    // it.
    showRefused(price, _acquisitionDetails);
    return false;
}

// The area to show may be larger than the field, such as a combo box around its text input.
// Scrolling comes before the focus, so the field is in view when it starts to tell its error.
void AddEditKestoItem::showRefused(kit::TextFieldBase* field, const kit::DisplayObject* shown)
{
    // The field tells why while it has the focus (its error tip).
    _scroller->scrollToShow(shown);
    field->setFocus();
}

void AddEditKestoItem::onPictureDecoded(kit::Event& event)
{
    // Most changes of the cover have no Save waiting and end here. If a further picture is still
    // being decoded, the Save keeps waiting for that one.
    if (!_submitWhenDecoded || _coverBrowser->isDecoding())
        return;
    // Cleared before the Save resumes, because onSubmitRequest() may set it again. A picture that
    // was dropped also leads there, and hasPicture() then decides whether the entry can be saved
    // without it.
    _submitWhenDecoded = false;
    _btnSave->set_enabled(true);
    onSubmitRequest(event);
}

// Replaces the validators of the previous attempt, detaching the old ones first so that no result
// is reported twice.
void AddEditKestoItem::setupValidators()
{
    releaseValidatorEvents();
    // Each validator gets a function that reads its field at the moment of validation, in place of
    // a source object. The function is captured by value because it outlives this call; it holds
    // the form's pointer, so the validators must not outlive the form.
    auto make = [this](auto textOf, void (AddEditKestoItem::*valid)(kit::ValidationResultEvent&),
                       void (AddEditKestoItem::*invalid)(kit::ValidationResultEvent&)) {
        auto validator = std::make_unique<kit::StringValidator>();
        validator->set_source(nullptr);
        validator->set_valueFunction([textOf] { return QVariant(textOf()); });
        validator->set_triggerEvent(QString());
        validator->addEventListener(kit::ValidationResultEvent::VALID, this, valid);
        validator->addEventListener(kit::ValidationResultEvent::INVALID, this, invalid);
        return validator;
    };
    _titleValidator = make([this] { return _txtTitle->text(); }, &AddEditKestoItem::onTitleValidationSuccess,
                           &AddEditKestoItem::onTitleValidationFail);
    _artistValidator = make([this] { return _ddlArtists->text(); }, &AddEditKestoItem::onArtistValidationSuccess,
                            &AddEditKestoItem::onArtistValidationFail);
    _publisherValidator = make([this] { return _ddlPublisher->text(); },
                               &AddEditKestoItem::onPublisherValidationSuccess,
                               &AddEditKestoItem::onPublisherValidationFail);
}

void AddEditKestoItem::releaseValidatorEvents()
{
    // The three are created and released together, so the first one speaks for all. Before the
    // first Save attempt none exists, and going on would dereference null.
    if (!_titleValidator)
        return;
    for (auto* validator : {&_titleValidator, &_artistValidator, &_publisherValidator}) {
        (*validator)->removeEventListenersOf(this);
        validator->reset();
    }
}

// This handler and the five after it carry a validator's verdict to its field: nullopt removes the
// message, a failure sets the joined errors. They run inside validateAll(), before
// onSubmitRequest() looks for the field to focus.
void AddEditKestoItem::onTitleValidationSuccess(kit::ValidationResultEvent&)
{
    _txtTitle->set_errorString(std::nullopt);
}

void AddEditKestoItem::onTitleValidationFail(kit::ValidationResultEvent& event)
{
    _txtTitle->set_errorString(errorsOf(event));
}

void AddEditKestoItem::onArtistValidationSuccess(kit::ValidationResultEvent&)
{
    _ddlArtists->set_errorString(std::nullopt);
}

void AddEditKestoItem::onArtistValidationFail(kit::ValidationResultEvent& event)
{
    _ddlArtists->set_errorString(errorsOf(event));
}

void AddEditKestoItem::onPublisherValidationSuccess(kit::ValidationResultEvent&)
{
    _ddlPublisher->set_errorString(std::nullopt);
}

void AddEditKestoItem::onPublisherValidationFail(kit::ValidationResultEvent& event)
{
    _ddlPublisher->set_errorString(errorsOf(event));
}

// ---- save ----

QString AddEditKestoItem::keptText(const QString& stored, const QString& shown) const
{
    // Keeps the difference between a null and an empty text, which a text field may not preserve.
    // In a pre-filled form, stored null and shown empty returns the stored null, so an unchanged
    // save changes nothing; stored "A" and shown empty returns the empty text, a real deletion.
    // For a new entry the shown text is taken as it is.
    return _prefilled && stored.isEmpty() && shown.isEmpty() ? stored : shown;
}

// Called once all checks have passed. An existing entry is changed in place, which is why a full
// copy is taken first. After a success the form stays open on the saved entry.
void AddEditKestoItem::save()
{
    // The picture goes first: when it cannot be written nothing else is stored.
    std::optional<CoverBrowser::CachedPaths> pictures;
    // Only a newly chosen picture is written. Without one, pictures stays empty and the entry
    // keeps the paths it has.
    if (_coverBrowser->hasImage()) {
        try {
            pictures = _coverBrowser->cacheImage();
        } catch (const std::exception& error) {
            platform::trace(QStringLiteral("Entry form: the cover picture could not be saved: %1")
                                .arg(QString::fromUtf8(error.what())));
        }
        if (!pictures) {
            kit::Alert::show(COVER_NOT_SAVED, ERROR_TITLE, {QStringLiteral("OK")}, {}, this);
            return;
        }
    }

    Item item = _editingItem;
    const bool isNew = !item;
    // The entry as the collection and its file hold it: what it goes back to when the
    // file cannot be written.
    std::optional<TesmoraItem> stored;
    if (isNew) {
        item = std::make_shared<TesmoraItem>();
        // Given once, when the entry is first made; the reminder is stored under this id, and
        // later Saves keep it.
        item->set_id(UIDUtil::createUID());
    } else {
        stored.emplace(*item);
    }
    if (pictures) {
        // The pair it replaces goes once a saved file no longer names it; a save that
        // fails, or waits for a restore, keeps it until then.
        if (stored)
            _dataLocator->releasePictures(stored->coverImage(), stored->thumbImage());
        item->set_coverImage(pictures->cover);
        item->set_thumbImage(pictures->thumb);
    }
    // From here until the store accepts it, the shared entry of an edit holds values that are not
    // saved yet; the catch block below is what takes them back.
    writeFields(*item, isNew);

    bool taken = false;
    try {
        // A new entry the store cannot write is taken out again by the store itself.
        taken = isNew ? _dataLocator->addItem(item) : _dataLocator->editItem(item);
    } catch (const std::exception& error) {
        platform::trace(QStringLiteral("Entry form: the entry could not be saved: %1")
                            .arg(QString::fromUtf8(error.what())));
        // The old values are copied into the same object, so whoever holds a pointer to the entry
        // sees them again. A new entry has no copy, and _editingItem stays null, so the next Save
        // tries to add once more.
        if (stored) {
            *item = *stored;
            _dataLocator->editItem(item, -1, false); // the grid shows it as it is again
        }
        if (pictures) {
            // Nothing names them; the next Save writes the chosen picture again.
            CoverPictures::discard(*pictures);
        }
        kit::Alert::show(NOT_SAVED.arg(DataManager::whyNotSaved(error)), ERROR_TITLE, {QStringLiteral("OK")}, {},
                         this);
        return;
    }
    // Not taken, but without an exception: no message is shown here, _editingItem stays as it was
    // and the reminder is not touched.
    if (!taken)
        return;
    // From now on this is an existing entry: a second Save goes to editItem() with the same id
    // instead of adding a duplicate.
    _editingItem = item;
    // Last, because a reminder refers to the entry by its id and should not be written for one
    // that was not stored.
    writeReminder(*item);
}

// Copies the controls into the entry, the reverse of setupEditItemFields(); a new field needs a
// line in both. It writes in memory only, so save() can still undo it.
void AddEditKestoItem::writeFields(TesmoraItem& item, bool isNew)
{
    item.set_title(_txtTitle->text());
    item.set_artist(selectedText(_ddlArtists->selectedItem()));
    item.set_publisherLabel(selectedText(_ddlPublisher->selectedItem()));
    item.set_yearOfRelease(selectedNumber(_ddlYear));
    item.set_country(selectedText(_cmbCountry->selectedItem()));
    item.set_catalogueNumber(keptText(item.catalogueNumber(), _txtCatNumber->text()));
    item.set_coverCondition(selectedNumber(_ddlCoverCondition));
    item.set_mediaCondition(selectedNumber(_ddlMediaCondition));

    item.set_addedOnType(FormItems::addedOnTypeFor(_ddlAddedOnType->selectedIndex()));
    // The date is written only for a dated entry with a date chosen. Otherwise this step leaves
    // the entry's earlier date alone.
    if (item.addedOnType() == QStringLiteral("Dated") && !_dtAddedOn->selectedDate().isNull())
        item.set_addedOnDate(_dtAddedOn->selectedDate());

    item.set_acquiredInWay(selectedText(_ddlAcquiringTypes->selectedItem()));
    _acquisitionDetails->updateKestoItem(item);

    // With cleanups off only the flag is written here; the dates and the reminder flag are not
    // overwritten with the dimmed controls' values.
    item.set_isCleanupAvailable(_cbInvolveCleanup->selected());
    if (item.isCleanupAvailable()) {
        item.set_lastCleanedOn(_dtLastCleanedOn->selectedDate());
        item.set_isNeedCleanupAlert(_cbNeedCleanupReminder->selected());
        item.set_cleanupAlertDate(_dtCleanupReminderOn->selectedDate());
    }

    item.set_type(selectedText(_ddlType->selectedItem()));
    item.set_numberOfDisc(static_cast<int>(_nsNumberOfDiscs->value()));
    const QList<DescriptionEntry> notes = _addtDescriptions->descriptions();
    // A new entry always has its list, empty or not; a stored entry without one keeps
    // none while no description was added.
    if (isNew || item.notes() || !notes.isEmpty())
        item.set_notes(notes);
    item.set_channel(selectedText(_ddlChannel->selectedItem()));
    item.set_genre(selectedText(_ddlGenre->selectedItem()));

    // Only the options of the chosen type are written. An entry changed from vinyl to CD gets its
    // CD options here, while its vinyl values are not touched by this step.
    if (item.type() == MusicEntryType::Vinyl) {
        item.set_vinylSize(selectedText(_ddlVinylSize->selectedItem()));
        item.set_vinylSpeed(selectedText(_ddlVinylSpeed->selectedItem()));
        item.set_isGatefold(_cbVinylGatefold->selected());
        item.set_isSingle(_cbVinylSingle->selected());
        item.set_isPictureDisc(_cbVinylPictureDisc->selected());
        item.set_isReissue(_cbVinylReissue->selected());
        item.set_isLimitedEdition(_cbVinylLtdEdition->selected());
    } else if (item.type() == MusicEntryType::CD) {
        item.set_cdType(selectedText(_ddlCDType->selectedItem()));
        item.set_isCDDeluxeEdition(_cbCDlDeluxe->selected());
        item.set_isCDLimitedEdition(_cbCDLtdEdition->selected());
        item.set_isCDReissue(_cbCDReissue->selected());
    }

    item.set_rating(_rating->rating());
    const QString personalNotes = keptText(item.personalNotes(), _taPersonalNotes->text());
    // QString compares null and empty as equal, so the second test is needed to notice a change
    // between them. If neither the text nor its null state differs, the setter is not called.
    if (personalNotes != item.personalNotes() || personalNotes.isNull() != item.personalNotes().isNull())
        item.set_personalNotes(personalNotes);
    // Called at the end, when every field above has its new value.
    item.generateLongDetails();
}

// The entry's file is already written when this runs, so whatever happens to the reminder does not
// undo the saved entry.
void AddEditKestoItem::writeReminder(const TesmoraItem& item)
{
    // A reminder that changed is written; a Save that changes none writes only what the
    // file still lacks after a write that failed. Every write rewrites the whole file and
    // tells when it fails, so an unchanged Save with the file up to date writes nothing.
    AlertManager* alerts = AlertManager::getInstance();
    // Three cases: no value means no reminder, a value may be a null text, or it is a date as
    // text.
    const std::optional<QString> stored = alerts->reminderDateOf(item.id());
    const bool wanted = _cbInvolveCleanup->selected() && _cbNeedCleanupReminder->selected();
    // A wanted reminder without a date matches neither branch, so one already stored stays as it
    // is. An unticked one is deleted, but only if one is stored.
    if (wanted && !_dtCleanupReminderOn->selectedDate().isNull()) {
        const QString date = platform::formatDateText(_dtCleanupReminderOn->selectedDate());
        // The first test guards the dereferences after it. The null test is there because a null
        // text compares equal to an empty one.
        if (!stored || *stored != date || stored->isNull()) {
            alerts->saveAlert(date, item.id());
            return;
        }
    } else if (!wanted && stored) {
        alerts->deleteAlerts({item.id()});
        return;
    }
    // Reached when the reminder itself needs no change, for example when the date shown equals the
    // stored one.
    if (alerts->unwritten())
        alerts->writeToFile();
}

// ---- pre-fill ----

void AddEditKestoItem::keepStoredChoices(const TesmoraItem& item)
{
    // Year 0 means that none is stored, so it is not offered. Any other missing year goes before
    // the first one not smaller: 1992 into 1990, 1991, 1993 lands at index 2. This needs an
    // ascending list and keeps it ascending.
    const int year = item.yearOfRelease();
    if (year != 0 && !_years->contains(year)) {
        int at = 0;
        while (at < _years->length() && _years->get(at) < year)
            ++at;
        _years->addAt(year, at);
    }
    // An entry with 45 discs raises the maximum to 45, one with 0 lowers the minimum to 0. This
    // must happen before the stepper is given the count, so that the value lies within its range.
    const int discs = item.numberOfDisc();
    if (discs < _nsNumberOfDiscs->minimum())
        _nsNumberOfDiscs->set_minimum(discs);
    if (discs > _nsNumberOfDiscs->maximum())
        _nsNumberOfDiscs->set_maximum(discs);
}

// Fills every section from the entry. The order matters: lists and ranges are extended before a
// value is selected in them, and setting a check or a list may run the change handlers above,
// whose effect the later steps build on.
void AddEditKestoItem::setupEditItemFields()
{
    const TesmoraItem& item = *_editingItem;
    // Tells keptText() that an empty field may stand for a stored null.
    _prefilled = true;
    keepStoredChoices(item);

    // Showing the stored thumbnail is what lets an edited entry pass hasPicture() without choosing
    // a new cover.
    _coverBrowser->set_source(item.thumbImage());
    _txtTitle->set_text(item.title());
    _ddlArtists->set_selectedItem(textItem(item.artist()));
    _ddlPublisher->set_selectedItem(textItem(item.publisherLabel()));
    _txtCatNumber->set_text(item.catalogueNumber());
    _ddlYear->set_selectedItem(item.yearOfRelease());

    const QString& country = item.country();
    // A country the data manager does not know is added to its list, since an item has to be there
    // to be selected; blank text is left out.
    if (!country.trimmed().isEmpty() && !_dataLocator->countries().contains(country))
        _dataLocator->countries().add(country);
    // Lets the box take in the changed list before the selection is made.
    _cmbCountry->validateNow();
    _cmbCountry->set_selectedItem(textItem(country));

    _ddlCoverCondition->set_selectedItem(item.coverCondition());
    _ddlMediaCondition->set_selectedItem(item.mediaCondition());
    // Only the text "Undated" selects the first entry; anything else, an empty text included,
    // selects the second, which shows the date selector.
    _ddlAddedOnType->set_selectedIndex(item.addedOnType() == QStringLiteral("Undated") ? 0 : 1);
    _dtAddedOn->set_selectedDate(item.addedOnDate());
    AcquisitionTab::showStored(_ddlAcquiringTypes, item.acquiredInWay());
    // The handle is kept so that a Save pressed before the timer fires can cancel it and fill the
    // tab at once.
    _populateTimer = kit::setTimeout([this] { populateAcquisition(); }, STEP_DELAY, this);

    if (item.isCleanupAvailable()) {
        _cbInvolveCleanup->set_selected(true);
        _dtLastCleanedOn->set_selectedDate(item.lastCleanedOn());
        if (item.isNeedCleanupAlert())
            _cbNeedCleanupReminder->set_selected(true);
        // Also with the reminder off: Save writes the selector's date back, and a date
        // stored for a reminder switched off must survive an unchanged save.
        _dtCleanupReminderOn->set_selectedDate(item.cleanupAlertDate());
        const bool reminder = item.isNeedCleanupAlert();
        // Ticking the checks has already enabled the selectors, but the timers from
        // generateCleanupFields() may still dim them. This one, set later, enables them again; the
        // reminder date only when the entry has its reminder on.
        kit::setTimeout(
            [this, reminder] {
                _dtLastCleanedOn->set_enabled(true);
                if (reminder)
                    _dtCleanupReminderOn->set_enabled(true);
            },
            STEP_DELAY, this);
    } else {
        _cbInvolveCleanup->set_selected(false);
        // Also when the box was clear already, and so sent no change.
        followInvolveCleanup();
        // Ends in the same dimmed state as a new form, after any earlier timer has run.
        kit::setTimeout(
            [this] {
                _dtLastCleanedOn->set_enabled(false);
                _dtCleanupReminderOn->set_enabled(false);
            },
            STEP_DELAY, this);
    }

    AcquisitionTab::showStored(_ddlType, item.type());
    // Relies on the range widened by keepStoredChoices() at the start.
    _nsNumberOfDiscs->set_value(item.numberOfDisc());
    AcquisitionTab::showStored(_ddlChannel, item.channel());
    AcquisitionTab::showStored(_ddlGenre, item.genre());

    // Reads the same group that writeFields() writes for this type; the checks of the other group
    // are not set here.
    if (item.type() == MusicEntryType::Vinyl) {
        AcquisitionTab::showStored(_ddlVinylSize, item.vinylSize());
        AcquisitionTab::showStored(_ddlVinylSpeed, item.vinylSpeed());
        _cbVinylGatefold->set_selected(item.isGatefold());
        _cbVinylLtdEdition->set_selected(item.isLimitedEdition());
        _cbVinylPictureDisc->set_selected(item.isPictureDisc());
        _cbVinylReissue->set_selected(item.isReissue());
        _cbVinylSingle->set_selected(item.isSingle());
    } else if (item.type() == MusicEntryType::CD) {
        AcquisitionTab::showStored(_ddlCDType, item.cdType());
        _cbCDLtdEdition->set_selected(item.isCDLimitedEdition());
        _cbCDReissue->set_selected(item.isCDReissue());
        _cbCDlDeluxe->set_selected(item.isCDDeluxeEdition());
    }

    _addtDescriptions->set_descriptions(item.notes());
    _rating->set_rating(item.rating());
    _taPersonalNotes->set_text(item.personalNotes());
}

// Runs once per pre-fill, from the timer or early from onSubmitRequest(). The handle is reset
// first, so a later Save finds nothing pending and does not replace the user's changes in the tab
// with the stored values.
void AddEditKestoItem::populateAcquisition()
{
    _populateTimer = {};
    if (_editingItem)
        _acquisitionDetails->populateKestoItem(*_editingItem);
}

} // namespace tesmora
