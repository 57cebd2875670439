// A saved sign-in against the Google stand-in: the token file read back, the silent
// refresh, its failures, signing out and renewing the access token.
#include "GoogleAuthFixture.h"
#include "platform/FileIO.h"
#include "support/Browser.h"

#include <QDir>
#include <atomic>
#include <functional>
#include <thread>

using namespace google_auth_test;
using testing_support::waitUntil;
using testing_support::Browser;

namespace {

// Adds a browser and two ways to get a token file to the shared fixture: a whole sign-in through
// the listener, or bytes put straight in its place. Tests then make a new auth object, which plays
// the next start of the program and finds only what the file holds.
class SavedSignIn : public GoogleAuthTest {
protected:
    // The list of opened addresses grows with each sign-in, so a test takes the last one, or
    // compares sizes to see that a new one came.
    Browser browser;

    // A fresh sign-in that leaves the token file behind; returns its refresh token.
    QString signInOnce()
    {
        // Both objects end with this method, so nothing held in memory reaches the caller's own
        // auth object.
        auto auth = makeAuth();
        Reports reports(*auth);
        auth->startAuth(reports.completion());
        // An empty result means that no sign-in page was opened or no refresh token was issued;
        // callers that need the token check for it.
        if (!waitUntil([&] { return !browser.opened.isEmpty(); }))
            return {};
        followToListener(browser.opened.last());
        waitUntil([&] { return !reports.completions.isEmpty(); });
        return issuedOf("refresh").value(0);
    }

    void writeTokenFile(const QByteArray& content) { platform::writeFileAtomic(tokenFile(), content, 0600u); }
};

} // namespace

TEST_F(SavedSignIn, WithoutAFileTheCompletionGetsNullAtOnce)
{
    auto auth = makeAuth();
    Reports reports(*auth);
    // Counted first, so that only requests made by the two calls below can change the number.
    const size_t before = server->requests().size();
    EXPECT_TRUE(auth->checkIfSavedAuthExists().isNull());
    auth->loadSaved(reports.completion());
    ASSERT_EQ(reports.completions.size(), 1) << "called before loadSaved returns";
    EXPECT_TRUE(reports.completions.first().isNull());
    EXPECT_EQ(reports.connecting, 0);
    EXPECT_TRUE(reports.failures.isEmpty());
    EXPECT_EQ(server->requests().size(), before) << "nothing is sent";
}

TEST_F(SavedSignIn, RenewsSilentlyAndWritesTheRecordBack)
{
    const QString refresh = signInOnce();
    ASSERT_FALSE(refresh.isEmpty());
    // A file from another version may hold more keys; they are written back.
    platform::JsonValue record = readTokenFile();
    // An unknown key, to be found again after the rewrite.
    record["extra"] = "kept";
    writeTokenFile(platform::writeJson(record));

    auto auth = makeAuth();
    Reports reports(*auth);
    EXPECT_EQ(auth->checkIfSavedAuthExists(), refresh);
    auth->loadSaved(reports.completion());
    ASSERT_EQ(reports.completions.size(), 1) << "called before loadSaved returns";
    // Two access tokens by now: the first from signInOnce, the second from the silent refresh. The
    // completion must get the second.
    const QStringList access = issuedOf("access");
    ASSERT_EQ(access.size(), 2);
    EXPECT_EQ(reports.completions.first(), access.last());
    EXPECT_EQ(auth->accessToken(), access.last());
    EXPECT_EQ(reports.connecting, 1);
    EXPECT_TRUE(reports.failures.isEmpty());
    EXPECT_EQ(auth->userRedableInfo()->userName, kUserName);

    const platform::JsonValue rewritten = readTokenFile();
    // Compared as stored, still encrypted: a refresh carries the old refresh token and timestamp
    // over, so the timestamp stays that of the sign-in.
    EXPECT_EQ(rewritten["refresh_token"], record["refresh_token"]);
    EXPECT_EQ(rewritten["timestamp"], record["timestamp"]);
    EXPECT_EQ(rewritten["extra"], "kept");
    EXPECT_EQ(decrypted(rewritten, "userEmail"), kUserEmail);
    EXPECT_EQ(fileMode(), 0600u);
}

