/*
 * Lays items out in a line, with one algorithm for rows and columns. layout() collects the items
 * in a Pass, gives cross sizes that are already known, shares a fixed main size among percent
 * items, and then settles the cross size. Positions come last, since they depend on final sizes on
 * both axes. Sizes are given and taken back through _applied, which remembers them between calls.
 * Setters announce a change only when a value differs.
 */
#include "kit/layout/LinearLayout.h"

#include "kit/layout/PercentLayoutData.h"

#include <algorithm>

namespace kit {
namespace {

// The factor is the part of the free room that goes before the items. JUSTIFY counts as 0, like
// LEFT.
double factorOf(HorizontalAlign align)
{
    return align == HorizontalAlign::CENTER ? 0.5 : align == HorizontalAlign::RIGHT ? 1.0 : 0.0;
}

double factorOf(VerticalAlign align)
{
    return align == VerticalAlign::MIDDLE ? 0.5 : align == VerticalAlign::BOTTOM ? 1.0 : 0.0;
}

double clampedTo(double value, double low, double high)
{
    // The lower limit wins when the limits cross, so low 60 and high 40 give 60.
    return std::max(low, std::min(value, std::max(low, high)));
}

} // namespace

// One layout pass, written once for both axes: "main" runs along the layout, "cross"
// across it.
struct LinearLayout::Pass {
    struct Entry {
        LayoutItem item;
        std::optional<double> percentMain;
        std::optional<double> percentCross;
    };

    // The pass works on the layout itself, whose paddings, alignments and _applied it uses, and
    // lasts for one layout() call.
    LinearLayout& layout;
    bool horizontal;
    std::vector<Entry> entries;

    double mainOf(const LayoutItem& i) const { return horizontal ? i.width() : i.height(); }
    double crossOf(const LayoutItem& i) const { return horizontal ? i.height() : i.width(); }
    double minMainOf(const LayoutItem& i) const { return horizontal ? i.minWidth() : i.minHeight(); }
    double maxMainOf(const LayoutItem& i) const { return horizontal ? i.maxWidth() : i.maxHeight(); }
    double minCrossOf(const LayoutItem& i) const { return horizontal ? i.minHeight() : i.minWidth(); }
    void setMain(const LayoutItem& i, double v) const
    {
        // Sizes go through _applied rather than straight to the item, or a later pass would take
        // them for the item's own and never release them.
        horizontal ? layout._applied.setWidth(i, v) : layout._applied.setHeight(i, v);
    }
    void setCross(const LayoutItem& i, double v) const
    {
        horizontal ? layout._applied.setHeight(i, v) : layout._applied.setWidth(i, v);
    }
    void releaseMain(const LayoutItem& i) const
    {
        horizontal ? layout._applied.releaseWidth(i) : layout._applied.releaseHeight(i);
    }
    void releaseCross(const LayoutItem& i) const
    {
        horizontal ? layout._applied.releaseHeight(i) : layout._applied.releaseWidth(i);
    }
    double padMainStart() const { return horizontal ? layout._paddingLeft : layout._paddingTop; }
    double padMainEnd() const { return horizontal ? layout._paddingRight : layout._paddingBottom; }
    double padCrossStart() const { return horizontal ? layout._paddingTop : layout._paddingLeft; }
    double padCrossEnd() const { return horizontal ? layout._paddingBottom : layout._paddingRight; }
    bool justify() const
    {
        // Looks at the alignment across the layout: the vertical one for a row, the horizontal one
        // for a column.
        return horizontal ? layout._verticalAlign == VerticalAlign::JUSTIFY
                          : layout._horizontalAlign == HorizontalAlign::JUSTIFY;
    }
    double mainFactor() const
    {
        return horizontal ? factorOf(layout._horizontalAlign) : factorOf(layout._verticalAlign);
    }
    double crossFactor() const
    {
        return horizontal ? factorOf(layout._verticalAlign) : factorOf(layout._horizontalAlign);
    }
    // Objects that cannot be resized are never stretched, even with a percentage set.
    bool stretchedAcross(const Entry& e) const { return e.item.resizable() && (e.percentCross || justify()); }
    double crossSize(const Entry& e, double inner) const
    {
        // An item's own percentage takes precedence over JUSTIFY: 50 percent of an inner size of
        // 200 gives 100, and 150 percent counts as 100.
        return e.percentCross ? inner * std::clamp(*e.percentCross, 0.0, 100.0) / 100 : inner;
    }

