"""Google's OAuth 2.0 service for installed applications, for the sign-in tests.

    GET  /o/oauth2/auth        checks every parameter; 302 to the redirect address with
                               "state" (the same) and "code" (percent-encoded, as Google's)
    POST /token                grant_type=authorization_code: client, a known unused code,
                               the same redirect address, SHA-256 of the verifier matching
                               the challenge; grant_type=refresh_token: client, a known
                               refresh token that is not revoked
    GET  /oauth2/v2/userinfo   the user, for a live Bearer access token; 401 otherwise

Control (tests only):
    POST /__google/control     JSON, each key optional:
                                 "deny": true            the user refuses: error=access_denied
                                 "other_state": true     the redirect carries another state
                                 "omit_refresh": true    the code exchange leaves refresh_token out
                                 "fail": {"/token": 400, "/oauth2/v2/userinfo": "nonjson", ...}
                                         that status (or 200 with a body that is not JSON)
                                 "delay": {"/token": 1.5}  answer that path so many seconds late
                                 "expire_access": true   every access token issued so far expires
                                 "revoke_refresh": true  every refresh token issued so far is revoked
                                 "user_name": "..."      the user's display name from now on
    POST /__google/reset       forgets the control settings and every issued token
    GET  /__google/issued      {"codes": [...], "access": [...], "refresh": [...]}

The issued tokens live in ISSUED, which a Drive stand-in loaded in the same server
checks Bearer tokens against (ISSUED.access_ok(token)).
"""

import base64
import hashlib
import json
import re
import secrets
import threading
import time
import urllib.parse

from app import Response, json_response

CLIENT_ID = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com"
CLIENT_SECRET = "TESTSEC-abcdefghijklmnopqrstuvwxyz01"
SCOPE = "https://www.googleapis.com/auth/drive.file openid profile email"
USER = {"id": "108234567890123456789", "email": "zoe.saric@example.org", "verified_email": True,
        "name": "Zoë Šarić", "given_name": "Zoë", "family_name": "Šarić"}
REDIRECT = re.compile(r"^http://localhost:\d{1,5}/callback$")


