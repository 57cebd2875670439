#pragma once

#include "kit/data/FlatCollectionEvent.h"
#include "kit/data/ICollection.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// An observable list over a std::vector<T> that it owns and hands out by reference
// (array()). Items compare with ==: texts and numbers by value, std::shared_ptr
// records by identity.
//
// The view: without a filter or sort the view is the array itself. filterFunction
// hides items, sortCompareFunction orders them (stable: equal items keep their array
// order); both change only the view, never array(). Positions given to and returned
// by get, set, addAt, removeAt and indexOf are view positions; get is O(1) through an
// index vector kept for the view. Setting a function, or refresh(), recomputes the
// view lazily, once, on the next read.
//
// Changes through the collection's own methods keep the view current and dispatch
// FlatCollectionEvents with the view position, then "change". An item added under a
// filter that hides it, or a sort, lands where it belongs (or stays hidden, without an
// event). A change made to array() directly shows after refresh(). Main thread only.
template <typename T>
class ArrayCollection : public ICollection {
public:
    using FilterFunction = std::function<bool(const T&)>;
    // Negative when the first item goes first, 0 when equal, positive otherwise.
    using SortCompareFunction = std::function<int(const T&, const T&)>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator(const ArrayCollection* c, int i) : _c(c), _i(i) {}
        reference operator*() const { return _c->get(_i); }
        pointer operator->() const { return &_c->get(_i); }
        const_iterator& operator++()
        {
            ++_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++_i;
            return old;
        }
        bool operator==(const const_iterator& o) const { return _c == o._c && _i == o._i; }

    private:
        const ArrayCollection* _c;
        int _i;
    };

    ArrayCollection() = default;
    explicit ArrayCollection(std::vector<T> array) : _array(std::move(array)) {}

    // The items in their own order, unfiltered and unsorted. Changing it directly needs a
    // refresh() before the view shows the change.
    std::vector<T>& array() { return _array; }
    const std::vector<T>& array() const { return _array; }
    // Replaces every item; dispatches "resetCollection".
    void set_array(std::vector<T> array)
    {
        _array = std::move(array);
        invalidateView();
        dispatch(FlatCollectionEvent::RESET);
    }

    int length() const override
    {
        ensureView();
        return hasView() ? static_cast<int>(_view.size()) : static_cast<int>(_array.size());
    }

    // Throws std::out_of_range.
    const T& get(int index) const
    {
        checkIndex(index, length());
        return _array[arrayIndex(index)];
    }

    // Replaces the item at a view position; at length() it adds. Under a filter that hides
    // the new item the old one is removed ("removeItem"); under a sort the new item moves to
    // its place ("removeItem" then "addItem" when that place differs).
    void set(int index, T item)
    {
        if (index == length()) {
            addAt(std::move(item), index);
            return;
        }
        checkIndex(index, length());
        const int at = arrayIndex(index);
        T old = std::exchange(_array[at], std::move(item));
        if (!hasView()) {
            dispatch(FlatCollectionEvent::REPLACE_ITEM, index, _array[at], std::move(old));
            return;
        }
        _view.erase(_view.begin() + index);
        if (_filter && !_filter(_array[at])) {
            dispatch(FlatCollectionEvent::REMOVE_ITEM, index, {}, old);
            return;
        }
        const int place = _sort ? sortedPlace(at) : index;
        _view.insert(_view.begin() + place, at);
        if (place == index) {
            dispatch(FlatCollectionEvent::REPLACE_ITEM, index, _array[at], old);
        } else {
            notify(FlatCollectionEvent::REMOVE_ITEM, index, {}, old);
            dispatch(FlatCollectionEvent::ADD_ITEM, place, _array[at]);
        }
    }

    void add(T item) { addAt(std::move(item), length()); }

    // Inserts before the item at a view position (length() appends). The item goes into the
    // array before that item, or at its end.
    void addAt(T item, int index)
    {
        checkIndex(index, length() + 1);
        if (!hasView()) {
            _array.insert(_array.begin() + index, std::move(item));
            dispatch(FlatCollectionEvent::ADD_ITEM, index, _array[index]);
            return;
        }
        const int at = index == static_cast<int>(_view.size()) ? static_cast<int>(_array.size()) : _view[index];
        _array.insert(_array.begin() + at, std::move(item));
        for (int& v : _view) {
            if (v >= at)
                ++v;
        }
        if (_filter && !_filter(_array[at]))
            return;
        const int place = _sort ? sortedPlace(at) : index;
        _view.insert(_view.begin() + place, at);
        dispatch(FlatCollectionEvent::ADD_ITEM, place, _array[at]);
    }

    // Removes the first item of the view equal to item; false when the view has none.
    bool remove(const T& item)
    {
        const int index = indexOf(item);
        if (index < 0)
            return false;
        removeAt(index);
        return true;
    }

    // Removes and returns the item at a view position. Throws std::out_of_range.
    T removeAt(int index)
    {
        checkIndex(index, length());
        const int at = arrayIndex(index);
        T item = std::move(_array[at]);
        _array.erase(_array.begin() + at);
        if (hasView()) {
            _view.erase(_view.begin() + index);
            for (int& v : _view) {
                if (v > at)
                    --v;
            }
        }
        dispatch(FlatCollectionEvent::REMOVE_ITEM, index, {}, item);
        return item;
    }

    // Removes every item of the view; items a filter hides stay in the array.
    void removeAll()
    {
        if (length() == 0)
            return;
        if (!hasView() || !_filter) {
            _array.clear();
        } else {
            std::vector<char> drop(_array.size(), 0);
            for (int v : _view)
                drop[v] = 1;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < _array.size(); ++i) {
                if (!drop[i])
                    _array[kept++] = std::move(_array[i]);
            }
            _array.erase(_array.begin() + static_cast<std::ptrdiff_t>(kept), _array.end());
        }
        _view.clear();
        dispatch(FlatCollectionEvent::REMOVE_ALL);
    }

    // The first view position of an item equal to item, or -1.
    int indexOf(const T& item) const
    {
        const int n = length();
        for (int i = 0; i < n; ++i) {
            if (_array[arrayIndex(i)] == item)
                return i;
        }
        return -1;
    }

    bool contains(const T& item) const { return indexOf(item) >= 0; }

    const FilterFunction& filterFunction() const { return _filter; }
    // Dispatches "filterChange"; the view is recomputed on the next read.
    void set_filterFunction(FilterFunction filter)
    {
        _filter = std::move(filter);
        invalidateView();
        dispatch(FlatCollectionEvent::FILTER_CHANGE);
    }

    const SortCompareFunction& sortCompareFunction() const { return _sort; }
    // Dispatches "sortChange"; the view is recomputed on the next read.
    void set_sortCompareFunction(SortCompareFunction sort)
    {
        _sort = std::move(sort);
        invalidateView();
        dispatch(FlatCollectionEvent::SORT_CHANGE);
    }

    // Filters and sorts again (the functions may read state that changed) and takes in
    // direct changes of array(). Dispatches "filterChange" and/or "sortChange" for the
    // functions set, or "resetCollection" when there is neither.
    void refresh()
    {
        invalidateView();
        if (_filter)
            notify(FlatCollectionEvent::FILTER_CHANGE);
        if (_sort)
            notify(FlatCollectionEvent::SORT_CHANGE);
        if (!hasView())
            notify(FlatCollectionEvent::RESET);
        notify(Event::CHANGE);
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, length()); }

    std::any itemAt(int index) const override { return get(index); }
    int indexOfItem(const std::any& item) const override
    {
        const T* typed = std::any_cast<T>(&item);
        return typed ? indexOf(*typed) : -1;
    }

