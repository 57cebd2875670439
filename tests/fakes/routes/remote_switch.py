"""The maker's remote switch.

    /switch/<case>/checkk.json   the switch body named by <case> (see BODIES), 200 unless
                                 STATUS names another status for it; unknown cases 404
"""

from app import Response

BODIES = {
    "true": '{"kill": true}',
    "false": '{"kill": false}',
    "zero": '{"kill": 0}',
    "empty-object": "{}",
    "string-one": '{"kill": "1"}',
    "string-true": '{"kill": "true"}',
    "string-12ab": '{"kill": "12ab"}',
    "string-spaced": '{"kill": "  -3"}',
    "string-hex": '{"kill": "0x10"}',
    "half": '{"kill": 0.5}',
    "minus-point-nine": '{"kill": -0.9}',
    "one-and-a-half": '{"kill": 1.5}',
    "two-point-seven": '{"kill": 2.7}',
    "minus-one-point-two": '{"kill": -1.2}',
    "two-to-the-32": '{"kill": 4294967296}',
    "kill-null": '{"kill": null}',
    "kill-object": '{"kill": {"on": true}}',
    "top-array": '[{"kill": true}]',
    "top-number": "5",
    "null": "null",
    "not-json": '{"kill": tru',
    "not-found": '{"kill": true}',
    "redirect": '{"kill": true}',
    # a switch is a few bytes; these are padded to just under and well over 1 MiB
    "padded-600k": '{"kill": true, "pad": "%s"}' % ("x" * 600_000),
    "padded-2m": '{"kill": true, "pad": "%s"}' % ("x" * 2_000_000),
}

STATUS = {
    "not-found": 404,
    "redirect": 302,
}


def register(app):
    @app.route("/switch/", prefix=True)
    def switch(request):
        case, _, rest = request.path[len("/switch/"):].partition("/")
        if rest != "checkk.json" or case not in BODIES:
            return Response(404, "no such switch\n", content_type="text/plain")
        status = STATUS.get(case, 200)
        headers = [("Location", "/elsewhere")] if 300 <= status < 400 else []
        return Response(status, BODIES[case], headers, content_type="application/json")