TEST_F(SavedSignIn, FailuresAreContainedAndReported)
{
    // Each row breaks a later or different step: the refresh, the user information, the write. The
    // trace gets the technical reason, the user a sentence to act on.
    const struct {
        const char* why;
        QByteArray control;
        bool blockWrite;
        QString reason; // in the trace
        QString said;   // in the report the user reads
    } cases[] = {
        {"refresh answer not JSON", R"({"fail": {"/token": "nonjson"}})", false,
         QStringLiteral("Refresh token error: the answer is not a JSON object"),
         QStringLiteral("Google's answer could not be used")},
        {"user information 500", R"({"fail": {"/oauth2/v2/userinfo": 500}})", false,
         QStringLiteral("User information error: Http Error #500"), QStringLiteral("Google could not be reached")},
        {"token file not writable", "{}", true, QStringLiteral("Token file error: "),
         QStringLiteral("could not be saved in the storage folder")},
        // last: revoking lasts
        {"refresh token revoked", R"({"revoke_refresh": true})", false,
         QStringLiteral("Refresh token error: Http Error #400"),
         QStringLiteral("Google no longer accepts this sign-in: sign in again")},
    };
    ASSERT_FALSE(signInOnce().isEmpty());
    // The exact bytes, both to compare with after each row and to put back after the row that
    // replaces the file.
    const QByteArray saved = platform::readFile(tokenFile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        control(c.control);
        auto auth = makeAuth();
        Reports reports(*auth);
        // This has to come before the file is blocked: it reads the refresh token while there is
        // still a file. loadSaved then gets as far as the write, which is the step meant to fail.
        ASSERT_FALSE(auth->checkIfSavedAuthExists().isNull());
        if (c.blockWrite) {
            // A folder where the file was: the final rename fails, also for root.
            QFile::remove(tokenFile());
            QDir().mkpath(tokenFile() + QStringLiteral("/inside"));
        }
        auth->loadSaved(reports.completion());
        // The attempt is announced once and ends in one failure; the completion is not called with
        // null, as it is when there is no file.
        EXPECT_EQ(reports.connecting, 1);
        EXPECT_TRUE(reports.completions.isEmpty());
        ASSERT_EQ(reports.failures.size(), 1);
        EXPECT_TRUE(reports.failures.first().contains(c.said)) << reports.failures.first().toStdString();
        EXPECT_TRUE(tracedContains(c.reason));
        if (c.blockWrite) {
            // The folder must go first, or the file could not be renamed into its place.
            QDir(tokenFile()).removeRecursively();
            writeTokenFile(saved);
        }
        EXPECT_EQ(platform::readFile(tokenFile()), saved) << "the token file is unchanged";
        // Lifts the failures set by the row, so that the next one meets only its own. A revoked
        // token is not restored by this.
        control(R"({"fail": {}})");
    }
}

TEST_F(SavedSignIn, UnreadableTokenFilesGiveNoSavedSignIn)
{
    const QString good = tesmora::Encryptions::encryptString(kMachine, QStringLiteral("1//refresh"));
    // The same text under another key, so that only the key can make this row fail.
    const QString foreign = tesmora::Encryptions::encryptString(QStringLiteral("99999999"), QStringLiteral("1//refresh"));
    const struct {
        const char* why;
        // Null and empty differ here: a null array skips the write below.
        QByteArray content; // null: no file
        bool found;
    } cases[] = {
        {"no file", QByteArray(), false},
        {"not JSON", "{refresh_token: ", false},
        {"not an object", "[1, 2]", false},
        {"key missing", R"({"timestamp": 1})", false},
        {"not Base64", R"({"refresh_token": "%%%"})", false},
        {"another machine's key", R"({"refresh_token": ")" + foreign.toLatin1() + "\"}", false},
        {"readable", R"({"refresh_token": ")" + good.toLatin1() + R"(", "timestamp": 1})", true},
    };
    for (const auto& c : cases) {
        // Removes what the row before left, so that the first row really has no file and no row
        // reads another's.
        QFile::remove(tokenFile());
        if (!c.content.isNull())
            writeTokenFile(c.content);
        auto auth = makeAuth();
        const QString token = auth->loadRefreshToken();
        EXPECT_EQ(token, c.found ? QStringLiteral("1//refresh") : QString()) << c.why;
        // Checked apart from the value, because == takes a null and an empty QString as equal;
        // callers tell "no saved sign-in" by null.
        EXPECT_EQ(token.isNull(), !c.found) << c.why;
    }
}

