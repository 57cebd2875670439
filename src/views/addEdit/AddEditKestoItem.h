#pragma once

#include "kit/layout/LayoutGroup.h"
#include "kit/time/Timeout.h"

#include <memory>

namespace kit {
class Button;
class Check;
class ComboBox;
class FormItem;
class NumericStepper;
class PopUpListView;
class ScrollContainer;
class StringValidator;
class TextArea;
class TextFieldBase;
class TextInput;
class ValidationResultEvent;
template <typename T>
class ArrayCollection;
} // namespace kit

namespace tesmora {

class AcquisitionDetails;
class AdditionalDescriptions;
class CoverBrowser;
class DataManager;
class DateSelector;
class StarRating;
class TesmoraItem;

// The screen on which the user enters a new collection entry or changes one: six titled
// sections in a scrolling column ("Basic information", "Condition", "How and when",
// "Cleanups", "Detail documentations", "End thoughts") above "Save" and "Return".
//
// "Save" checks the cover, the three required texts, the country and the price (the first
// field refused takes the focus and tells why under itself), then writes every control
// into the entry (a new one, or the one being edited) and hands it to the store; the form
// stays open and a second "Save" updates the same entry. Pressed while
// a chosen picture is still decoding, "Save" turns off and runs once the decode ends. When
// the store cannot write the file, an alert says why, the entry and the collection stay
// as the file holds them, and the form keeps what was entered. Only "Save" changes
// the entry: the descriptions are edited on a copy, and a value the form's lists lack (a
// year before 1950, a type other than "Vinyl" and "CD", a genre such as "Electronic" as
// Discogs writes it, any other list's stored text, a number of discs outside 1 to 30) is
// offered by this form so that it is kept unless the user changes it; texts keep every
// character. An entry opened and saved untouched is stored as it was, but for what Save
// recomputes (the summary, the notes preview) and keeps in range (grades and rating from
// 0 to 5, an added-on way "Undated" or "Dated"). "Return" dispatches "complete" and
// changes nothing.
//
// editingItem is set before the form first validates; that validation fills the
// controls from it, or, for a new entry, moves the year list to the current year. The
// form's 200 ms steps are timers it owns: none runs once it is gone.
class AddEditKestoItem : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString NAMESPACE = QStringLiteral("views.addEdit::AddEditKestoItem");
    inline static const QString COVER_REQUIRED = QStringLiteral("Cover image is a required field.");
    inline static const QString COVER_NOT_SAVED = QStringLiteral("The cover picture could not be saved.");
    inline static const QString COUNTRY_REQUIRED = QStringLiteral("Select a country from dropdown");
    inline static const QString ERROR_TITLE = QStringLiteral("Error!");
    inline static const QString PRICE_NOT_A_NUMBER = QStringLiteral("Enter the price as one number, such as 12.50");
    // Followed by the cause.
    inline static const QString NOT_SAVED =
        QStringLiteral("The entry could not be saved: %1. What you entered is still in the form.");

    using Item = std::shared_ptr<TesmoraItem>;

    AddEditKestoItem();
    ~AddEditKestoItem() override;

    // The entry edited (null while a new one is entered).
    const Item& editingItem() const { return _editingItem; }
    void set_editingItem(const Item& item);

    // "Save" and "Return".
    void onSubmitRequest(kit::Event& event);
    void onCancelForm(kit::Event& event);

    // The change handlers.
    void onMediaTypeChange(kit::Event& event);
    void onAddedOnTypeChange(kit::Event& event);
    void onAcquisitionTypeChange(kit::Event& event);
    void onInvolveCleanupChange(kit::Event& event);
    void onCleanupAlertChange(kit::Event& event);
    // The reminder check and date follow "Involve cleanups": dimmed without it, keeping
    // their tick and date.
    void followInvolveCleanup();
    void setVinylOptionsContainerEnabled(bool enabled);
    void setCdOptionsContainerEnabled(bool enabled);

