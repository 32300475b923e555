"""A game's forum in the real launcher against the development server, driven through
WebKitWebDriver: the forum tab, a category, a thread; a reply sent with Ctrl+Enter, edited and
deleted after the confirmation; a vote given and taken back; a report; the thread's link
copied to the system clipboard (read back with xclip) and opened in the browser; a new thread;
and in a thread of 51 replies, further replies that the server holds back while a vote is
taken back, which keep the vote as it now is.

Usage: forum_test.py LAUNCHER WEBKIT_WEBDRIVER DEVSERVER ARTIFACTS_DIR
Needs a display and xclip. Screenshots of the forum's views are written to ARTIFACTS_DIR.
"""
import json
import os
import shutil
import subprocess
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from launcher_suite import ELEMENT, DevServerCase, post_json, read_lines  # noqa: E402
from webdriver import wait_for  # noqa: E402

PATHS = {}

THREAD_ID, THREAD_TITLE = 11, "Steuerung mit dem Gamepad"
# The player's own idea, voted for and without replies in the sample.
OWN_IDEA_ID, OWN_IDEA_TITLE = 12, "Eine Bestenliste pro Woche"
THREAD_PATH = "/spiele/sternenfall/forum/t/11-steuerung-mit-gamepad"
API = "/api/community/games/sternenfall/forum"
# WebDriver key codes: Ctrl held down, Enter, then every modifier released.
CTRL_ENTER = "\ue009\ue007\ue000"

# The editor's text area in a scope, or null.
EDITOR = "return document.querySelector(arguments[0] + ' textarea');"


def read_clipboard():
    done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=10)
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


