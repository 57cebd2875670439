#pragma once

#include "kit/geom/Rectangle.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/lists/DisplayObjectRecycler.h"

#include <memory>
#include <optional>
#include <vector>

namespace kit {
class GridView;
class Label;
} // namespace kit

namespace tesmora {

class DataManager;
class DiscogsResultsItem;
class DiscogsSearchManager;
class IconButtonAndLabel;
class ItemSelectionEvent;
class SectionSubHeader;

// The "Discogs" tab of the user area: the attribution for the Discogs data, a bar with the
// results count and "Add to Collection", and the results of the last search with a check
// box per row. Ticked results, in ticking order, become collection entries on "Add to
// Collection" (the one ticked last ends on top); results already in the collection are
// refused and reported once per press in a "Note!" alert. A write that fails is traced
// and shown as one error toast saying why; the result it concerned is not added, nor are
// the ones after it (they would fail alike), so the collection stays what the file holds.
//
// New results replace shown rows in two steps: the grid empties at once (its selection
// goes and the button turns off) and the new rows and count follow FILL_DELAY_MS later.
// A search that failed empties the grid and the count at once, since the rows shown
// answer another query, and a sentence above the grid says what went wrong and what to
// do; the next results take its place. A search that found nothing says so in the grid's
// place, naming what was searched for.
class ListingDiscog : public kit::LayoutGroup {
    Q_OBJECT
public:
    using Result = std::shared_ptr<DiscogsResultsItem>;

    static constexpr int FILL_DELAY_MS = 500;
    inline static const QString TERMS_TEXT = QStringLiteral(
        "Search results and metadata are provided via the Discogs API.\n"
        "Album artwork displayed in Discogs search results is retrieved via the Discogs API.\n"
        "Images may be temporarily cached locally to improve browsing performance. Cached images are not "
        "included in Google Drive backups and are not redistributed.\n"
        "This application uses Discogs' API but is not affiliated with, sponsored or endorsed by Discogs. "
        "'Discogs' is a trademark of Zink Media, LLC.");
    inline static const QString DUPLICATE_TITLE = QStringLiteral("Note!");
    // Followed by the cause.
    inline static const QString ADD_FAILED = QStringLiteral("The releases could not be added to the collection: %1.");
    inline static const QString DUPLICATE_MESSAGE =
        QStringLiteral("One more more item already exists in your collection.");
    // The line in the rows' place after a search without results; followed by the query.
    inline static const QString NO_MATCH = QStringLiteral("No release on Discogs matches \"%1\". Try fewer or other words.");

    // The search to show and the store to add to (defaults: the program's).
    explicit ListingDiscog(DiscogsSearchManager* discogsSearch = nullptr, DataManager* store = nullptr);
    ~ListingDiscog() override;

    // percent of the main screen's width, read when the view was made.
    double getWidthByPercentage(int percent) const;
    // "Showing: <n> of Maximum 25 records", or "" without rows.
    static QString countText(int rows);
    // Why the grid shows no row: the search shown found nothing. Empty otherwise (before
    // the first results, while new rows are due, after a failure, which says so above).
    QString emptyGridText() const;

    void onDiscogsSearchResults(kit::Event& event);
    void onDiscogsSearchFailed(kit::Event& event);
    void onItemSelectionChange(ItemSelectionEvent& event);
    void onAddRequest(kit::Event& event);
    void onTermsLink(kit::Event& event);

    const std::vector<Result>& currentSelection() const { return _currentSelection; }
    SectionSubHeader* sectionHeader() const { return _sectionHeader; }
    kit::GridView* dgListing() const { return _dgListing; }
    kit::Label* lblResultsCount() const { return _lblResultsCount; }
    // The sentence of a failed search; hidden (and out of the layout) otherwise.
    kit::Label* lblSearchFailure() const { return _lblSearchFailure; }
    IconButtonAndLabel* btnAddNew() const { return _btnAddNew; }
    kit::Label* termsLink() const { return _termsLink; }

protected:
    void initialize() override;

private:
    void generateDiscogsTerms();
    void generateHeaderItems();
    void fillResults();
    void showFailure(const QString& sentence);
    // The query whose results the grid shows (none: nothing to say when it is empty).
    void setShownQuery(const std::optional<QString>& query);

    SectionSubHeader* _sectionHeader = nullptr;
    DiscogsSearchManager* _discogsSearch;
    DataManager* _store;
    kit::GridView* _dgListing = nullptr;
    kit::RecyclerPtr _columnTitleDescRecycler;
    kit::RecyclerPtr _columnMultilineStateRecycler;
    kit::RecyclerPtr _checkboxItemRecycler;
    kit::Label* _lblResultsCount = nullptr;
    kit::Label* _lblSearchFailure = nullptr;
    IconButtonAndLabel* _btnAddNew = nullptr;
    kit::Label* _termsLink = nullptr;
    std::vector<Result> _currentSelection;
    std::optional<QString> _shownQuery;
    kit::Rectangle _superScreenBounds;
};

} // namespace tesmora