    // The controls.
    kit::ScrollContainer* scroller() const { return _scroller; }
    CoverBrowser* coverBrowser() const { return _coverBrowser; }
    kit::TextInput* txtTitle() const { return _txtTitle; }
    kit::ComboBox* ddlArtists() const { return _ddlArtists; }
    kit::ComboBox* ddlPublisher() const { return _ddlPublisher; }
    kit::PopUpListView* ddlYear() const { return _ddlYear; }
    kit::ComboBox* cmbCountry() const { return _cmbCountry; }
    kit::TextInput* txtCatNumber() const { return _txtCatNumber; }
    kit::PopUpListView* ddlCoverCondition() const { return _ddlCoverCondition; }
    kit::PopUpListView* ddlMediaCondition() const { return _ddlMediaCondition; }
    kit::PopUpListView* ddlAddedOnType() const { return _ddlAddedOnType; }
    DateSelector* dtAddedOn() const { return _dtAddedOn; }
    kit::PopUpListView* ddlAcquiringTypes() const { return _ddlAcquiringTypes; }
    AcquisitionDetails* acquisitionDetails() const { return _acquisitionDetails; }
    kit::Check* cbInvolveCleanup() const { return _cbInvolveCleanup; }
    DateSelector* dtLastCleanedOn() const { return _dtLastCleanedOn; }
    kit::Check* cbNeedCleanupReminder() const { return _cbNeedCleanupReminder; }
    kit::FormItem* cleanupReminderOnItem() const { return _cleanupReminderOnItem; }
    DateSelector* dtCleanupReminderOn() const { return _dtCleanupReminderOn; }
    kit::PopUpListView* ddlType() const { return _ddlType; }
    kit::NumericStepper* nsNumberOfDiscs() const { return _nsNumberOfDiscs; }
    kit::PopUpListView* ddlChannel() const { return _ddlChannel; }
    kit::PopUpListView* ddlGenre() const { return _ddlGenre; }
    kit::PopUpListView* ddlVinylSize() const { return _ddlVinylSize; }
    kit::PopUpListView* ddlVinylSpeed() const { return _ddlVinylSpeed; }
    kit::Check* cbVinylGatefold() const { return _cbVinylGatefold; }
    kit::Check* cbVinylSingle() const { return _cbVinylSingle; }
    kit::Check* cbVinylPictureDisc() const { return _cbVinylPictureDisc; }
    kit::Check* cbVinylReissue() const { return _cbVinylReissue; }
    kit::Check* cbVinylLtdEdition() const { return _cbVinylLtdEdition; }
    kit::PopUpListView* ddlCDType() const { return _ddlCDType; }
    kit::Check* cbCDReissue() const { return _cbCDReissue; }
    kit::Check* cbCDlDeluxe() const { return _cbCDlDeluxe; }
    kit::Check* cbCDLtdEdition() const { return _cbCDLtdEdition; }
    AdditionalDescriptions* addtDescriptions() const { return _addtDescriptions; }
    kit::TextArea* taPersonalNotes() const { return _taPersonalNotes; }
    StarRating* rating() const { return _rating; }
    kit::LayoutGroup* vinylOptionsContainer() const { return _vinylOptionsContainer; }
    kit::LayoutGroup* cdOptionsContainer() const { return _cdOptionsContainer; }
    kit::Button* btnSave() const { return _btnSave; }
    kit::Button* btnReturn() const { return _btnReturn; }

protected:
    void initialize() override;
    void update() override;

private:
    void generateBasicInformationFields(kit::ScrollContainer* container);
    void generateConditionsFields(kit::ScrollContainer* container);
    void generateHowAndWhenFields(kit::ScrollContainer* container);
    void generateCleanupFields(kit::ScrollContainer* container);
    void generateDetailFields(kit::ScrollContainer* container);
    void generateEndThoughtsFields(kit::ScrollContainer* container);

    void setupValidators();
    void releaseValidatorEvents();
    void onTitleValidationSuccess(kit::ValidationResultEvent& event);
    void onTitleValidationFail(kit::ValidationResultEvent& event);
    void onArtistValidationSuccess(kit::ValidationResultEvent& event);
    void onArtistValidationFail(kit::ValidationResultEvent& event);
    void onPublisherValidationSuccess(kit::ValidationResultEvent& event);
    void onPublisherValidationFail(kit::ValidationResultEvent& event);

