// What a person reads when an outside operation fails: for every kind of failure of the
// sign-in, the updater, the remote switch and the connection probe, a sentence that says
// what failed and what to do, with none of what only a developer reads (a client's
// "Http Error", a parser's "JSON", an exception's class, a path).
#include "scripts/utils/FailureWords.h"

#include "ApplicationMain.h"
#include "kit/assets/AssetError.h"
#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/GoogleAuthSession.h"
#include "scripts/updater/InstallerDownload.h"
#include "scripts/utils/InternetConnectionChecker.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace tesmora;

namespace {

QStringList wordsTraced;
void collectWordsTrace(const QString& line)
{
    wordsTraced << line;
}

// Why sentence is not one for a person; empty when it is.
QString technicalIn(const QString& sentence)
{
    if (sentence.trimmed().isEmpty())
        return QStringLiteral("no sentence");
    static const QRegularExpression technical(
        QStringLiteral("Http Error|JSON|std::|[A-Za-z]+(Error|_error|Exception|_exception)\\b|bad_alloc|/"));
    const QRegularExpressionMatch found = technical.match(sentence);
    return found.hasMatch() ? found.captured() : QString();
}

const platform::FailureKind kAllKinds[] = {
    platform::FailureKind::NotFound,  platform::FailureKind::Unauthorised, platform::FailureKind::Transport,
    platform::FailureKind::Refused,   platform::FailureKind::Damaged,      platform::FailureKind::Disk,
    platform::FailureKind::Cancelled, platform::FailureKind::Unexpected,
};

TEST(FailureWords, EveryKindOfEveryServiceIsSaidForAPerson)
{
    const struct {
        const char* service;
        FailureWords words;
    } services[] = {
        {"sign-in", signInFailureWords()},
        {"update download", InstallerDownload::failureWords()},
        {"update check", InstallerDownload::feedFailureWords()},
        {"remote switch", CheckKill::failureWords()},
        {"connection probe", InternetConnectionChecker::failureWords()},
    };
    // What the client, a parser or the file layer gives: never a person's sentence.
    const QString raw = QStringLiteral("Http Error #401 at /tmp/x/user_tokens.json: JsonError");
    wordsTraced.clear();
    platform::setTraceSink(collectWordsTrace);
    for (const auto& service : services) {
        for (const platform::FailureKind kind : kAllKinds) {
            SCOPED_TRACE(std::string(service.service) + ", " + platform::failureKindName(kind));
            const platform::Failure told = service.words.told({kind, raw, 401});
            // The one path a sentence may name is the settings file's, where a setting is fixed.
            EXPECT_EQ(technicalIn(QString(told.sentence).remove(platform::Settings::filePath())), QString())
                << told.sentence.toStdString();
            EXPECT_EQ(told.kind, kind) << "the caller still acts on the kind";
            EXPECT_EQ(told.status, 401);
            ASSERT_FALSE(wordsTraced.isEmpty());
            EXPECT_TRUE(wordsTraced.last().contains(raw)) << "the detail goes to the trace";
        }
        SCOPED_TRACE(service.service);
        // A peer that answered, but too slowly, is told as such: not as one out of reach.
        const platform::Failure slow = service.words.told({platform::FailureKind::Transport, raw, 0, false, true});
        EXPECT_TRUE(slow.sentence.contains(QLatin1String("too slowly"))) << slow.sentence.toStdString();
        EXPECT_EQ(technicalIn(slow.sentence), QString()) << slow.sentence.toStdString();
        EXPECT_EQ(slow.kind, platform::FailureKind::Transport);
    }
    platform::setTraceSink(nullptr);
}

// The failures the updater words itself (beyond a kind's sentence), and the dialog of a
// start that failed: the same rule.
TEST(FailureWords, TheUpdatersOwnSentencesAndTheFatalStartAreForAPerson)
{
    wordsTraced.clear();
    platform::setTraceSink(collectWordsTrace);
    const auto fatal = [](auto error) { return ApplicationMain::fatalSentence(std::make_exception_ptr(error)); };
    const struct {
        const char* why;
        QString sentence;
    } rows[] = {
        {"an installer address that is not https", InstallerDownload::addressRefused().sentence},
        {"a file error at start-up", fatal(platform::IoError(QStringLiteral("Cannot write /home/u/x: Read-only")))},
        {"missing assets", fatal(kit::AssetError(QStringLiteral("Cannot read asset manifest"),
                                                 QStringLiteral("/opt/tesmora/assets/manifest/default.json")))},
        {"a logic error", fatal(std::logic_error("vector::_M_range_check: __n (which is 3) >= this->size()"))},
        {"out of memory", fatal(std::bad_alloc())},
        {"not even an exception", fatal(7)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(technicalIn(row.sentence), QString()) << row.sentence.toStdString();
    }
    platform::setTraceSink(nullptr);
    EXPECT_TRUE(wordsTraced.join(QLatin1Char('\n')).contains(QStringLiteral("/home/u/x")))
        << "what the exception said is traced";
    EXPECT_TRUE(wordsTraced.join(QLatin1Char('\n')).contains(QStringLiteral("_M_range_check")));
}

} // namespace

TEST(FailureWords, ASettingToMendIsToldAsItIsByEveryService)
{
    // An unreadable CA bundle is no lost connection: "check the internet connection" would
    // send the person to look at the wrong thing. The sentence names the setting.
    const platform::Failure bundle{platform::FailureKind::Refused,
                                   QStringLiteral("The certificate bundle ca_bundle = /tmp/fifo cannot be read, so no "
                                                  "secure connection can be made"),
                                   0, true};
    for (const FailureWords& words : {signInFailureWords(), InstallerDownload::failureWords(),
                                      InstallerDownload::feedFailureWords(), CheckKill::failureWords(),
                                      InternetConnectionChecker::failureWords()}) {
        SCOPED_TRACE(words.traceContext.toStdString());
        const platform::Failure told = words.told(bundle);
        EXPECT_EQ(told.sentence, bundle.sentence);
        EXPECT_EQ(told.kind, platform::FailureKind::Refused);
    }
    platform::Failure other = bundle;
    other.settingAtFault = false;
    EXPECT_NE(CheckKill::failureWords().told(other).sentence, bundle.sentence) << "other failures keep the service's words";
}
