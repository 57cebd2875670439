#pragma once

#include <QString>
#include <memory>

namespace tesmora {

class DiscogsResultsItem;
class TesmoraItem;

// Turns a Discogs search result into a new collection entry. Stateless.
class DiscogsParser {
public:
    DiscogsParser() = delete;

    // A new entry built from result, which is left unchanged: type from the first format
    // word, a vinyl's size and speed from the words after it (an LP at 33 RPM when they
    // name none), publisher from the first label, the Discogs id as the entry id, the
    // year's leading integer, the picture addresses as they are (remote), notes from the
    // first format object's descriptions and text, artist and title split at the first "-". Missing or null values keep the new entry's defaults (artist and
    // title "" without a title, 0 discs for a quantity that is no number). Main thread:
    // the country setter feeds the store's country list.
    static std::shared_ptr<TesmoraItem> getNewKestoItem(const DiscogsResultsItem& result);

    // The base-10 integer at the start of text ("1973-05" gives 1973); 0 when there is
    // none or it does not fit in an int.
    static int leadingInteger(const QString& text);
};

} // namespace tesmora
