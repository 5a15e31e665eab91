"""Local servers for the Internet and mail tests (run with /usr/bin/python3).

    servers.py http LOG            an HTTP server; every request is appended to LOG as JSON
    servers.py smtp DIR [options]  an SMTP server (aiosmtpd); each mail is saved in DIR

The first line written is the port. SMTP options: --auth USER:PASSWORD (AUTH LOGIN required;
each attempt is written to DIR/auth.txt), --tls CERT KEY (STARTTLS offered), --fail VERB:CODE
(that command answers CODE), --no-ehlo, --no-login (AUTH LOGIN refused as an unknown mechanism),
--host ADDRESS (listen there instead of 127.0.0.1).
"""
import json
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BIG = 50 * 1024 * 1024


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self, body=b""):
        entry = {"method": self.command, "path": self.path, "version": self.request_version,
                 "headers": {k.lower(): v for k, v in self.headers.items()},
                 "body": body.decode("latin-1")}
        with open(self.server.log, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def send_body(self, code, body, reason=None, length=True, ctype="text/plain"):
        if reason is None:
            self.send_response(code)
        else:
            self.send_response_only(code, reason)
            self.send_header("Date", self.date_time_string())
        self.send_header("Content-Type", ctype)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n)
        self.record(body)
        self.send_body(200, b"posted:" + body)

    def do_GET(self):
        self.record()
        p = self.path
        if p.startswith("/hello"):
            self.send_body(200, "Bonjour \u00e0 tous\n".encode("latin-1"))
        elif p == "/nolen":
            self.send_body(200, b"x" * 5000, length=False)
        elif p == "/empty":
            self.send_body(200, b"")
        elif p == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/hello")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p == "/missing":
            self.send_body(404, b"<h1>not here</h1>")
        elif p == "/noreason":
            self.send_body(404, b"gone", reason="")
        elif p == "/fail":
            self.send_body(500, b"boom")
        elif p == "/auth":
            if self.headers.get("Authorization") == "Basic dXNlcjpzM2NyZXQ=":  # user:s3cret
                self.send_body(200, b"welcome")
            else:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="test"')
                self.send_header("Content-Length", "0")
                self.end_headers()
        elif p == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"s" * 1000)
            self.wfile.flush()
            time.sleep(20)
        elif p == "/closemid":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"c" * 1000)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        elif p == "/slow":
            self.send_response(200)
            self.end_headers()
            try:
                for _ in range(400):
                    self.wfile.write(b"w" * 1000)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
        elif p == "/hugeheader":
            self.send_response(200)
            self.send_header("X-Huge", "h" * (1024 * 1024))
            self.end_headers()
            self.wfile.write(b"body")
        elif p == "/big":
            self.send_response(200)
            self.send_header("Content-Length", str(BIG))
            self.end_headers()
            chunk = bytes(range(256)) * 256
            sent = 0
            try:
                while sent < BIG:
                    self.wfile.write(chunk)
                    sent += len(chunk)
            except OSError:
                pass
        else:
            self.send_body(404, b"no such page")


def run_http(log):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log = log
    print(server.server_address[1], flush=True)
    server.serve_forever()


def run_smtp(folder, args):
    import asyncio
    import ssl
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult, LoginPassword

    fail = {}
    auth = None
    tls = None
    no_ehlo = False
    no_login = False
    host = "127.0.0.1"
    i = 0
    while i < len(args):
        if args[i] == "--auth":
            auth = args[i + 1].encode().split(b":", 1)
            i += 2
        elif args[i] == "--tls":
            tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            tls.load_cert_chain(args[i + 1], args[i + 2])
            i += 3
        elif args[i] == "--fail":
            verb, code = args[i + 1].split(":")
            fail[verb.upper()] = code
            i += 2
        elif args[i] == "--no-ehlo":
            no_ehlo = True
            i += 1
        elif args[i] == "--no-login":
            no_login = True
            i += 1
        elif args[i] == "--host":
            host = args[i + 1]
            i += 2
        else:
            raise SystemExit("unknown option " + args[i])
    counter = [0]

    class Saver:
        async def handle_EHLO(self, server, session, envelope, hostname, responses):
            if no_ehlo or "EHLO" in fail:
                return ["502 EHLO not here"] if no_ehlo else [fail["EHLO"] + " no"]
            session.host_name = hostname
            with open(os.path.join(folder, "helo.txt"), "a") as f:
                f.write("EHLO %s tls=%s\n" % (hostname, session.ssl is not None))
            return responses

        async def handle_HELO(self, server, session, envelope, hostname):
            session.host_name = hostname
            with open(os.path.join(folder, "helo.txt"), "a") as f:
                f.write("HELO %s\n" % hostname)
            return fail.get("HELO", "250 hello") + ("" if "HELO" not in fail else " no")

        async def handle_MAIL(self, server, session, envelope, address, options):
            if "MAIL" in fail:
                return fail["MAIL"] + " not you"
            envelope.mail_from = address
            return "250 OK"

        async def handle_RCPT(self, server, session, envelope, address, options):
            if "RCPT" in fail:
                return fail["RCPT"] + " unknown user"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if "DATA" in fail:
                return fail["DATA"] + " refused"
            counter[0] += 1
            base = os.path.join(folder, "mail%d" % counter[0])
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".json", "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                           "tls": session.ssl is not None,
                           "login": getattr(session, "login_name", "")}, f)
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(os.path.join(folder, "auth.txt"), "a") as f:
            f.write("%s tls=%s\n" % (mechanism, session.ssl is not None))
        ok = isinstance(auth_data, LoginPassword) and auth and auth_data.login == auth[0] and auth_data.password == auth[1]
        if ok:
            session.login_name = auth_data.login.decode()
        return AuthResult(success=bool(ok), handled=False)

    kwargs = {}
    if auth:
        kwargs.update(authenticator=authenticator, auth_require_tls=False, auth_required=True)
    if no_login:
        kwargs.update(auth_exclude_mechanism=["LOGIN"], auth_require_tls=False)
    if tls:
        kwargs.update(tls_context=tls)
    sock = socket.socket()
    sock.bind((host, 0))
    port = sock.getsockname()[1]
    sock.close()
    controller = Controller(Saver(), hostname=host, port=port, decode_data=False, **kwargs)
    controller.start()
    print(port, flush=True)
    try:
        while True:
            time.sleep(3600)
    finally:
        controller.stop()


if __name__ == "__main__":
    if sys.argv[1] == "http":
        run_http(sys.argv[2])
    else:
        run_smtp(sys.argv[2], sys.argv[3:])
