#pragma once

#include "kit/display/DisplayObject.h"

#include <climits>

// Inside a container class: its child operations become those of an inner container
// (`inner`, an expression naming it), so that what an owner adds lands in a content area
// or layer of the container's own.
#define KIT_CHILDREN_IN(inner)                                                                                     \
    DisplayObject* addChild(DisplayObject* child) override { return (inner)->addChild(child); }                   \
    DisplayObject* addChildAt(DisplayObject* child, int index) override                                           \
    {                                                                                                              \
        return (inner)->addChildAt(child, index);                                                                  \
    }                                                                                                              \
    DisplayObject* removeChild(DisplayObject* child) override { return (inner)->removeChild(child); }             \
    DisplayObject* removeChildAt(int index) override { return (inner)->removeChildAt(index); }                   \
    void removeChildren(int beginIndex = 0, int endIndex = INT_MAX) override                                       \
    {                                                                                                              \
        (inner)->removeChildren(beginIndex, endIndex);                                                             \
    }                                                                                                              \
    DisplayObject* getChildAt(int index) const override { return (inner)->getChildAt(index); }                   \
    int getChildIndex(const DisplayObject* child) const override { return (inner)->getChildIndex(child); }       \
    void setChildIndex(DisplayObject* child, int index) override { (inner)->setChildIndex(child, index); }       \
    int numChildren() const override { return (inner)->numChildren(); }

namespace kit {

// A display object with children. Child order is paint order: later children are drawn
// on top and hit first. Every child operation is virtual, so a container can redirect
// them (a shell that puts what is added into an inner area).
//
// Pointer events: the container takes them where it or one of its children draws
// something; elsewhere they pass through to what lies beneath, so a transparent overlay
// container never deadens what it covers.
//
// Besides the listed children a container can hold raw children (a control's background
// skin, scroll bars): drawn beneath or above the listed ones, not counted or indexed by
// the child operations.
class DisplayObjectContainer : public DisplayObject {
    Q_OBJECT
public:
    DisplayObjectContainer();
    ~DisplayObjectContainer() override;

    // Adds child on top (a child of another container moves here; a child of this one
    // moves to the top). Adding this container or one of its ancestors throws
    // std::invalid_argument.
    virtual DisplayObject* addChild(DisplayObject* child);
    // index from 0 to numChildren(); std::out_of_range otherwise.
    virtual DisplayObject* addChildAt(DisplayObject* child, int index);
    // A child that is not here is returned untouched.
    virtual DisplayObject* removeChild(DisplayObject* child);
    // Null when index is out of range.
    virtual DisplayObject* removeChildAt(int index);
    // Removes the children from beginIndex to endIndex, both included.
    virtual void removeChildren(int beginIndex = 0, int endIndex = INT_MAX);
    // Null when index is out of range.
    virtual DisplayObject* getChildAt(int index) const;
    // -1 for an object that is not a child.
    virtual int getChildIndex(const DisplayObject* child) const;
    // Moves a child to index (clamped to the valid range).
    virtual void setChildIndex(DisplayObject* child, int index);
    virtual int numChildren() const;
    // Whether object is this container or lies anywhere below it.
    virtual bool contains(const DisplayObject* object) const;

    // Whether children can be pointer-event targets; when false, hits on them go to this
    // container (if mouseEnabled) instead.
    bool mouseChildren() const { return _mouseChildren; }
    void set_mouseChildren(bool value);

    bool isInteractive() const override { return true; }
    Hit hitTarget(const QPointF& local) override;
    // A container that clips its children to its own area (the stage, scroll areas): they
    // are neither drawn nor hit outside ownPaintBounds().
    virtual bool clipsChildren() const { return false; }

protected:
    enum class RawLayer { Below, Above };
    void addRawChild(DisplayObject* child, RawLayer layer);
    void removeRawChild(DisplayObject* child);

    QRectF computeExtent() const override;
    // Called after a listed child was added or removed (layouts hook in here).
    virtual void childAdded(DisplayObject* child) { Q_UNUSED(child); }
    virtual void childRemoved(DisplayObject* child) { Q_UNUSED(child); }
    // Called after a listed child was deleted while it was here; it is off the list already
    // (and gone, so it is not passed on).
    virtual void childDeleted() {}

    // For destructors: deletes every child while this container is still whole.
    void deleteAllChildren();

private:
    friend class DisplayObject;

    DisplayObject* insertAt(DisplayObject* child, int index);
    void attach(DisplayObject* child);
    bool detach(DisplayObject* child);
    void forgetChild(DisplayObject* child);
    void childDestroyed(DisplayObject* child);
    void restack(DisplayObject* moved);
    std::vector<DisplayObject*> paintOrder() const;
    void childGeometryChanged(const QRectF& before, const QRectF& after);
    void repositionChildWidgets() override;
    std::vector<DisplayObject*> allChildren() const;
    Hit hitChild(DisplayObject* child, const QPointF& local);

    std::vector<DisplayObject*> _children;
    std::vector<DisplayObject*> _rawBelow;
    std::vector<DisplayObject*> _rawAbove;
    bool _mouseChildren = true;
    bool _destroying = false;
};

} // namespace kit
