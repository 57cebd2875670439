#pragma once

#include "kit/data/ArrayCollection.h"
#include "kit/layout/LayoutGroup.h"

#include <QString>
#include <memory>

namespace kit {
class Event;
class KeyboardEvent;
class MouseEvent;
class PopUpListView;
} // namespace kit

namespace tesmora {

class DiscogsSearchManager;
class SearchTextInput;

// The two scopes of a search, as the scope list shows them and SearchEvent carries them.
class SearchType {
public:
    SearchType() = delete;
    inline static const QString Collection = QStringLiteral("In Collection");
    inline static const QString Discogs = QStringLiteral("On Discogs");
    // A new list of the two, in the scope list's order.
    static std::shared_ptr<kit::ArrayCollection<QString>> values();
};

// The 36-pixel bar across the user area: the product's initials, the search (magnifier,
// box, scope list) in the middle, and the About icon and "Backup to Drive" on the right.
// Enter in the box dispatches a SearchEvent with the trimmed text and the scope on the
// header, then, for "On Discogs", starts the Discogs search itself. "Backup to Drive" opens
// the Google sign-in view (AuthViewGoogle) as a modal popup sized from the screen.
class UserAreaHeader : public kit::LayoutGroup {
    Q_OBJECT
public:
    static constexpr double HEIGHT = 36;
    // The share of the header's width the search box takes.
    static constexpr double SEARCH_WIDTH_SHARE = 0.3;

    // discogsSearch: the search the scope "On Discogs" starts (default: the program's).
    explicit UserAreaHeader(DiscogsSearchManager* discogsSearch = nullptr);
    ~UserAreaHeader() override;

    // The text without leading and trailing tabs, line breaks and blanks (codes 9 to 13
    // and 32): a no-break space or another Unicode space is part of a title.
    static QString trimSearchText(const QString& text);

    void onSearchKeyboardInput(kit::KeyboardEvent& event);
    void onApplicationResized(kit::Event& event);
    void onInfoClicked(kit::MouseEvent& event);
    void onSync(kit::MouseEvent& event);

    SearchTextInput* txtSearch() const { return _txtSearch; }
    kit::PopUpListView* ddlSearchType() const { return _ddlSearchType; }
    kit::DisplayObject* infoIcon() const { return _infoIcon; }
    kit::DisplayObject* backupLink() const { return _backupLink; }
    DiscogsSearchManager* discogsSearch() const { return _discogsSearch; }

protected:
    void initialize() override;
    void update() override;

private:
    kit::LayoutGroup* getSearchBar();

    SearchTextInput* _txtSearch = nullptr;
    kit::PopUpListView* _ddlSearchType = nullptr;
    DiscogsSearchManager* _discogsSearch;
    kit::DisplayObject* _infoIcon = nullptr;
    kit::DisplayObject* _backupLink = nullptr;
};

} // namespace tesmora
