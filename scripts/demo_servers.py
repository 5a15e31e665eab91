#!/usr/bin/env python3
"""The local servers that the demo's "Internet" page talks to, on this machine only:

  http://127.0.0.1:8000/   a web server: GET answers the files of the folder given with --dir
                           (bonjour.txt written there when missing), POST what it received
  127.0.0.1:2525           a mail server that accepts every message and keeps it in --mail
                           (one .eml file each), without sending it anywhere

  python3 scripts/demo_servers.py [--dir FOLDER] [--mail FOLDER] [--http PORT] [--smtp PORT]

It runs until it is ended (SIGTERM or Ctrl+C); scripts/play-demo.sh starts and stops it.
"""
import argparse
import asyncio
import functools
import http.server
import os
import signal
import sys
import tempfile
import threading

# Texts of a publication are in the Windows Latin-1 code page: so is the page it loads.
BONJOUR = ("Bonjour ! Ce texte vient du petit serveur web\r\n"
           "que play-demo.sh a lancé sur 127.0.0.1:8000 pour la démonstration.\r\n").encode("cp1252")


class WebHandler(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        answer = "Bien reçu : ".encode("cp1252") + body
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=windows-1252")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, fmt, *args):
        sys.stderr.write("demo web: " + (fmt % args) + "\n")


class MailSink:
    """Just enough SMTP for one client at a time: no log-in, no encryption."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def serve(self, reader, writer):
        try:
            await self.talk(reader, writer)
        except ConnectionError:
            pass  # a client that only looked whether the port answers
        finally:
            writer.close()

    async def talk(self, reader, writer):
        def reply(line):
            writer.write((line + "\r\n").encode())

        reply("220 demo mail ready")
        sender, rcpts = "", []
        while True:
            await writer.drain()
            raw = await reader.readline()
            if not raw:
                break
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            verb = line[:4].upper()
            if verb in ("EHLO", "HELO"):
                reply("250 demo mail")
            elif verb == "MAIL":
                sender, rcpts = line[10:].strip(), []
                reply("250 OK")
            elif verb == "RCPT":
                rcpts.append(line[8:].strip())
                reply("250 OK")
            elif verb == "DATA":
                reply("354 end with a line holding a single dot")
                await writer.drain()
                data = []
                while True:
                    raw = await reader.readline()
                    if not raw or raw in (b".\r\n", b".\n"):
                        break
                    data.append(raw[1:] if raw.startswith(b"..") else raw)
                self.count += 1
                path = os.path.join(self.folder, "message-%d.eml" % self.count)
                while os.path.exists(path):  # earlier runs' mail stays
                    self.count += 1
                    path = os.path.join(self.folder, "message-%d.eml" % self.count)
                with open(path, "wb") as f:
                    f.writelines(data)
                sys.stderr.write("demo mail: from %s to %s, kept in %s\n" % (sender, ", ".join(rcpts), path))
                reply("250 OK kept")
            elif verb in ("RSET", "NOOP"):
                reply("250 OK")
            elif verb == "QUIT":
                reply("221 bye")
                await writer.drain()
                break
            else:
                reply("502 not here")


def main():
    ap = argparse.ArgumentParser(description="Local web and mail servers for the demo's Internet page.")
    ap.add_argument("--dir", help="folder served over HTTP (default: a temporary one with bonjour.txt)")
    ap.add_argument("--mail", help="folder where received mail is kept (default: a temporary one)")
    ap.add_argument("--http", type=int, default=8000)
    ap.add_argument("--smtp", type=int, default=2525)
    args = ap.parse_args()

    folder = args.dir or tempfile.mkdtemp(prefix="ludora-demo-web-")
    if not os.path.exists(os.path.join(folder, "bonjour.txt")):
        with open(os.path.join(folder, "bonjour.txt"), "wb") as f:
            f.write(BONJOUR)
    mail = args.mail or tempfile.mkdtemp(prefix="ludora-demo-mail-")

    web = http.server.ThreadingHTTPServer(("127.0.0.1", args.http), functools.partial(WebHandler, directory=folder))
    threading.Thread(target=web.serve_forever, daemon=True).start()

    async def run():
        server = await asyncio.start_server(MailSink(mail).serve, "127.0.0.1", args.smtp)
        stop = asyncio.Event()
        loop = asyncio.get_running_loop()
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            loop.add_signal_handler(sig, stop.set)
        sys.stderr.write("demo servers: web http://127.0.0.1:%d/ (%s), mail 127.0.0.1:%d (kept in %s)\n"
                         % (args.http, folder, args.smtp, mail))
        async with server:
            await stop.wait()

    try:
        asyncio.run(run())
    finally:
        web.shutdown()


if __name__ == "__main__":
    main()
