#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

class CancelToken;
class HttpCancelToken;
struct HttpResponse;

// What every outside operation (a request to an online service, a download, a file the
// program reads or writes for one) gives back: its value, or a failure that says what
// kind of failure it was and one sentence the user can read.
//
// The core of such an operation is a synchronous function that takes a CancelToken and
// returns Outcome<T>; the main thread reaches it only through kit::runInBackground with an
// owner. The forms callers of a service know (text callbacks, lastFailure(), a polled
// queue) are thin adapters over that core.

// What a caller acts on: whether to sign in again, offer a retry, say the file is damaged
// or say nothing because the owner went away.
enum class FailureKind {
    NotFound,     // what was asked for is not there (a 404, a missing file or folder)
    Unauthorised, // the peer refused the credentials (401, 403, a revoked sign-in)
    Transport,    // the peer could not be reached, or the transfer broke or timed out
    Refused,      // the program refused: an address that is not https, a reply over its limit
    Damaged,      // an answer arrived but cannot be used: malformed, wrong length or digest
    Disk,         // a local file could not be read or written
    Cancelled,    // the owner went away or the user stopped it
    Unexpected,   // anything else; the detail is traced, the sentence stays plain
};

// The word a trace line uses for a kind.
const char* failureKindName(FailureKind kind);

struct Failure {
    FailureKind kind = FailureKind::Unexpected;
    QString sentence; // for the user; never holds a secret, a body or a query string
    int status = 0;   // the HTTP status when a reply came, else 0
    // The sentence names a setting of this installation that must be mended (a CA bundle
    // that cannot be read): a service passes it on rather than its own words, which would
    // send the person to look at the wrong thing.
    bool settingAtFault = false;
    // The peer answered, but too slowly to go on (a Transport failure): a service says that,
    // not that it could not be reached.
    bool tooSlow = false;

    static Failure cancelled() { return {FailureKind::Cancelled, QStringLiteral("Cancelled"), 0}; }
};

// An HTTP failure as an outside operation's failure: 401/403 are Unauthorised, 404/410
// NotFound, other statuses Transport; the client's own errors by what they mean.
Failure failureOf(const HttpResponse& response);

// Thrown by Outcome::value() on a failure: a caller that reaches for the value without
// looking is a programming error, not a quiet default.
class BadOutcomeAccess : public std::logic_error {
public:
    explicit BadOutcomeAccess(const Failure& failure);
};

// A value or a Failure. Copies and moves like a std::variant of the two.
template <typename T>
class [[nodiscard]] Outcome {
    static_assert(!std::is_same_v<std::decay_t<T>, Failure>, "an Outcome cannot carry a Failure as its value");

public:
    Outcome(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : _state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return _state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const&
    {
        check();
        return std::get<0>(_state);
    }
    T& value() &
    {
        check();
        return std::get<0>(_state);
    }
    T&& value() &&
    {
        check();
        return std::get<0>(std::move(_state));
    }
    T valueOr(T fallback) const& { return ok() ? std::get<0>(_state) : std::move(fallback); }

    // Only on a failure (throws std::bad_variant_access on a value).
    const Failure& failure() const { return std::get<1>(_state); }
    bool is(FailureKind kind) const { return !ok() && failure().kind == kind; }

    // The value through fn, or the same failure.
    template <typename Fn>
    auto map(Fn&& fn) const& -> Outcome<std::invoke_result_t<Fn, const T&>>
    {
        if (ok())
            return std::forward<Fn>(fn)(std::get<0>(_state));
        return failure();
    }

private:
    void check() const
    {
        if (!ok())
            throw BadOutcomeAccess(failure());
    }

    std::variant<T, Failure> _state;
};

// An operation with nothing to give but its success.
template <>
class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure) : _failed(true), _failure(std::move(failure)) {}

    bool ok() const { return !_failed; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const
    {
        if (!_failed)
            throw std::logic_error("Outcome: no failure");
        return _failure;
    }
    bool is(FailureKind kind) const { return _failed && _failure.kind == kind; }

private:
    bool _failed = false;
    Failure _failure;
};

using Done = Outcome<void>;

// An HttpCancelToken that turns when token does, for a request made under a background
// job's token: cancelling the job wakes a request blocked in connect or read at once.
std::shared_ptr<HttpCancelToken> httpCancelTokenFor(const CancelToken& token);

} // namespace platform
