"""Prints what Python's email package reads in a saved mail: one "key: value" line each."""
import hashlib
import sys
from email import message_from_string


def text(value):
    return str(value)


# 8-bit header fields and bodies are ISO-8859-1: read so, every byte is its character.
msg = message_from_string(open(sys.argv[1], "rb").read().decode("latin-1"))
for key in ("From", "To", "Subject", "MIME-Version", "X-Priority"):
    print("%s: %s" % (key, text(msg.get(key, "")).replace("\r\n\t", " ").replace("\n\t", " ")))
print("Message-ID ok: %s" % bool(msg.get("Message-ID", "").startswith("<LD")))
print("Date parses: %s" % (__import__("email.utils").utils.parsedate_tz(msg.get("Date", "")) is not None))
for part in msg.walk():
    ctype = part.get_content_type()
    if part.is_multipart():
        print("part: %s" % ctype)
        continue
    payload = part.get_payload(decode=True) or b""
    name = part.get_filename()
    if name:
        print("attachment: %s %s %d %s" % (ctype, text(name), len(payload), hashlib.sha256(payload).hexdigest()))
    else:
        print("part: %s charset=%s" % (ctype, part.get_content_charset()))
        for line in payload.decode("latin-1").splitlines():
            print("| " + line)
