"""A stand-in for the system browser: GIO starts it for an http(s) URL, as the desktop's
default handler that a test names in its own XDG folders.

Usage: test_browser.py LOG URL

It does what a signed-in player's browser does with the sign-in page: GET the URL and follow
redirects, but only to 127.0.0.1, where the launcher's callback listens. Each hop goes to LOG
as one JSON line (the URL without its query once it points at the callback, so the code never
lands in a file); any failure too, so the test can say why a sign-in never came back.
"""
import json
import sys
import urllib.error
import urllib.parse
import urllib.request


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def log(path, entry):
    with open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry) + "\n")


def visit(opener, url):
    try:
        with opener.open(url, timeout=30) as answer:
            return answer.status, dict(answer.headers), answer.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read().decode("utf-8", "replace")


def main(log_path, url):
    opener = urllib.request.build_opener(NoRedirect)
    shown = url
    for _ in range(5):
        status, headers, body = visit(opener, url)
        location = headers.get("Location")
        log(log_path, {"url": shown, "status": status, "body": "" if location else body})
        if not location or status not in (301, 302, 303, 307, 308):
            return 0
        url = urllib.parse.urljoin(url, location)
        parts = urllib.parse.urlsplit(url)
        if parts.hostname != "127.0.0.1":
            log(log_path, {"refused": parts.scheme + "://" + (parts.netloc or "")})
            return 1
        shown = urllib.parse.urlunsplit(parts._replace(query="", fragment=""))
    log(log_path, {"refused": "too many redirects"})
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except Exception as e:  # the test reads this instead of waiting in vain
        # The address it was started with holds no secret (the sign-in page, not the callback).
        log(sys.argv[1], {"failed": repr(e), "opened": sys.argv[2]})
        sys.exit(1)