    bool checkPrice();
    // A refused field: shown (with shown around it) and given the focus.
    void showRefused(kit::TextFieldBase* field, const kit::DisplayObject* shown);
    bool hasPicture() const;
    void onPictureDecoded(kit::Event& event);
    void save();
    void writeFields(TesmoraItem& item, bool isNew);
    void writeReminder(const TesmoraItem& item);
    void setupEditItemFields();
    void keepStoredChoices(const TesmoraItem& item);
    void populateAcquisition();
    QString keptText(const QString& stored, const QString& shown) const;

    Item _editingItem;
    // Whether the controls were filled from an entry (a text left empty then keeps the
    // entry's empty text, null or "").
    bool _prefilled = false;
    // Save was pressed while the chosen picture was decoding: it runs when that ends.
    bool _submitWhenDecoded = false;
    std::unique_ptr<kit::StringValidator> _titleValidator;
    std::unique_ptr<kit::StringValidator> _artistValidator;
    std::unique_ptr<kit::StringValidator> _publisherValidator;
    kit::TimeoutId _populateTimer;

    kit::ScrollContainer* _scroller = nullptr;
    kit::TextInput* _txtTitle = nullptr;
    kit::ComboBox* _ddlArtists = nullptr;
    kit::ComboBox* _ddlPublisher = nullptr;
    kit::PopUpListView* _ddlYear = nullptr;
    kit::ComboBox* _cmbCountry = nullptr;
    kit::TextInput* _txtCatNumber = nullptr;
    kit::PopUpListView* _ddlCoverCondition = nullptr;
    kit::PopUpListView* _ddlMediaCondition = nullptr;
    kit::PopUpListView* _ddlAddedOnType = nullptr;
    DateSelector* _dtAddedOn = nullptr;
    kit::PopUpListView* _ddlAcquiringTypes = nullptr;
    kit::Check* _cbInvolveCleanup = nullptr;
    DateSelector* _dtLastCleanedOn = nullptr;
    kit::Check* _cbNeedCleanupReminder = nullptr;
    kit::FormItem* _cleanupReminderOnItem = nullptr;
    DateSelector* _dtCleanupReminderOn = nullptr;
    kit::PopUpListView* _ddlType = nullptr;
    kit::NumericStepper* _nsNumberOfDiscs = nullptr;
    kit::PopUpListView* _ddlChannel = nullptr;
    kit::PopUpListView* _ddlGenre = nullptr;
    kit::PopUpListView* _ddlVinylSize = nullptr;
    kit::PopUpListView* _ddlVinylSpeed = nullptr;
    kit::Check* _cbVinylGatefold = nullptr;
    kit::Check* _cbVinylSingle = nullptr;
    kit::Check* _cbVinylPictureDisc = nullptr;
    kit::Check* _cbVinylReissue = nullptr;
    kit::Check* _cbVinylLtdEdition = nullptr;
    kit::PopUpListView* _ddlCDType = nullptr;
    kit::Check* _cbCDReissue = nullptr;
    kit::Check* _cbCDlDeluxe = nullptr;
    kit::Check* _cbCDLtdEdition = nullptr;
    AdditionalDescriptions* _addtDescriptions = nullptr;
    kit::TextArea* _taPersonalNotes = nullptr;
    CoverBrowser* _coverBrowser = nullptr;
    AcquisitionDetails* _acquisitionDetails = nullptr;
    kit::LayoutGroup* _vinylOptionsContainer = nullptr;
    kit::LayoutGroup* _cdOptionsContainer = nullptr;
    StarRating* _rating = nullptr;
    kit::Button* _btnSave = nullptr;
    kit::Button* _btnReturn = nullptr;
    // This form's own year and type lists: they may gain an entry's stored value.
    std::shared_ptr<kit::ArrayCollection<int>> _years;
    std::shared_ptr<kit::ArrayCollection<QString>> _types;
    DataManager* _dataLocator;
};

} // namespace tesmora
