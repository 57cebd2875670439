#pragma once

#include <QString>
#include <vector>

namespace kit {

// The characters a text input accepts from the user, written as a character set:
// "0-9" digits, "0-9." digits and the point, "a-zA-Z ", "^<>" anything but < and >.
// A "^" switches between accepting and refusing the characters that follow; a leading
// one starts from "accept everything". "\\-", "\\^" and "\\\\" stand for the characters
// themselves. An empty set accepts everything.
class RestrictFilter {
public:
    explicit RestrictFilter(const QString& restrict = {});

    bool isEmpty() const { return _rules.empty() && !_startsAccepting; }
    bool accepts(QChar c) const;
    // text without the characters it refuses.
    QString filter(const QString& text) const;

private:
    struct Rule {
        char16_t first;
        char16_t last;
        bool accept;
    };
    std::vector<Rule> _rules;
    bool _startsAccepting = false;
};

} // namespace kit