    void shareMain(double inner);
};

// Percent items share what the fixed items and gaps leave; an item held at its minimum or
// maximum leaves the rest to the others, in proportion to their percentages.
void LinearLayout::Pass::shareMain(double inner)
{
    // Gaps lie only between items, so three items with a gap of 10 use 20.
    const double gaps = entries.size() > 1 ? layout._gap * static_cast<double>(entries.size() - 1) : 0;
    double remaining = inner - gaps;
    std::vector<Entry*> flexible;
    for (Entry& e : entries) {
        // A percentage on an object that cannot be resized is ignored, and its drawn size is taken
        // off like that of a fixed item.
        if (e.percentMain && e.item.resizable())
            flexible.push_back(&e);
        else
            remaining -= mainOf(e.item);
    }
    if (flexible.empty())
        return;
    std::vector<double> sizes(flexible.size(), 0);
    std::vector<bool> held(flexible.size(), false);
    // Percentages count against 100 (or their sum, when larger); a held item takes its
    // percentage out with it, so that items meant to fill the room still fill it.
    double whole = 0;
    for (const Entry* e : flexible)
        whole += std::max(0.0, *e->percentMain);
    // Two items at 25 percent each get a quarter and leave half the room empty; two at 100 percent
    // are measured against 200 and get half each.
    whole = std::max(100.0, whole);
    bool changed = true;
    // Each round holds at most one more item, so the loop ends. With 200 to share between two
    // items at 50 percent, the first limited to 60, round one holds it at 60; round two has 140
    // left against a divisor of 50, and the second item gets all 140.
    while (changed) {
        changed = false;
        double free = std::max(0.0, remaining);
        double divisor = whole;
        for (size_t i = 0; i < flexible.size(); ++i) {
            if (held[i]) {
                free -= sizes[i];
                divisor -= std::max(0.0, *flexible[i]->percentMain);
            }
        }
        // Items held at their minimum can use more than there is; the others then share 0 instead
        // of a negative size.
        free = std::max(0.0, free);
        // Avoids division by zero when the held items have used up the whole percentage.
        divisor = std::max(divisor, 1e-9);
        for (size_t i = 0; i < flexible.size() && !changed; ++i) {
            if (held[i])
                continue;
            const LayoutItem& item = flexible[i]->item;
            const double share = free * std::max(0.0, *flexible[i]->percentMain) / divisor;
            const double kept = clampedTo(share, minMainOf(item), maxMainOf(item));
            // Sizes of items not held are provisional and computed afresh each round; the last
            // round sets them all from the same free room and divisor.
            sizes[i] = kept;
            if (kept != share) {
                held[i] = true;
                changed = true; // share the rest again without this one
            }
        }
    }
    // Sizes are applied only once settled, and validated at once because layout() reads the cross
    // sizes next.
    for (size_t i = 0; i < flexible.size(); ++i) {
        setMain(flexible[i]->item, sizes[i]);
        flexible[i]->item.validate();
    }
}

ILayout::Result LinearLayout::layout(const std::vector<DisplayObject*>& items, const Measurements& m)
{
    Pass pass{*this, _axis == Axis::Horizontal, {}};
    pass.entries.reserve(items.size());
    std::vector<LayoutItem> included;
    included.reserve(items.size());
    for (DisplayObject* object : items) {
        LayoutItem item(object);
        if (!item.included())
            continue;
        included.push_back(item);
        Pass::Entry entry{item, {}, {}};
        if (auto* data = dynamic_cast<PercentLayoutData*>(item.layoutData())) {
            entry.percentMain = pass.horizontal ? data->percentWidth() : data->percentHeight();
            entry.percentCross = pass.horizontal ? data->percentHeight() : data->percentWidth();
        }
        pass.entries.push_back(entry);
    }
    _applied.keepOnly(included);

    const std::optional<double> availMain = pass.horizontal ? m.width : m.height;
    const std::optional<double> availCross = pass.horizontal ? m.height : m.width;
    const double padsMain = pass.padMainStart() + pass.padMainEnd();
    const double padsCross = pass.padCrossStart() + pass.padCrossEnd();

    // Sizes the layout gives before it measures; everything else measures itself.
    for (const Pass::Entry& e : pass.entries) {
        // Percent items about to be shared keep their old size until shareMain() replaces it.
        // Without a fixed main size the percentage has no effect, and the item returns to its own
        // size.
        if (!(availMain && e.percentMain))
            pass.releaseMain(e.item);
        if (availCross && pass.stretchedAcross(e))
            pass.setCross(e.item, pass.crossSize(e, std::max(0.0, *availCross - padsCross)));
        else
            pass.releaseCross(e.item);
        e.item.validate();
    }
    // Comes after the loop above, because shareMain() subtracts the validated sizes of the fixed
    // items.
    if (availMain)
        pass.shareMain(*availMain - padsMain);

    double viewPortCross = 0;
    if (availCross) {
        viewPortCross = *availCross;
    } else {
        // A percent item may be squeezed to its minimum, so it counts only that; but when
        // every item is a percentage and none has a minimum, the percentages would be of
        // nothing: then the items' own sizes give the container its size.
        double largest = 0;
        bool sized = false;
        for (const Pass::Entry& e : pass.entries) {
            const bool byPercent = e.percentCross && e.item.resizable();
            largest = std::max(largest, byPercent ? pass.minCrossOf(e.item) : pass.crossOf(e.item));
            // Becomes true once an item counts with its own size; justified items without a
            // percentage do so too.
            sized = sized || !byPercent;
        }
        // For two percent items without minimums, 80 and 120 across, the container takes 120 plus
        // the paddings.
        if (!sized && largest <= 0) {
            for (const Pass::Entry& e : pass.entries)
                largest = std::max(largest, pass.crossOf(e.item));
        }
        const double content = largest + padsCross;
        viewPortCross = pass.horizontal ? clampedTo(content, m.minHeight, m.maxHeight)
                                        : clampedTo(content, m.minWidth, m.maxWidth);
        // Stretching waits for the container's cross size, which the items' natural sizes have
        // just determined.
        for (const Pass::Entry& e : pass.entries) {
            if (!pass.stretchedAcross(e))
                continue;
            pass.setCross(e.item, pass.crossSize(e, std::max(0.0, viewPortCross - padsCross)));
            e.item.validate();
        }
    }
    const double innerCross = std::max(0.0, viewPortCross - padsCross);

    // Starts are computed after the last validation, since a new cross size may have changed an
    // item's main size.
    std::vector<double> starts;
    starts.reserve(pass.entries.size());
    double position = pass.padMainStart();
    double largestCross = 0;
    for (const Pass::Entry& e : pass.entries) {
        starts.push_back(position);
        position += pass.mainOf(e.item) + _gap;
        largestCross = std::max(largestCross, pass.crossOf(e.item));
    }
    // Takes off the gap added after the last item. Paddings of 10, a gap of 5 and items of 40 and
    // 60 give starts 10 and 55 and a content size of 125; with no items only the paddings remain.
    const double contentMain = (pass.entries.empty() ? position : position - _gap) + pass.padMainEnd();
    const double viewPortMain =
        availMain ? *availMain
                  : (pass.horizontal ? clampedTo(contentMain, m.minWidth, m.maxWidth)
                                     : clampedTo(contentMain, m.minHeight, m.maxHeight));
    // Free room moves the whole line: content 125 in a view port of 225, centred, shifts by 50.
    // Content that is too large shifts by 0, so it still begins at the leading padding.
    const double offset = std::max(0.0, viewPortMain - contentMain) * pass.mainFactor();
    const double crossFactor = pass.justify() ? 0.0 : pass.crossFactor();

    for (size_t i = 0; i < pass.entries.size(); ++i) {
        const LayoutItem& item = pass.entries[i].item;
        const double along = starts[i] + offset;
        // Unlike the main axis, the free room may be negative here: a centred item of 140 in an
        // inner size of 100 starts 20 before the padding edge and overhangs both sides equally.
        const double across = pass.padCrossStart() + (innerCross - pass.crossOf(item)) * crossFactor;
        if (pass.horizontal)
            item.setPosition(along, across);
        else
            item.setPosition(across, along);
    }

    // Uses the sizes after stretching, so the content can differ from the one measured for the
    // view port above.
    const double contentCross = largestCross + padsCross;
    Result result;
    if (pass.horizontal)
        result = {contentMain, contentCross, viewPortMain, viewPortCross};
    else
        result = {contentCross, contentMain, viewPortCross, viewPortMain};
    return result;
}

void LinearLayout::assign(double& field, double value)
{
    // Setting the same value again sends no CHANGE, which spares the container a layout pass.
    if (field == value)
        return;
    field = value;
    changed();
}

void LinearLayout::set_gap(double value)
{
    assign(_gap, value);
}

void LinearLayout::set_paddingTop(double value)
{
    assign(_paddingTop, value);
}

void LinearLayout::set_paddingRight(double value)
{
    assign(_paddingRight, value);
}

void LinearLayout::set_paddingBottom(double value)
{
    assign(_paddingBottom, value);
}

void LinearLayout::set_paddingLeft(double value)
{
    assign(_paddingLeft, value);
}

void LinearLayout::setPadding(double value)
{
    // Sets all four sides before a single changed(), where four separate setters could announce up
    // to four changes.
    if (_paddingTop == value && _paddingRight == value && _paddingBottom == value && _paddingLeft == value)
        return;
    _paddingTop = _paddingRight = _paddingBottom = _paddingLeft = value;
    changed();
}

// In a row this moves the items as a group along the line; in a column it places each item across,
// and JUSTIFY stretches it.
void LinearLayout::set_horizontalAlign(HorizontalAlign value)
{
    if (value == _horizontalAlign)
        return;
    _horizontalAlign = value;
    changed();
}

// The counterpart for the other axis: it shifts the group in a column and aligns or stretches each
// item in a row.
void LinearLayout::set_verticalAlign(VerticalAlign value)
{
    if (value == _verticalAlign)
        return;
    _verticalAlign = value;
    changed();
}

} // namespace kit
