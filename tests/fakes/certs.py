"""Throw-away certificates for the local HTTPS stand-ins, made with the openssl command.

Everything is made once per folder (the C++ test helper passes one folder per test
process) and reused by every server started with that folder. EC keys on prime256v1
keep it fast. Files:

    ca.pem               the test CA that tests trust (TESMORA_CA_BUNDLE)
    localhost.pem        for "localhost" and 127.0.0.1, signed by the test CA
    wrong-host.pem       for "wrong-host.invalid" only, signed by the test CA
    expired.pem          for "localhost", signed by the test CA, already expired
    unknown-ca.pem       for "localhost", signed by a CA nobody trusts
    server.key           the key of all four server certificates
"""

import fcntl
import os
import secrets
import subprocess

SERVER_CERTS = {
    "localhost": ("ca", "DNS:localhost,IP:127.0.0.1", 30),
    "wrong-host": ("ca", "DNS:wrong-host.invalid", 30),
    "expired": ("ca", "DNS:localhost,IP:127.0.0.1", -1),
    "unknown-ca": ("other-ca", "DNS:localhost,IP:127.0.0.1", 30),
}


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _make_key(name, cwd):
    _openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", name, cwd=cwd)


def _make_ca(name, subject, cwd):
    _make_key(f"{name}.key", cwd)
    _openssl("req", "-x509", "-new", "-key", f"{name}.key", "-subj", subject, "-days", "30",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             "-out", f"{name}.pem", cwd=cwd)


def _sign(name, ca, san, days, cwd):
    ext = f"{name}.ext"
    with open(os.path.join(cwd, ext), "w") as f:
        f.write(f"subjectAltName={san}\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n")
    # A negative number of days gives a certificate whose end lies in the past.
    _openssl("x509", "-req", "-in", "server.csr", "-CA", f"{ca}.pem", "-CAkey", f"{ca}.key",
             "-set_serial", str(secrets.randbits(63)), "-days", str(days), "-extfile", ext,
             "-out", f"{name}.pem", cwd=cwd)


def ensure(folder):
    """Makes the certificates in folder unless they are there; returns folder."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        done = os.path.join(folder, ".done")
        if os.path.exists(done):
            return folder
        _make_ca("ca", "/CN=Tesmora Test CA", folder)
        _make_ca("other-ca", "/CN=Unknown Test CA", folder)
        _make_key("server.key", folder)
        _openssl("req", "-new", "-key", "server.key", "-subj", "/CN=localhost", "-out", "server.csr", cwd=folder)
        for name, (ca, san, days) in SERVER_CERTS.items():
            _sign(name, ca, san, days, folder)
        open(done, "w").close()
    return folder
