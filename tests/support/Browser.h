#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace testing_support {

// Stands in for the system's browser while it lives: records the https addresses the
// program asks to open, in order, and opens none.
class Browser : public QObject {
    Q_OBJECT
public:
    Browser();
    ~Browser() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url);
};

} // namespace testing_support
