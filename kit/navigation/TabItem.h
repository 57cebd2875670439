#pragma once

#include <QPointer>
#include <QString>

namespace kit {

class DisplayObject;

// One tab of a TabNavigator: the text of its tab and the view it shows. Items compare by
// text and view, so a collection of them finds an item again.
class TabItem {
public:
    static TabItem withDisplayObject(QString text, DisplayObject* view);

    const QString& text() const { return _text; }
    DisplayObject* view() const { return _view; }

    bool operator==(const TabItem& other) const { return _text == other._text && _view == other._view; }

private:
    TabItem(QString text, DisplayObject* view);

    QString _text;
    QPointer<DisplayObject> _view;
};

} // namespace kit
