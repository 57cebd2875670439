// The one result of outside operations: what an HTTP failure becomes, that a value is never
// read from a failure by accident, and that a job's cancel reaches a blocked request.
#include "platform/Background.h"
#include "platform/HttpCancelToken.h"
#include "platform/HttpResponse.h"
#include "platform/Outcome.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Callers choose their next step by kind, so the table fixes the kind for each error and, for
// HttpStatus, for single codes: 401 and 403 share one, 404 and 410 another, while 503 and 429
// count as transport trouble and 400 does not.
TEST(Outcome, HttpFailuresBecomeTheKindACallerActsOn)
{
    struct Case {
        HttpErrorKind error;
        int status;
        FailureKind kind;
    };
    const Case cases[] = {
        {HttpErrorKind::HttpStatus, 401, FailureKind::Unauthorised},
        {HttpErrorKind::HttpStatus, 403, FailureKind::Unauthorised},
        {HttpErrorKind::HttpStatus, 404, FailureKind::NotFound},
        {HttpErrorKind::HttpStatus, 410, FailureKind::NotFound},
        {HttpErrorKind::HttpStatus, 503, FailureKind::Transport},
        {HttpErrorKind::HttpStatus, 429, FailureKind::Transport},
        {HttpErrorKind::HttpStatus, 400, FailureKind::Unexpected},
        {HttpErrorKind::Network, 0, FailureKind::Transport},
        {HttpErrorKind::Timeout, 0, FailureKind::Transport},
        {HttpErrorKind::Tls, 0, FailureKind::Transport},
        {HttpErrorKind::TlsVerification, 0, FailureKind::Refused},
        {HttpErrorKind::InvalidRequest, 0, FailureKind::Refused},
        {HttpErrorKind::TooLarge, 0, FailureKind::Refused},
        {HttpErrorKind::Protocol, 0, FailureKind::Damaged},
        {HttpErrorKind::Cancelled, 0, FailureKind::Cancelled},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        response.error = c.error;
        response.status = c.status;
        // The text differs by status, so the sentence check below shows that the response's own
        // message is carried over.
        response.errorMessage = QStringLiteral("Http Error #%1").arg(c.status);
        const Failure failure = failureOf(response);
        EXPECT_EQ(failure.kind, c.kind) << int(c.error) << " " << c.status;
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.sentence, response.errorMessage);
    }
}

TEST(Outcome, AValueIsReadOnlyFromASuccess)
{
    Outcome<QByteArray> good(QByteArray("bytes"));
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), "bytes");
    // map() applies the function to the value and wraps the result: "bytes" has 5 bytes, so the
    // mapped outcome holds 5.
    EXPECT_EQ(good.map([](const QByteArray& b) { return b.size(); }).value(), 5);

    Outcome<QByteArray> bad(Failure{FailureKind::NotFound, QStringLiteral("No such file"), 404});
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(bad.is(FailureKind::NotFound));
    EXPECT_FALSE(bad.is(FailureKind::Transport));
    EXPECT_EQ(bad.valueOr("fallback"), "fallback");
    // Reading the value of a failure throws; valueOr() above is the way to read without a check
    // first. The cast to void marks the unused result as intended.
    EXPECT_THROW((void)bad.value(), BadOutcomeAccess);
    // The value type changes from QByteArray to qsizetype, yet kind and sentence arrive unchanged,
    // so a chain of map() calls can be checked once at its end.
    const Outcome<qsizetype> mapped = bad.map([](const QByteArray& b) { return b.size(); });
    EXPECT_TRUE(mapped.is(FailureKind::NotFound));
    EXPECT_EQ(mapped.failure().sentence, "No such file");

    Done done;
    EXPECT_TRUE(done.ok());
    // The rule holds in the other direction too: a success has no failure to read.
    EXPECT_THROW((void)done.failure(), std::logic_error);
    Done failed(Failure::cancelled());
    EXPECT_TRUE(failed.is(FailureKind::Cancelled));
}

TEST(Outcome, CancellingTheJobTokenWakesTheRequestToken)
{
    CancelToken job;
    // The request token is a separate object linked to the job's token, so cancelling the job is
    // enough to cancel it.
    auto http = httpCancelTokenFor(job);
    EXPECT_FALSE(http->cancelled());
    job.cancel();
    EXPECT_TRUE(http->cancelled());

    // A request token made after the job was cancelled starts cancelled; one already gone
    // is simply not woken.
    EXPECT_TRUE(httpCancelTokenFor(job)->cancelled());
    CancelToken other;
    // Dropping the request token first means the cancel below finds a link whose target no longer
    // exists. Getting past that line is the whole check.
    httpCancelTokenFor(other).reset();
    other.cancel();
}

} // namespace
