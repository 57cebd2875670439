#pragma once

#include <QString>
#include <QStringList>

namespace kit {

// One choice of a file dialog's type list: a description and ";"-separated name
// patterns ("*.png;*.jpg").
struct FileFilter {
    QString description;
    QString extension;

    // The patterns one by one, blanks trimmed and empty ones dropped.
    QStringList patterns() const;
    // The dialog's form: "Images (*.png *.jpg)".
    QString toNameFilter() const;
};

} // namespace kit
