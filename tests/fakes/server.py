#!/usr/bin/env python3
"""Local stand-in for the online services, for tests and benchmarks.

    server.py --cert-dir DIR [--log FILE] [--listen NAME]... [--routes MODULE]... [--exit-with-stdin]

Listens on 127.0.0.1 only, on ephemeral ports, one per --listen:
    http               plain HTTP
    https              TLS with a certificate for localhost from the test CA
    https-wrong-host   TLS, certificate for another host name (test CA)
    https-expired      TLS, expired certificate (test CA)
    https-unknown-ca   TLS, certificate from a CA the tests do not trust
Route modules come from routes/<MODULE>.py (each has register(app)); "basic" is
always loaded. When ready it prints one line:
    READY {"http": 40123, "https": 40124, ..., "ca": "DIR/ca.pem"}
Every request is appended to the log as a JSON line (method, path, raw query,
headers in order, base64 body, arrival time) before it is answered.
"""

import argparse
import importlib
import json
import os
import signal
import socket
import ssl
import sys
import threading
from http.server import ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import app as framework  # noqa: E402
import certs  # noqa: E402

CERT_OF = {
    "https": "localhost",
    "https-wrong-host": "wrong-host",
    "https-expired": "expired",
    "https-unknown-ca": "unknown-ca",
}


class Server(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    request_queue_size = 64

    def __init__(self, handler, tls_context=None):
        self.tls_context = tls_context
        super().__init__(("127.0.0.1", 0), handler)

    def server_bind(self):
        # Only ever 127.0.0.1; no name lookup of the host (HTTPServer.server_bind does one).
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(self.server_address)
        self.server_address = self.socket.getsockname()
        self.server_name = "localhost"
        self.server_port = self.server_address[1]

    def finish_request(self, request, client_address):
        if self.tls_context is not None:
            # The handshake runs on the connection's own thread, so a client that
            # refuses our certificate (a test that expects exactly that) blocks nobody.
            request.settimeout(10)
            try:
                request = self.tls_context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                request.close()
                return
            request.settimeout(None)
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass  # a client that goes away mid-reply is normal in these tests


def tls_context(cert_dir, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(cert_dir, name + ".pem"), os.path.join(cert_dir, "server.key"))
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--log")
    parser.add_argument("--listen", action="append", choices=["http", *CERT_OF])
    parser.add_argument("--routes", action="append", default=[])
    parser.add_argument("--exit-with-stdin", action="store_true",
                        help="stop when standard input closes (the parent died)")
    args = parser.parse_args()

    listens = args.listen or ["http"]
    if any(name != "http" for name in listens):
        certs.ensure(args.cert_dir)
    application = framework.App(args.log)
    for module in ["basic", *[m for m in args.routes if m != "basic"]]:
        importlib.import_module("routes." + module).register(application)
    handler = framework.make_handler(application)

    ports = {}
    servers = []
    for name in listens:
        context = tls_context(args.cert_dir, CERT_OF[name]) if name in CERT_OF else None
        server = Server(handler, context)
        server.app = application
        ports[name] = server.server_port
        servers.append(server)
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
    ports["ca"] = os.path.join(os.path.abspath(args.cert_dir), "ca.pem")
    print("READY " + json.dumps(ports), flush=True)

    def stop(*_):
        application.stopping.set()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if args.exit_with_stdin:
        # Ends with the parent too: a test that dies leaves no server behind.
        threading.Thread(target=lambda: (sys.stdin.read(), stop()), daemon=True).start()
    application.stopping.wait()
    os._exit(0)


if __name__ == "__main__":
    main()
