/*
 * Stores the distinct texts that get() looks up. get() finds the slot and calls insert() for a new
 * text, which may double the table through grow() and copies non-ASCII bytes through keep(). _tags
 * and _slots run in parallel, and a tag of 0 marks a free slot.
 */
#include "platform/TextTable.h"

#include "platform/Utf8.h"

namespace platform {

namespace {
constexpr std::size_t INITIAL_SLOTS = 1024; // a power of two
constexpr std::size_t KEPT_BLOCK = 16 * 1024;
} // namespace

TextTable::TextTable() : _tags(INITIAL_SLOTS, 0), _slots(INITIAL_SLOTS), _mask(INITIAL_SLOTS - 1) {}

TextTable::~TextTable() = default;

QString TextTable::insert(std::size_t at, std::uint32_t tag, std::uint64_t hash, std::string_view bytes)
{
    // With 1024 slots, the 769th text (769 * 4 = 3076 > 3072) triggers growth. at is stale
    // afterwards, so get() probes again.
    if ((_used + 1) * 4 > _tags.size() * 3) { // beyond three quarters full: twice the room
        grow();
        return get(bytes);
    }
    _tags[at] = tag;
    _slots[at] = {decodeUtf8(bytes), hash, isAscii(bytes) ? std::string_view() : keep(bytes)};
    ++_used;
    return _slots[at].text;
}

void TextTable::grow()
{
    std::vector<std::uint32_t> tags(_tags.size() * 2, 0);
    std::vector<Slot> moved(tags.size());
    const std::size_t mask = tags.size() - 1;
    for (std::size_t i = 0; i < _tags.size(); ++i) {
        if (_tags[i] == 0)
            continue;
        // The stored hash places the slot again without rereading its text; all texts differ, so
        // none are compared.
        std::size_t j = static_cast<std::size_t>(_slots[i].hash) & mask;
        while (tags[j] != 0)
            j = (j + 1) & mask;
        tags[j] = _tags[i];
        moved[j] = std::move(_slots[i]);
    }
    _tags = std::move(tags);
    _slots = std::move(moved);
    _mask = mask;
}

std::string_view TextTable::keep(std::string_view bytes)
{
    if (bytes.size() > KEPT_BLOCK) {
        // Longer than a block: a block of its own, taken as full.
        _blocks.push_back(std::make_unique<char[]>(bytes.size()));
        std::memcpy(_blocks.back().get(), bytes.data(), bytes.size());
        // Makes the next non-empty text open a new block.
        _blockUsed = KEPT_BLOCK;
        return {_blocks.back().get(), bytes.size()};
    }
    // Blocks are never resized, so views handed out earlier stay valid.
    if (_blocks.empty() || _blockUsed + bytes.size() > KEPT_BLOCK) {
        _blocks.push_back(std::make_unique<char[]>(KEPT_BLOCK));
        _blockUsed = 0;
    }
    char* at = _blocks.back().get() + _blockUsed;
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
    _blockUsed += bytes.size();
    return {at, bytes.size()};
}

} // namespace platform