// A token file holds a few kilobytes: a larger one is no token file. It is kept aside, not
// read whole, and there is no saved sign-in.
TEST_F(SavedSignIn, AFileLargerThanATokenFileIsKeptAsideUnread)
{
    const QString good = tesmora::Encryptions::encryptString(kMachine, QStringLiteral("1//refresh"));
    // A record that would be accepted at its normal size, so in the padded row only the size can
    // be the reason for refusal.
    const QByteArray readable = R"({"refresh_token": ")" + good.toLatin1() + R"(", "timestamp": 1})";
    const QString folder = QFileInfo(tokenFile()).path();
    const QString pattern = QFileInfo(tokenFile()).fileName() + QStringLiteral(".unreadable-*");
    const struct {
        const char* why;
        std::function<void()> make;
    } cases[] = {
        {"a readable record padded to 1 MiB", [&] { testing_support::makePaddedFile(tokenFile(), readable, 1 << 20); }},
        {"a sparse file of 2 GiB", [&] { testing_support::makeSparseFile(tokenFile(), qint64(2) << 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Clears the files kept aside by the row before, so that the count of one below belongs to
        // this row.
        for (const QString& aside : QDir(folder).entryList({pattern}))
            QFile::remove(folder + QLatin1Char('/') + aside);
        c.make();
        // Taken before loading, since the file is no longer at this path afterwards.
        const qint64 size = QFileInfo(tokenFile()).size();
        EXPECT_TRUE(makeAuth()->loadRefreshToken().isNull());
        EXPECT_FALSE(QFileInfo::exists(tokenFile()));
        const QStringList aside = QDir(folder).entryList({pattern});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + aside[0]).size(), size) << "kept whole";
    }
    // The same record with less padding is read, so the padding itself does no harm.
    testing_support::makePaddedFile(tokenFile(), readable, 8 * 1024);
    EXPECT_EQ(makeAuth()->loadRefreshToken(), QStringLiteral("1//refresh")) << "a token file of a few KiB is read";
}

// What a sign-in writes, the next start reads back: a user answer as long as one may be
// gives a token file that is read, even rewritten over a file with members another version
// wrote (left out when they would take it past a token file's bound); a longer answer is
// refused with a sentence and writes nothing.
TEST_F(SavedSignIn, WhatASignInWritesTheNextStartReads)
{
    const QString refresh = signInOnce();
    ASSERT_FALSE(refresh.isEmpty());
    platform::JsonValue record = readTokenFile();
    // 61,440 bytes of foreign text: the next check shows that a file with it is still read.
    // Together with the long name below it comes to 77,424 characters even before encryption.
    record["extra"] = std::string(60 * 1024, 'e');
    writeTokenFile(platform::writeJson(record));
    ASSERT_EQ(makeAuth()->checkIfSavedAuthExists(), refresh);

    // The user answer takes some 250 bytes besides the name.
    const QString longest(16 * 1024 - 400, QLatin1Char('n'));
    // 16,384 - 400 = 15,984 characters of name; with the other 250 or so the answer stays just
    // under 16 KiB.
    control(R"({"user_name": ")" + longest.toLatin1() + "\"}");
    {
        auto auth = makeAuth();
        Reports reports(*auth);
        auth->loadSaved(reports.completion());
        ASSERT_EQ(reports.completions.size(), 1);
        EXPECT_FALSE(reports.completions.first().isNull()) << reports.failures.join('\n').toStdString();
    }
    // A new object again, so the token comes from the rewritten file and not from memory.
    EXPECT_EQ(makeAuth()->checkIfSavedAuthExists(), refresh) << "the rewritten file is read back";
    EXPECT_EQ(decrypted(readTokenFile(), "userName"), longest);

    // Taken after the rewrite above, as the state the refused sign-in must leave behind.
    const QByteArray before = platform::readFile(tokenFile());
    control(R"({"user_name": ")" + QByteArray(49'000, 'n') + "\"}");
    auto auth = makeAuth();
    Reports reports(*auth);
    // signInOnce has opened a page already, so the wait below looks for growth; a mere "not empty"
    // would be true at once and follow the old address.
    const qsizetype opened = browser.opened.size();
    auth->startAuth(reports.completion());
    ASSERT_TRUE(waitUntil([&] { return browser.opened.size() > opened; }));
    followToListener(browser.opened.last());
    // Waits for either end, so that an answer accepted by mistake fails the next check at once
    // instead of running into the time-out.
    ASSERT_TRUE(waitUntil([&] { return !reports.failures.isEmpty() || !reports.completions.isEmpty(); }));
    ASSERT_EQ(reports.failures.size(), 1) << "an answer far longer than Google sends is refused";
    EXPECT_TRUE(reports.failures.first().contains(QStringLiteral("Google's answer could not be used")))
        << reports.failures.first().toStdString();
    // Compared inside EXPECT_TRUE, so a mismatch does not print both files in full.
    EXPECT_TRUE(platform::readFile(tokenFile()) == before) << "nothing written";
}

