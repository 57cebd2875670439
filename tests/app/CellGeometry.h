#pragma once

// Where what a screen draws lies, for tests of the grids and screens: cells inside their
// rows, controls inside their popup or page, texts inside their room.
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/TextDisplay.h"
#include "kit/core/Stage.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/lists/CellText.h"
#include "kit/lists/IItemRenderer.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/lists/VirtualRowsView.h"

#include <QRectF>
#include <QWidget>
#include <QStringList>
#include <optional>
#include <vector>

namespace testing_support::geometry {

// Room for rounding: positions are doubles, widgets whole pixels.
inline constexpr double SLACK = 1.0;

inline QRectF globalRect(const kit::DisplayObject* object)
{
    const kit::Point p = object->localToGlobal({0, 0});
    return {p.x, p.y, object->width(), object->height()};
}

// What is left of an object's rectangle once every container that clips (a list's rows, a
// scroll area, a panel) has cut it: Qt clips a widget to its parent's, and a container
// that does not clip is as large as its children.
inline QRectF shownRect(const kit::DisplayObject* object, const QWidget* top)
{
    QRectF rect = globalRect(object);
    for (const QWidget* w = object->parentWidget(); w && w != top; w = w->parentWidget())
        rect &= QRectF(QRect(w->mapTo(top, QPoint(0, 0)), w->size()));
    return rect;
}

inline bool inside(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() - SLACK && inner.top() >= outer.top() - SLACK &&
           inner.right() <= outer.right() + SLACK && inner.bottom() <= outer.bottom() + SLACK;
}

inline QString describeRect(const QRectF& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(qRound(r.x())).arg(qRound(r.y())).arg(qRound(r.width())).arg(qRound(r.height()));
}

// What an object is, for a fault line: its class and, for texts, the start of its text.
inline QString nameOf(const kit::DisplayObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    QString text;
    if (const auto* label = qobject_cast<const kit::Label*>(object))
        text = label->text();
    else if (const auto* button = qobject_cast<const kit::Button*>(object))
        text = button->text();
    else if (const auto* cellText = qobject_cast<const kit::CellText*>(object))
        text = cellText->text();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(24));
    return name;
}

// Shown: on the stage, and it and every parent visible.
inline bool shown(const kit::DisplayObject* object)
{
    if (!object->stage())
        return false;
    for (const kit::DisplayObject* o = object; o; o = o->parent()) {
        if (!o->visible())
            return false;
    }
    return true;
}

inline void descendants(const kit::DisplayObject* object, std::vector<kit::DisplayObject*>& out)
{
    // Listed and raw children alike (a label's text, a button's icon).
    for (kit::DisplayObject* child : object->findChildren<kit::DisplayObject*>(Qt::FindDirectChildrenOnly)) {
        if (!child->visible())
            continue;
        out.push_back(child);
        descendants(child, out);
    }
}

template <typename T>
bool hasAncestor(const kit::DisplayObject* object)
{
    for (const kit::DisplayObject* o = object->parent(); o; o = o->parent()) {
        if (dynamic_cast<const T*>(o))
            return true;
    }
    return false;
}

inline bool inGridCell(const kit::DisplayObject* object)
{
    for (const kit::DisplayObject* o = object->parent(); o; o = o->parent()) {
        if (dynamic_cast<const kit::IItemRenderer*>(o))
            return true;
    }
    return false;
}

// A text's room: its words wrapped within its width must fit its height; one line must fit
// its width.
inline std::optional<QString> textFault(const kit::DisplayObject* object)
{
    if (const auto* label = qobject_cast<const kit::Label*>(object)) {
        kit::TextDisplay* display = label->textDisplay();
        if (label->text().isEmpty() || display->displayWidth() <= 0)
            return std::nullopt;
        const QSizeF needed = display->measure(display->displayWidth());
        if (needed.height() > display->displayHeight() + SLACK)
            return QStringLiteral("needs %1 px of height, has %2").arg(needed.height()).arg(display->displayHeight());
        if (!label->wordWrap() && needed.width() > display->displayWidth() + SLACK)
            return QStringLiteral("needs %1 px of width, has %2").arg(needed.width()).arg(display->displayWidth());
    } else if (const auto* text = qobject_cast<const kit::CellText*>(object)) {
        // Grid headers elide by design.
        if (text->text().isEmpty() || text->wordWrap() || hasAncestor<kit::SortOrderHeaderRenderer>(text))
            return std::nullopt;
        const QSizeF needed = text->measure();
        if (needed.width() > text->width() + SLACK)
            return QStringLiteral("cut: needs %1 px, has %2").arg(needed.width()).arg(text->width());
    }
    return std::nullopt;
}

