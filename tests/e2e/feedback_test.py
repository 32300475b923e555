"""The feedback tab in the real launcher against the development server, driven through
WebKitWebDriver: a conversation with an unread team answer is opened and marked read on the
server (the tab's badge, the sidebar's and the library card's counts go down); an answer that
the server holds back and then refuses while the player is back on the list keeps its text for
the conversation, and so does one refused while the player is on another tab; the answer is
sent again, and a new feedback is sent and listed.

Usage: feedback_test.py LAUNCHER WEBKIT_WEBDRIVER DEVSERVER ARTIFACTS_DIR
Needs a display (scripts/test provides Xvfb and a private session bus). A screenshot of the
answered conversation is written to ARTIFACTS_DIR.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402

PATHS = {}
GAME = "Sternenfall"
# The sample conversation whose team answer the player has not read yet.
FEEDBACK_ID = 41


class FeedbackTest(launcher_suite.DevServerCase):
    PATHS = PATHS
    PREFIX = "quorvel-feedback-"

    def server_feedback(self):
        return {f["id"]: f for f in launcher_suite.fetch_json(f"{self.server.url}/api/users/me/feedback")}

    def test_read_answer_and_send_feedback(self):
        try:
            self.sign_in_to_library()
            self.read_the_team_answer()
            self.answer_the_team()
            self.send_new_feedback()
            # Back in the library, the card no longer counts a new answer.
            self.click(self.by_text(".nav-item", "Bibliothek"))
            card = wait_for(lambda: self.by_text(".game-card", GAME, ".game-card-name"), "the library's cards")
            self.assertNotIn("neue Antwort", self.session.execute(
                "return arguments[0].textContent;", {launcher_suite.ELEMENT: card}))
        except BaseException:
            self.dump_logs()
            raise

    def sign_in_to_library(self):
        self.press_login()
        wait_for(lambda: len(self.find(".game-row")) == 2, "the player's games")
        self.click(self.by_text(".nav-item", "Bibliothek"))
        wait_for(lambda: self.find(".game-card"), "the library's cards")
        self.assertEqual(self.server_feedback()[FEEDBACK_ID]["unreadReplies"], 1)
        self.assertIn("1 neue Antwort", self.texts(".game-card .game-badge"))

    def read_the_team_answer(self):
        self.click(self.by_text(".game-card", GAME, ".game-card-name"))
        wait_for(lambda: self.text(".hero-name") == GAME, "the game's page")
        self.assertEqual(self.text(".tab .tab-badge"), "1")
        self.click(self.by_text(".tab", "Feedback", "span"))
        unread = ".feedback-panel .entry:has(.unread-pill)"
        wait_for(lambda: self.find(unread), "the feedback list")
        self.assertEqual(self.text(".entry .unread-pill"), "1 neue Antwort")
        # The list may still be settling: press until the conversation opens.
        self.click_until(lambda: self.first(unread), lambda: self.find(".message.team"), "the conversation")
        self.assertEqual(self.text(".conversation h1"), f"Feedback zu {GAME}")
        self.assertEqual(self.texts(".message.team .message-author"), ["Team · Mara vom TeamNeu"])

        # The server counts the answer as read; the launcher reloads the counts.
        wait_for(lambda: self.server.requests(rf"POST /api/users/me/feedback/{FEEDBACK_ID}/read -> 204"),
                 "the read marking")
        self.assertEqual(self.server_feedback()[FEEDBACK_ID]["unreadReplies"], 0)
        wait_for(lambda: not self.find(".tab .tab-badge"), "the tab's badge to go")
        self.assertEqual(self.find(".game-row-badge"), [])
        # The marks stay for this visit of the conversation.
        self.assertEqual(len(self.find(".tag.new")), 1)

    def composer_text(self):
        return self.session.execute("return document.querySelector('.composer textarea')?.value ?? null;")

    def answer_the_team(self):
        answer = "Eine Radeon RX 6600 mit dem Treiber vom Januar."
        # The first try: held back while the player goes back to the list, then refused.
        hold = self.server.hold(rf"POST /api/users/me/feedback/{FEEDBACK_ID}/messages")
        self.type_text(self.find(".composer textarea")[0], answer)
        self.click(self.by_text(".composer .btn-primary", "Antworten"))
        wait_for(hold.caught, "the answer on its way")
        self.click(self.by_text(".breadcrumb button", "Feedback"))
        wait_for(lambda: self.find(".feedback-panel .entry"), "the list")
        hold.release(503, "Gerade zu viel los")
        notice = wait_for(lambda: self.text(".feedback-panel .answer-notice"), "the failure on the list")
        self.assertEqual(self.find(".conversation"), [])
        # Back in the conversation the text waits in the editor, with the failure under it.
        self.click_until(lambda: self.first(".feedback-panel .entry"), lambda: self.find(".composer textarea"),
                         "the conversation again")
        self.assertEqual(self.composer_text(), answer)
        self.assertEqual(self.text(".composer .text-error"), notice)
        self.assertEqual(self.find(".answer-notice"), [])
        detail = launcher_suite.fetch_json(f"{self.server.url}/api/users/me/feedback/{FEEDBACK_ID}")
        self.assertNotIn(answer, [m["body"] for m in detail["messages"]])

        # The second try: refused while the player is on another tab, which ends the panel.
        sent = rf"POST /api/users/me/feedback/{FEEDBACK_ID}/messages"
        hold = self.server.hold(sent)
        self.click(self.by_text(".composer .btn-primary", "Antworten"))
        wait_for(hold.caught, "the answer on its way again")
        self.click_until(lambda: self.by_text(".tab", "Übersicht", "span"), lambda: not self.find(".feedback-panel"),
                         "the overview")
        hold.release(503, "Gerade zu viel los")
        wait_for(lambda: self.server.requests(sent + " -> 503"), "the second refusal")
        self.click_until(lambda: self.by_text(".tab", "Feedback", "span"), lambda: self.find(".feedback-panel .entry"),
                         "the feedback list again")
        # The server has answered; the launcher may still be handing the refusal to the page.
        wait_for(lambda: self.text(".feedback-panel .answer-notice") == notice, "the refusal on the list again")
        self.click_until(lambda: self.first(".feedback-panel .entry"), lambda: self.find(".composer textarea"),
                         "the conversation once more")
        self.assertEqual(self.composer_text(), answer)
        self.assertEqual(self.text(".composer .text-error"), notice)

        self.click(self.by_text(".composer .btn-primary", "Antworten"))
        wait_for(lambda: answer in self.texts(".message.own .message-body"), "the sent answer in the conversation")
        detail = launcher_suite.fetch_json(f"{self.server.url}/api/users/me/feedback/{FEEDBACK_ID}")
        self.assertEqual({k: detail["messages"][-1][k] for k in ("team", "body")}, {"team": False, "body": answer})
        self.assertEqual(self.composer_text(), "")
        self.save_screenshot(PATHS["artifacts"], "feedback-conversation.png")

    def send_new_feedback(self):
        text = "Die Musik setzt nach dem Laden eines Spielstands aus."
        self.click(self.by_text(".breadcrumb button", "Feedback"))
        editor = wait_for(lambda: self.find(".new-feedback textarea"), "the new-feedback editor")
        self.type_text(editor[0], text)
        self.click(self.by_text(".new-feedback .btn-primary", "Feedback senden"))
        # The sent feedback opens as its own conversation.
        wait_for(lambda: self.texts(".message.own .message-body") == [text], "the new conversation")
        created = [f for f in self.server_feedback().values() if f["comment"] == text]
        self.assertEqual([f["source"] for f in created], ["LAUNCHER"])
        self.click(self.by_text(".breadcrumb button", "Feedback"))
        wait_for(lambda: text in self.texts(".entry-summary"), "the new feedback in the list")


configure = launcher_suite.devserver_paths(PATHS, __doc__)


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