TEST_F(SavedSignIn, SigningOutForgetsEverything)
{
    signInOnce();
    auto auth = makeAuth();
    Reports reports(*auth);
    auth->loadSaved(reports.completion());
    ASSERT_TRUE(auth->isAuthenticated());
    EXPECT_TRUE(auth->clearSavedAuth().ok());
    EXPECT_FALSE(QFile::exists(tokenFile()));
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(auth->accessToken().isNull());
    EXPECT_FALSE(auth->userRedableInfo());
    // This asks for the file, the renewal below for the token in memory: signing out has to clear
    // both.
    EXPECT_TRUE(auth->checkIfSavedAuthExists().isNull());
    EXPECT_TRUE(auth->renewAccessToken().isNull()) << "no refresh token is left in memory";
}

TEST_F(SavedSignIn, SigningOutSaysWhenTheTokenFileStays)
{
    signInOnce();
    auto auth = makeAuth();
    Reports reports(*auth);
    auth->loadSaved(reports.completion());
    ASSERT_TRUE(auth->isAuthenticated());
    // A folder with a file in it at the file's place: unlinking it fails, for root too.
    ASSERT_TRUE(QFile::remove(tokenFile()));
    ASSERT_TRUE(QDir().mkpath(tokenFile()));
    platform::writeFileAtomic(tokenFile() + QStringLiteral("/inside"), "x");

    const platform::Done removed = auth->clearSavedAuth();
    // Must stop the test here, because failure() is read next.
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.failure().kind, platform::FailureKind::Disk);
    // The sentence names the path, so the user can find and delete the file by hand.
    EXPECT_TRUE(removed.failure().sentence.contains(tokenFile())) << removed.failure().sentence.toStdString();
    EXPECT_FALSE(auth->isAuthenticated()) << "signed out for the run all the same";
    EXPECT_TRUE(auth->renewAccessToken().isNull());

    ASSERT_TRUE(QDir(tokenFile()).removeRecursively());
    // Signing out can be repeated: a missing file counts as success, not as a disk failure.
    EXPECT_TRUE(auth->clearSavedAuth().ok()) << "no file at all: nothing left to remove";
}

TEST_F(SavedSignIn, RenewsTheAccessTokenOnAWorker)
{
    signInOnce();
    auto auth = makeAuth();
    Reports reports(*auth);
    auth->loadSaved(reports.completion());
    control(R"({"expire_access": true})");

    // A plain list, not guarded: the main thread may read it only after the join.
    QStringList renewed; // the worker's until it is joined
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            renewed << auth->renewAccessToken();
        done = true;
    });
    // The main thread reads the token meanwhile (the sanitizers watch the sharing).
    int reads = 0;
    // Reads without a pause until the worker is done, so that reads and renewals overlap. The old
    // token stays readable during a renewal, hence the count above zero.
    while (!done)
        reads += auth->accessToken().isEmpty() ? 0 : 1;
    worker.join();
    EXPECT_GT(reads, 0);
    ASSERT_EQ(renewed.size(), 3);
    const QStringList access = issuedOf("access");
    // Five tokens issued so far: one at sign-in, one by loadSaved, three by the worker. mid(5 - 3)
    // gives the last three, in the order the worker got them.
    EXPECT_EQ(renewed, access.mid(access.size() - 3));
    EXPECT_EQ(auth->accessToken(), access.last());
    EXPECT_EQ(reports.connecting, 1) << "renewing dispatches nothing";
    EXPECT_TRUE(reports.failures.isEmpty());

    // From here on the refresh is refused: the caller gets null and the trace the reason.
    control(R"({"revoke_refresh": true})");
    EXPECT_TRUE(auth->renewAccessToken().isNull());
    EXPECT_TRUE(tracedContains(QStringLiteral("Refresh token error: Http Error #400")));
    EXPECT_EQ(auth->accessToken(), access.last()) << "a failed renewal keeps the token held";
}

TEST_F(SavedSignIn, TheFirstInstanceIsTheProcesssOwn)
{
    auto first = makeAuth();
    auto second = makeAuth();
    // Making a second object while the first lives does not replace the instance.
    EXPECT_EQ(GoogleAuth::getInstance(), first.get());
}