// The rows a view shows: each row's cells level and as high as one another, the rows
// apart, and every cell's content inside the cell, its texts within their room.
inline QStringList cellFaults(const kit::VirtualRowsView& view)
{
    QStringList faults;
    QRectF previous;
    for (int row = view.firstVisibleRow(); row >= 0 && row <= view.lastVisibleRow(); ++row) {
        QRectF band;
        for (int column = 0; kit::DisplayObject* cell = view.cellAt(row, column); ++column) {
            const QRectF cellRect = globalRect(cell);
            if (band.isNull())
                band = cellRect;
            else if (std::abs(cellRect.top() - band.top()) > SLACK ||
                     std::abs(cellRect.height() - band.height()) > SLACK)
                faults << QStringLiteral("row %1: cell %2 is %3, the row %4")
                              .arg(row).arg(column).arg(describeRect(cellRect), describeRect(band));
            std::vector<kit::DisplayObject*> content;
            descendants(cell, content);
            for (kit::DisplayObject* part : content) {
                const QRectF partRect = globalRect(part);
                if (partRect.isEmpty())
                    continue;
                if (!inside(partRect, cellRect))
                    faults << QStringLiteral("row %1 cell %2: %3 at %4 outside the cell %5")
                                  .arg(row).arg(column).arg(nameOf(part), describeRect(partRect),
                                                            describeRect(cellRect));
                if (const auto text = textFault(part))
                    faults << QStringLiteral("row %1 cell %2: %3 %4").arg(row).arg(column).arg(nameOf(part), *text);
            }
        }
        if (!previous.isNull() && band.top() < previous.bottom() - SLACK)
            faults << QStringLiteral("row %1 at %2 overlaps the row above (%3)")
                          .arg(row).arg(describeRect(band), describeRect(previous));
        previous = band;
    }
    return faults;
}

// What is wrong with where a view's controls lie, in the window's coordinates: one outside
// room (its popup or page; a control in a scrolled area outside that area's content, or the
// area outside room), two of one column over each other, a text that does not fit its room.
inline QStringList layoutFaults(const kit::DisplayObject& view, const QRectF& room)
{
    QStringList faults;
    std::vector<kit::DisplayObject*> parts;
    descendants(&view, parts);
    for (kit::DisplayObject* part : parts) {
        const auto* control = qobject_cast<const kit::Control*>(part);
        if (!control || !shown(part))
            continue;
        const auto* scrolled = qobject_cast<const kit::ScrollContainer*>(part->parent());
        // A scrolled area's content is as high as it needs, and shown in part.
        const bool content = scrolled && scrolled->contentGroup() == part;
        const QRectF rect = globalRect(part);
        // What a scrolled area holds lies in its content, which the area shows in part.
        QRectF within = room;
        for (const kit::DisplayObject* o = part->parent(); o && o != &view; o = o->parent()) {
            const auto* area = qobject_cast<const kit::ScrollContainer*>(o->parent());
            if (area && area->contentGroup() == o) {
                within = globalRect(o);
                break;
            }
        }
        if (!content && !rect.isEmpty() && !inside(rect, within))
            faults << QStringLiteral("%1 at %2 outside %3").arg(nameOf(part), describeRect(rect),
                                                                describeRect(within));
        if (const auto text = textFault(part))
            faults << nameOf(part) + QLatin1Char(' ') + *text;
        const auto* group = qobject_cast<const kit::LayoutGroup*>(part);
        if (!group || !dynamic_cast<const kit::VerticalLayout*>(group->layout()))
            continue;
        QRectF above;
        for (int i = 0; i < group->numChildren(); ++i) {
            const auto* child = qobject_cast<const kit::Control*>(group->getChildAt(i));
            if (!child || !child->visible() || !child->includeInLayout())
                continue;
            const QRectF below = globalRect(child);
            if (!above.isNull() && below.top() < above.bottom() - SLACK)
                faults << QStringLiteral("%1 at %2 lies over the control above it (%3)")
                              .arg(nameOf(child), describeRect(below), describeRect(above));
            above = below;
        }
    }
    return faults;
}

} // namespace testing_support::geometry
