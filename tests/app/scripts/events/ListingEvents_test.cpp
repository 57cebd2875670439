// The listing's events: search, add/edit and row selection.
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/events/SearchEvent.h"
#include "scripts/vos/TesmoraItem.h"
#include "views/renderers/ItemSelectionEvent.h"

#include "kit/events/EventDispatcher.h"

#include <gtest/gtest.h>

using namespace tesmora;

TEST(SearchEvent, DefaultsAndClone)
{
    EXPECT_EQ(SearchEvent::SEARCH_INITIATES, "event-search-initiates");
    const SearchEvent plain(SearchEvent::SEARCH_INITIATES, "title", "In Collection");
    EXPECT_FALSE(plain.bubbles());
    EXPECT_TRUE(plain.cancelable());

    // Both flags are the reverse of the defaults, so running the loop over both events tells a
    // real copy from a clone that merely builds a default event.
    const SearchEvent flagged(SearchEvent::SEARCH_INITIATES, "x", "On Discogs", true, false);
    for (const SearchEvent* source : {&plain, &flagged}) {
        const auto copy = source->clone();
        const auto* typed = copy->as<SearchEvent>();
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->type(), source->type());
        EXPECT_EQ(typed->value(), source->value());
        EXPECT_EQ(typed->searchType(), source->searchType());
        EXPECT_EQ(typed->bubbles(), source->bubbles());
        EXPECT_EQ(typed->cancelable(), source->cancelable());
    }
}

TEST(AddEditItemEvent, DefaultsAndCloneShareTheEntry)
{
    EXPECT_EQ(AddEditItemEvent::ADD_NEW, "event-item-add-new");
    EXPECT_EQ(AddEditItemEvent::ADD_DISCOGS, "event-item-add-discogs");
    EXPECT_EQ(AddEditItemEvent::EDIT, "event-item-edit");

    const AddEditItemEvent add(AddEditItemEvent::ADD_NEW, nullptr);
    EXPECT_FALSE(add.bubbles());
    EXPECT_TRUE(add.cancelable());
    // An add request may have no entry at all, so cloning has to cope with null and hand null on.
    const auto addCopy = add.clone();
    ASSERT_NE(addCopy->as<AddEditItemEvent>(), nullptr);
    EXPECT_EQ(addCopy->as<AddEditItemEvent>()->value(), nullptr);

    auto entry = std::make_shared<TesmoraItem>();
    const AddEditItemEvent edit(AddEditItemEvent::EDIT, entry, true, false);
    const auto copy = edit.clone();
    const auto* typed = copy->as<AddEditItemEvent>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), "event-item-edit");
    EXPECT_EQ(typed->value(), entry) << "the same entry, not a copy";
    EXPECT_TRUE(typed->bubbles());
    EXPECT_FALSE(typed->cancelable());
}

TEST(AddEditItemEvent, ARedispatchedEventIsTheSameObjectWithTheNewTarget)
{
    // A view passes its child's request on by dispatching the very object again.
    kit::EventDispatcher child;
    // Nothing links the two dispatchers except the listener added below, so whatever the view
    // hears came through that explicit second dispatch.
    kit::EventDispatcher view;
    child.addEventListener(AddEditItemEvent::EDIT, [&](kit::Event& e) { view.dispatchEvent(e); });
    std::vector<const kit::Event*> heard;
    std::vector<kit::EventDispatcher*> targets;
    // The address and the target are noted while the listener runs, because one object passes
    // through both dispatches and its target changes from the child to the view on the way.
    view.addEventListener(AddEditItemEvent::EDIT, [&](kit::Event& e) {
        heard.push_back(&e);
        targets.push_back(e.target());
    });

    AddEditItemEvent request(AddEditItemEvent::EDIT, std::make_shared<TesmoraItem>());
    child.dispatchEvent(request);
    // Stops the test before the element reads below if nothing arrived; a second delivery would
    // make the size 2 and fail as well.
    ASSERT_EQ(heard.size(), 1u) << "once, not bubbled and not copied";
    EXPECT_EQ(heard[0], &request);
    EXPECT_EQ(targets[0], &view);
}

// The fourth constructor argument sets bubbling and is true when left out. Cancelable stays false
// in both events built here and in the clone.
TEST(ItemSelectionEvent, BubblesByDefaultAndIsNeverCancelable)
{
    EXPECT_EQ(ItemSelectionEvent::SELECTION_CHANGED, "selectionChanged");
    auto entry = std::make_shared<TesmoraItem>();
    const ItemSelectionEvent plain(ItemSelectionEvent::SELECTION_CHANGED, entry, true);
    EXPECT_TRUE(plain.bubbles());
    EXPECT_FALSE(plain.cancelable());
    EXPECT_EQ(plain.itemAs<TesmoraItem>(), entry);
    // The lookup matches the exact type the event was built with: a TesmoraItem pointer is found
    // as TesmoraItem, yet asking for KestoItem gives null. A listener therefore has to name the
    // type the sender used, or it must handle null.
    EXPECT_EQ(plain.itemAs<KestoItem>(), nullptr) << "held as the entry type, not its base";

    const ItemSelectionEvent quiet(ItemSelectionEvent::SELECTION_CHANGED, entry, false, false);
    const auto copy = quiet.clone();
    const auto* typed = copy->as<ItemSelectionEvent>();
    ASSERT_NE(typed, nullptr);
    EXPECT_FALSE(typed->bubbles());
    EXPECT_FALSE(typed->cancelable());
    EXPECT_FALSE(typed->isSelected());
    EXPECT_EQ(typed->itemAs<TesmoraItem>(), entry) << "the same row";
    // The clone above came from an unselected event, so this one starts from a selected event: a
    // clone that dropped the flag and always reported false would pass the earlier check but not
    // this.
    EXPECT_TRUE(plain.clone()->as<ItemSelectionEvent>()->isSelected());
}