class ForumTest(DevServerCase):
    PATHS = PATHS
    PREFIX = "quorvel-forum-"

    def test_browse_write_vote_report_share_and_start_a_thread(self):
        try:
            self.sign_in_and_open_the_forum()
            self.open_category_and_thread()
            reply_id = self.reply_with_ctrl_enter()
            self.edit_reply(reply_id)
            self.delete_reply(reply_id)
            self.vote_and_take_it_back()
            self.report_a_post()
            self.copy_and_open_the_link()
            self.start_a_thread()
            self.more_replies_while_voting()
        except BaseException:
            self.dump_logs()
            raise

    # --- helpers

    def button(self, text, scope="body"):
        return wait_for(lambda: self.by_text(f"{scope} button", text), f'the button "{text}"')

    def type_into(self, scope, text):
        area = wait_for(lambda: self.session.execute(EDITOR, scope), f"the editor in {scope}")
        element = area[ELEMENT]
        self.session.post(f"/element/{element}/clear")
        self.session.post(f"/element/{element}/value", {"text": text})
        return element

    def server_thread(self, thread_id=THREAD_ID):
        with urllib.request.urlopen(f"{self.server.url}{API}/threads/{thread_id}", timeout=30) as answer:
            return json.loads(answer.read())

    def logged(self, pattern, count=1):
        return wait_for(lambda: len(self.server.requests(pattern)) >= count or None, pattern)

    def reply_ids(self):
        return self.session.execute(
            "return [...document.querySelectorAll('.thread-replies [id^=antwort-]')].map(e => e.id);")

    # --- the steps

    def save(self, name):
        self.save_screenshot(PATHS["artifacts"], name)

    def sign_in_and_open_the_forum(self):
        self.press_login()
        wait_for(lambda: len(self.find(".game-row")) == 2, "the player's games")
        self.click(self.by_text(".game-row", "Sternenfall", ".game-row-name"))
        wait_for(lambda: self.text(".hero-name") == "Sternenfall", "the game's page")
        self.click(self.by_text(".tab", "Forum", "span"))
        wait_for(lambda: len(self.find(".forum-panel .category-card")) == 2, "the forum's categories")
        self.assertEqual(self.texts(".category-name"), ["Ideen", "Allgemein"])
        self.assertEqual(len(self.find(".forum-latest-list .thread-row")), 3)
        self.logged(rf"GET {API}/me -> 200")
        self.save("forum-overview.png")

    def open_category_and_thread(self):
        self.click(self.by_text(".category-card", "Ideen", ".category-name"))
        wait_for(lambda: len(self.find(".forum-category .thread-row")) == 2, "the category's threads")
        self.assertEqual(self.texts("[aria-label=Sortierung] button"), ["Aktivität", "Neueste", "Meiste Stimmen"])
        self.logged(r"GET /api/public/games/sternenfall/forum/categories/ideen\?.*page=0.* -> 200")
        self.save("forum-category.png")
        self.click(self.by_text(".forum-category .thread-row", THREAD_TITLE, ".thread-title"))
        wait_for(lambda: self.text(".thread-view .thread-title") == THREAD_TITLE, "the thread")
        self.assertEqual(self.texts(".thread-replies .post-placeholder"), ["Von der Moderation entfernt."])
        self.save("forum-thread.png")

    def reply_with_ctrl_enter(self):
        before = self.reply_ids()
        self.type_into(".thread-composer", "Das wäre **großartig**!" + CTRL_ENTER)
        self.logged(rf"POST {API}/threads/{THREAD_ID}/replies -> 201")
        created = [r for r in self.server_thread()["replies"] if r["body"] == "Das wäre **großartig**!"]
        self.assertEqual(len(created), 1, self.server_thread()["replies"])
        reply_id = created[0]["id"]
        wait_for(lambda: self.reply_ids() == before + [f"antwort-{reply_id}"], "the reply at the end")
        self.assertEqual(self.text(f"#antwort-{reply_id} .post-body strong"), "großartig")
        self.assertEqual(self.session.execute("return document.querySelector('.thread-composer textarea').value;"), "")
        return reply_id

    def edit_reply(self, reply_id):
        scope = f"#antwort-{reply_id}"
        self.click(self.button("Bearbeiten", scope))
        self.type_into(scope, "Das wäre wirklich großartig!")
        self.click(self.button("Speichern", scope))
        self.logged(rf"PATCH {API}/threads/{THREAD_ID}/replies/{reply_id} -> 200")
        wait_for(lambda: self.text(f"{scope} .post-body") == "Das wäre wirklich großartig!", "the edited reply")
        self.assertIn("bearbeitet", self.text(f"{scope} .post-head"))

    def delete_reply(self, reply_id):
        scope = f"#antwort-{reply_id}"
        self.click(self.button("Löschen", scope))
        wait_for(lambda: self.find(f"{scope} .confirm-box"), "the confirmation")
        self.assertEqual(self.server.requests(rf"DELETE {API}/threads/{THREAD_ID}/replies/\d+ -> \d+"), [])
        self.click(self.button("Ja, löschen", scope))
        self.logged(rf"DELETE {API}/threads/{THREAD_ID}/replies/{reply_id} -> 204")
        wait_for(lambda: not self.find(scope), "the reply to disappear")

    def vote_and_take_it_back(self):
        self.assertEqual(self.text(".vote-count"), "14")
        self.click(self.button("Dafür stimmen", ".vote-card"))
        wait_for(lambda: self.text(".vote-count") == "15", "the vote to count")
        self.logged(rf"PUT {API}/threads/{THREAD_ID}/vote -> 200")
        self.assertEqual(self.text(".vote-text"), "Du hast für diese Idee gestimmt.")
        self.click(self.button("Stimme zurücknehmen", ".vote-card"))
        wait_for(lambda: self.text(".vote-count") == "14", "the vote to be taken back")
        self.logged(rf"DELETE {API}/threads/{THREAD_ID}/vote -> 200")
        self.assertEqual(self.server_thread()["thread"]["voteCount"], 14)

    def report_a_post(self):
        scope = "#antwort-51"
        self.click(self.button("Melden", scope))
        wait_for(lambda: self.find(f"{scope} .report-form"), "the report form")
        self.save("forum-report.png")
        self.click(self.button("Melden", f"{scope} .report-form"))
        self.logged(rf"POST {API}/reports -> 204")
        wait_for(lambda: self.text(f"{scope} .report-thanks") == "Danke für deine Meldung. Das Team sieht sie sich an.",
                 "the thanks")

    def copy_and_open_the_link(self):
        address = self.server.url + THREAD_PATH
        self.click(self.button("Link kopieren", ".share-card"))
        wait_for(lambda: self.by_text(".share-card button", "Link kopiert"), "the copied label")
        # The launcher owns the selection: xclip asks it, as any other program would.
        wait_for(lambda: read_clipboard() == address or None, "the thread's address on the clipboard")

        self.click(self.button("Im Browser öffnen", ".share-card"))

        def browsed():
            visits = [json.loads(line) for line in read_lines(self.browser_log) if line.startswith("{")]
            return [v for v in visits if v.get("url") == address] or None
        wait_for(browsed, "the browser to receive the address")

    def start_a_thread(self):
        self.click(self.button("Forum", ".thread-view .breadcrumb"))
        self.click(self.button("Neues Thema", ".forum-overview"))
        title = wait_for(lambda: self.session.execute("return document.querySelector('.new-thread input');"),
                         "the new-thread form")
        self.session.post(f"/element/{title[ELEMENT]}/value", {"text": "  Mehr   Musik  "})
        self.type_into(".new-thread", "Ein zweiter Soundtrack für die Nebelsektoren.")
        self.save("forum-new-thread.png")
        self.click(self.button("Thema veröffentlichen", ".new-thread"))
        self.logged(rf"POST {API}/threads -> 201")
        wait_for(lambda: self.text(".thread-view .thread-title") == "Mehr Musik", "the new thread")
        self.assertEqual(self.text(".thread-view .breadcrumb button:last-of-type"), "Ideen")


    def more_replies_while_voting(self):
        for n in range(51):
            post_json(f"{self.server.url}{API}/threads/{OWN_IDEA_ID}/replies", {"body": f"Antwort Nummer {n + 1}"})
        self.click(self.button("Forum", ".thread-view .breadcrumb"))
        self.click_until(lambda: self.by_text(".forum-latest-list .thread-row", OWN_IDEA_TITLE, ".thread-title"),
                         lambda: self.text(".thread-view .thread-title") == OWN_IDEA_TITLE, "the own idea")
        more = self.button("Weitere Antworten (50 von 51)", ".thread-replies")
        self.assertEqual(self.text(".vote-count"), "3")

        # The page after the first is made at once, before the vote is taken back, and held.
        hold = self.server.hold(rf"GET {API}/threads/{OWN_IDEA_ID}\?(.*&)?page=1(&.*)?", when="after")
        self.click(more)
        wait_for(hold.caught, "the further replies on their way")
        self.click(self.button("Stimme zurücknehmen", ".vote-card"))
        wait_for(lambda: self.text(".vote-count") == "2", "the vote taken back")
        hold.release()
        wait_for(lambda: len(self.find(".thread-replies .post")) == 51, "the further replies")
        self.assertEqual(self.text(".vote-count"), "2")
        self.assertEqual(self.texts(".vote-card button"), ["Dafür stimmen"])
        self.assertEqual(self.server_thread(OWN_IDEA_ID)["viewer"]["voted"], False)


configure_paths = launcher_suite.devserver_paths(PATHS, __doc__)


def configure(launcher, driver):
    configure_paths(launcher, driver)
    if shutil.which("xclip") is None:
        print("xclip is missing (scripts/setup installs it)", file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