private:
    bool hasView() const { return static_cast<bool>(_filter) || static_cast<bool>(_sort); }
    int arrayIndex(int viewIndex) const { return hasView() ? _view[viewIndex] : viewIndex; }

    static void checkIndex(int index, int limit)
    {
        if (index < 0 || index >= limit)
            throw std::out_of_range("Index " + std::to_string(index) + " is out of range");
    }

    void invalidateView() const
    {
        _viewStale = hasView();
        if (!hasView())
            _view.clear();
    }

    void ensureView() const
    {
        if (!_viewStale)
            return;
        _viewStale = false;
        _view.clear();
        _view.reserve(_array.size());
        const int n = static_cast<int>(_array.size());
        for (int i = 0; i < n; ++i) {
            if (!_filter || _filter(_array[i]))
                _view.push_back(i);
        }
        if (_sort)
            std::stable_sort(_view.begin(), _view.end(), [this](int a, int b) { return _sort(_array[a], _array[b]) < 0; });
    }

    // The view is ordered by (sort key, array position); the place of array item `at` in it.
    int sortedPlace(int at) const
    {
        const auto before = [this](int v, int item) {
            const int c = _sort(_array[v], _array[item]);
            return c < 0 || (c == 0 && v < item);
        };
        return static_cast<int>(std::lower_bound(_view.begin(), _view.end(), at, before) - _view.begin());
    }

    void notify(const QString& type, int index = -1, std::any added = {}, std::any removed = {})
    {
        FlatCollectionEvent event(type, index, std::move(added), std::move(removed));
        dispatchEvent(event);
    }

    // One change event and the "change" that follows every change.
    void dispatch(const QString& type, int index = -1, std::any added = {}, std::any removed = {})
    {
        notify(type, index, std::move(added), std::move(removed));
        notify(Event::CHANGE);
    }

    std::vector<T> _array;
    FilterFunction _filter;
    SortCompareFunction _sort;
    mutable std::vector<int> _view;
    mutable bool _viewStale = false;
};

} // namespace kit