class Issued:
    """Codes and tokens handed out, shared with other stand-ins of Google's services."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.codes = {}      # code -> {"redirect_uri", "challenge", "used"}
            self.access = {}     # token -> {"expired": bool}
            self.refresh = {}    # token -> {"revoked": bool}
            self.control = {}

    def new_access(self):
        token = "ya29.test-" + secrets.token_urlsafe(24)
        with self.lock:
            self.access[token] = {"expired": False, "issued": time.time()}
        return token

    def new_refresh(self):
        token = "1//test-" + secrets.token_urlsafe(24)
        with self.lock:
            self.refresh[token] = {"revoked": False}
        return token

    def access_ok(self, token):
        with self.lock:
            entry = self.access.get(token)
            return entry is not None and not entry["expired"]

    def bearer_ok(self, request):
        value = request.header("Authorization", "")
        return value.startswith("Bearer ") and self.access_ok(value[len("Bearer "):])


ISSUED = Issued()


def error(status, code, description):
    return json_response({"error": code, "error_description": description}, status)


def forced(request):
    """The failure the control asked for on this path, or None, after any delay asked for."""
    delay = ISSUED.control.get("delay", {}).get(request.path)
    if delay:
        time.sleep(float(delay))
    fail = ISSUED.control.get("fail", {}).get(request.path)
    if fail is None:
        return None
    if fail == "nonjson":
        return Response(200, "<html>not json</html>", content_type="text/html")
    return error(int(fail), "forced", "forced failure")


def form(request):
    """The form body as name -> value, a name sent twice refused."""
    pairs = urllib.parse.parse_qsl(request.body.decode("utf-8", "replace"), keep_blank_values=True)
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        return None
    return dict(pairs)


def register(app):
    @app.route("/o/oauth2/auth", methods=["GET"])
    def authorize(request):
        failure = forced(request)
        if failure:
            return failure
        pairs = urllib.parse.parse_qsl(request.query, keep_blank_values=True)
        params = dict(pairs)
        problems = []
        if len(pairs) != len(params):
            problems.append("a parameter is repeated")
        expected = {"client_id": CLIENT_ID, "scope": SCOPE, "response_type": "code",
                    "access_type": "offline", "prompt": "consent", "code_challenge_method": "S256"}
        for name, value in expected.items():
            if params.get(name) != value:
                problems.append(name)
        redirect = params.get("redirect_uri", "")
        if not REDIRECT.match(redirect):
            problems.append("redirect_uri")
        if not re.match(r"^[A-Za-z0-9_-]{43}$", params.get("code_challenge", "")):
            problems.append("code_challenge")
        state = params.get("state", "")
        if not state:
            problems.append("state")
        if problems:
            return error(400, "invalid_request", "bad parameters: " + ", ".join(problems))

        control = ISSUED.control
        if control.get("other_state"):
            state = "another-" + secrets.token_urlsafe(8)
        if control.get("deny"):
            query = "error=access_denied&state=" + urllib.parse.quote(state, safe="")
        else:
            code = "4/0A" + secrets.token_urlsafe(30)
            with ISSUED.lock:
                ISSUED.codes[code] = {"redirect_uri": redirect, "challenge": params["code_challenge"],
                                      "used": False}
            query = ("state=" + urllib.parse.quote(state, safe="") + "&code=" + urllib.parse.quote(code, safe="")
                     + "&scope=" + urllib.parse.quote(SCOPE, safe=""))
        return Response(302, "", [("Location", redirect + "?" + query)])

    @app.route("/token", methods=["POST"])
    def token(request):
        failure = forced(request)
        if failure:
            return failure
        if request.header("Content-Type") != "application/x-www-form-urlencoded":
            return error(400, "invalid_request", "not a form")
        body = form(request)
        if body is None:
            return error(400, "invalid_request", "a parameter is repeated")
        if body.get("client_id") != CLIENT_ID or body.get("client_secret") != CLIENT_SECRET:
            return error(401, "invalid_client", "unknown client")
        grant = body.get("grant_type")
        if grant == "authorization_code":
            return exchange(body)
        if grant == "refresh_token":
            return refresh(body)
        return error(400, "unsupported_grant_type", "no such grant")

    def exchange(body):
        with ISSUED.lock:
            entry = ISSUED.codes.get(body.get("code", ""))
            if entry is None or entry["used"]:
                return error(400, "invalid_grant", "unknown or used code")
            entry["used"] = True
        if body.get("redirect_uri") != entry["redirect_uri"]:
            return error(400, "invalid_grant", "another redirect_uri")
        verifier = body.get("code_verifier", "")
        if not re.match(r"^[A-Za-z0-9._~-]{43,128}$", verifier):
            return error(400, "invalid_grant", "no valid code_verifier")
        digest = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode("ascii", "replace")).digest())
        if digest.rstrip(b"=").decode("ascii") != entry["challenge"]:
            return error(400, "invalid_grant", "the verifier does not match")
        answer = {"access_token": ISSUED.new_access(), "expires_in": 3599, "scope": SCOPE,
                  "token_type": "Bearer", "id_token": "header.payload.signature"}
        if not ISSUED.control.get("omit_refresh"):
            answer["refresh_token"] = ISSUED.new_refresh()
        return json_response(answer)

    def refresh(body):
        with ISSUED.lock:
            entry = ISSUED.refresh.get(body.get("refresh_token", ""))
            good = entry is not None and not entry["revoked"]
        if not good:
            return error(400, "invalid_grant", "Token has been expired or revoked.")
        return json_response({"access_token": ISSUED.new_access(), "expires_in": 3599, "scope": SCOPE,
                              "token_type": "Bearer"})

    @app.route("/oauth2/v2/userinfo", methods=["GET"])
    def userinfo(request):
        failure = forced(request)
        if failure:
            return failure
        if not ISSUED.bearer_ok(request):
            return error(401, "unauthorized", "Request had invalid authentication credentials.")
        return json_response(dict(USER, name=ISSUED.control.get("user_name", USER["name"])))

    @app.route("/__google/control", methods=["POST"])
    def control(request):
        settings = json.loads(request.body or b"{}")
        with ISSUED.lock:
            if settings.pop("expire_access", False):
                for entry in ISSUED.access.values():
                    entry["expired"] = True
            if settings.pop("revoke_refresh", False):
                for entry in ISSUED.refresh.values():
                    entry["revoked"] = True
            ISSUED.control.update(settings)
        return json_response({"ok": True})

    @app.route("/__google/reset", methods=["POST"])
    def reset(request):
        ISSUED.reset()
        return json_response({"ok": True})

    @app.route("/__google/issued", methods=["GET"])
    def issued(request):
        with ISSUED.lock:
            return json_response({"codes": list(ISSUED.codes), "access": list(ISSUED.access),
                                  "refresh": list(ISSUED.refresh)})
