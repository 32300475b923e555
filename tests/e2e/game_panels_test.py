"""The game page's news, roadmap and polls in the real launcher against the development server,
driven through WebKitWebDriver: the news list page by page, a post and the way back, the post
on the website through the system browser, the roadmap with a linked idea that opens the
forum tab, an answer that the server holds back and then refuses while the player looks at
another game (back on the game it shows being sent, then the refusal with the choice kept), a
poll answered and another put aside and brought back, an answer that the server holds back
while the player reads the news and that counts when they come back, and the game's news
notifications marked read only once the news tab shows its list.

Usage: game_panels_test.py LAUNCHER WEBKIT_WEBDRIVER DEVSERVER ARTIFACTS_DIR
Needs a display (scripts/test provides Xvfb and a private session bus). Screenshots of the
news list, the post, the roadmap and the answered polls are written to ARTIFACTS_DIR.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from launcher_suite import DevServerCase, read_lines  # noqa: E402
from webdriver import wait_for  # noqa: E402

PATHS = {}
GAME_ID = 1
POST_PATH = "/spiele/sternenfall/neuigkeiten/dezember-update"


# Script prefix: `card` is the poll card asking arguments[0], `css` is arguments[1].
POLL_CARD = """
const css = arguments[1];
const card = [...document.querySelectorAll('.poll-card')]
  .find(c => c.querySelector('.poll-question').textContent.trim() === arguments[0]);
"""


class GamePanelsTest(DevServerCase):
    PATHS = PATHS
    PREFIX = "quorvel-panels-"

    def test_news_roadmap_and_polls(self):
        try:
            self.sign_in_and_open_the_game()
            self.read_the_news()
            self.follow_the_roadmap()
            self.answer_from_another_game()
            self.answer_and_put_aside_polls()
            self.answer_while_away()
        except BaseException:
            self.dump_logs()
            raise

    def unread_news_notifications(self):
        answer = self.invoke("api_get_notifications", {"page": 0, "size": 50})
        self.assertTrue(answer["ok"], answer)
        return sorted(n["id"] for n in answer["value"]["entries"]
                      if not n["read"] and n["kind"] in ("NEWS_POST", "RELEASE"))

    def in_poll(self, question, css, text):
        """The element matching css with that text in the poll card asking question, or None."""
        found = self.session.execute(POLL_CARD + """
            return [...(card?.querySelectorAll(css) ?? [])].find(e => e.textContent.trim() === arguments[2]) ?? null;
        """, question, css, text)
        return found[launcher_suite.ELEMENT] if found else None

    def poll_texts(self, question, css):
        """The texts of the elements matching css in the poll card asking question."""
        return self.session.execute(POLL_CARD + """
            return [...(card?.querySelectorAll(css) ?? [])].map(e => e.textContent.trim());
        """, question, css)

    def press_answer(self, question, label):
        """One press towards answering the poll asking question with the option label alone.
        The cards may still be settling, so a click can land on a neighbouring option: send
        only once the page shows just the wanted option chosen, and choose again until then."""
        def chosen_alone():
            return self.poll_texts(question, ".poll-option.chosen") == [label]

        if not chosen_alone():
            option = self.in_poll(question, ".poll-option", label)
            if option:
                self.click(option)
            try:
                wait_for(chosen_alone, "the chosen option", seconds=1)
            except TimeoutError:
                return
        send = self.in_poll(question, "button[type=submit]", "Antworten")
        if send:
            self.click(send)

    def tab(self, label):
        # Pressed until it is the active tab: a click on a page still settling can miss it.
        self.click_until(lambda: self.by_text(".tab", label, "span"), lambda: self.text(".tab.active span") == label,
                         f"the tab {label}")

    def sign_in_and_open_the_game(self):
        self.press_login()
        wait_for(lambda: len(self.find(".game-row")) == 2, "the player's games")
        self.click(self.by_text(".game-row", "Sternenfall", ".game-row-name"))
        wait_for(lambda: self.text(".hero-name") == "Sternenfall", "the game's page")
        # The overview already holds the first news page; nothing has been marked read yet.
        wait_for(lambda: self.find(".news-card"), "the overview's news")
        self.assertEqual(self.unread_news_notifications(), [73, 74])
        self.assertFalse(self.server.requests(r"POST /api/users/me/notifications/read\S* -> \d+"))

    def read_the_news(self):
        self.tab("Neuigkeiten")
        wait_for(lambda: len(self.find(".news-entry")) == 10, "the news list")
        self.save_screenshot(PATHS["artifacts"], "news-list.png")
        marked = wait_for(lambda: self.server.requests(r"POST /api/users/me/notifications/read\?(\S+) -> 204"),
                          "the news notifications marked read")
        self.assertEqual(len(marked), 1, self.server.log())
        self.assertEqual(sorted(marked[0].group(1).split("&")), ["gameId=1", "kind=NEWS_POST", "kind=RELEASE"])
        self.assertEqual(self.unread_news_notifications(), [])
        self.assertEqual(self.texts(".news-entry .news-meta .faint")[:1], ["für Windows und Linux"])

        self.click(self.by_text(".news-more", "Ältere Neuigkeiten laden"))
        wait_for(lambda: len(self.find(".news-entry")) == 13, "the second page")
        self.assertEqual(self.find(".news-more"), [])
        self.assertTrue(self.server.requests(r"GET /api/public/games/sternenfall/news\?page=1&size=10 -> 200"),
                        self.server.log())

        self.click(self.by_text("button.entry-title", "Das Dezember-Update"))
        wait_for(lambda: self.text(".post-title") == "Das Dezember-Update", "the post")
        self.assertEqual(self.text(".post-notes-title"), "Was sich in Version 0.3.1 ändert")
        self.save_screenshot(PATHS["artifacts"], "news-post.png")
        self.click(self.by_text(".post-website", "Auf der Website öffnen"))

        def post_visits():
            try:
                visits = [json.loads(line) for line in read_lines(self.browser_log)]
            except ValueError:
                return None  # a line still being written
            # The sign-in's visits come first.
            return [v.get("url") for v in visits if "/oauth2/" not in v.get("url", "") and "/callback" not in v.get("url", "")]
        self.assertEqual(wait_for(post_visits, "the system browser"), [self.server.url + POST_PATH])

        self.click(self.by_text(".news-back", "← Alle Neuigkeiten"))
        wait_for(lambda: self.find(".news-entry"), "the list again")
        self.assertEqual(self.find(".post"), [])

    def follow_the_roadmap(self):
        self.tab("Roadmap")
        wait_for(lambda: self.find(".roadmap-sections section"), "the roadmap")
        self.assertEqual(
            self.session.execute("return [...document.querySelectorAll('.roadmap-sections > section')]"
                                 ".map(s => s.getAttribute('aria-labelledby'));"),
            ["roadmap-done", "roadmap-now", "roadmap-next", "roadmap-later"])
        self.assertEqual(self.texts(".progress-line"), ["1 von 3 fertig", "0 von 1 fertig"])
        self.save_screenshot(PATHS["artifacts"], "roadmap.png")
        self.click(self.by_text(".ideas-list .idea-link", "Steuerung mit dem Gamepad"))
        wait_for(lambda: self.text(".tab.active span") == "Forum", "the forum tab")

    def open_game(self, name):
        self.click_until(lambda: self.by_text(".game-row", name, ".game-row-name"),
                         lambda: self.text(".hero-name") == name, f"the page of {name}")

    def answer_from_another_game(self):
        """An answer on its way while the player looks at another game: back on the game it
        shows being sent and is not sent twice; refused while the player is away again, it
        waits with its choice and the refusal."""
        self.tab("Übersicht")
        wait_for(lambda: self.find(".polls .poll-card"), "the polls")
        asked = "Wie schwer ist Level 3?"
        sent = r"POST /api/games/1/polls/schwierigkeit/answer"
        hold = self.server.hold(sent)
        self.press_until(lambda: self.press_answer(asked, "Genau richtig"), hold.caught, "the answer on its way")

        self.open_game("Moorland")
        self.open_game("Sternenfall")
        wait_for(lambda: self.poll_texts(asked, "button[type=submit]") == ["Wird gesendet …"], "the answer being sent")
        self.assertEqual(self.poll_texts(asked, ".poll-option.chosen"), ["Genau richtig"])
        locked = self.session.execute(POLL_CARD + """
            const form = card.querySelector('form');
            const locked = form.querySelector('fieldset').disabled && form.querySelector('[type=submit]').disabled;
            // A submit that gets through anyway sends nothing more.
            form.requestSubmit();
            return locked;
        """, asked, "")
        self.assertTrue(locked)

        self.open_game("Moorland")
        hold.release(503, "Gerade zu viel los")
        wait_for(lambda: self.server.requests(sent + " -> 503"), "the refusal")
        self.open_game("Sternenfall")
        refusal = wait_for(lambda: self.poll_texts(asked, ".poll-error"), "the refusal on the poll")
        self.assertNotEqual(refusal, [""])
        self.assertEqual(self.poll_texts(asked, ".poll-option.chosen"), ["Genau richtig"])
        self.assertEqual(self.poll_texts(asked, "button[type=submit]"), ["Antworten"])
        self.assertEqual(len(self.server.requests(sent + r" -> \d+")), 1, self.server.log())

    def answer_and_put_aside_polls(self):
        self.tab("Übersicht")
        wait_for(lambda: self.find(".polls .poll-card"), "the polls")
        asked = "Wie schwer ist Level 3?"
        thanks = lambda: self.in_poll(asked, ".poll-thanks", "Danke, deine Antwort ist gezählt.")  # noqa: E731

        self.press_until(lambda: self.press_answer(asked, "Genau richtig"), thanks, "the thanks")
        recorded = wait_for(lambda: [line for line in read_lines(self.server.log_path)
                                     if line.startswith("poll answer ")], "the recorded answer")
        self.assertEqual(recorded, ['poll answer schwierigkeit {"comment":null,"options":["passt"]}'])

        # The cards may still be settling after the thanks replaced the form: press again until
        # the server has the dismissal.
        music = "Welche Musik wünschst du dir im Hangar?"
        self.click_until(lambda: self.in_poll(music, ".btn-link", "Nicht mehr fragen"),
                         lambda: self.server.requests(r"POST /api/games/1/polls/musik/dismiss -> 204"),
                         "the dismissal")
        wait_for(lambda: self.by_text(".polls-head .btn-link", "2 ausgeblendete Umfragen"),
                 "the dismissed polls' toggle")
        self.assertNotIn(music, self.texts(".poll-question"))

        self.click_until(lambda: self.by_text(".polls-head .btn-link", "2 ausgeblendete Umfragen"),
                         lambda: music in self.texts(".poll-question"), "the dismissed poll brought back")
        self.assertIsNotNone(self.in_poll(music, "button[type=submit]", "Antworten"))
        self.assertIsNone(self.in_poll(music, ".btn-link", "Nicht mehr fragen"))
        self.session.execute("document.querySelector('.polls').scrollIntoView();")
        self.save_screenshot(PATHS["artifacts"], "polls.png")

    def answer_while_away(self):
        """The poll put aside and brought back is answered; the server holds the answer back
        while the player switches to the news, and the overview they come back to no longer
        asks it."""
        music = "Welche Musik wünschst du dir im Hangar?"
        hold = self.server.hold(r"POST /api/games/1/polls/musik/answer")
        self.press_until(lambda: self.press_answer(music, "Synthesizer"), hold.caught, "the answer on its way")
        self.assertEqual(self.poll_texts(music, "button[type=submit]"), ["Wird gesendet …"])

        self.tab("Neuigkeiten")
        hold.release()
        wait_for(lambda: self.server.requests(r"POST /api/games/1/polls/musik/answer -> 200"), "the answer")
        self.tab("Übersicht")
        # Only the poll put aside from the start is left among the put-aside ones.
        wait_for(lambda: self.by_text(".polls-head .btn-link", "1 ausgeblendete Umfrage"), "the answered poll gone")
        self.click_until(lambda: self.by_text(".polls-head .btn-link", "1 ausgeblendete Umfrage"),
                         lambda: "Sollen Schiffe Namen bekommen?" in self.texts(".poll-question"),
                         "the put-aside polls shown")
        self.assertNotIn(music, self.texts(".poll-question"))
        self.assertEqual(len([line for line in read_lines(self.server.log_path)
                              if line.startswith("poll answer musik ")]), 1)


configure = launcher_suite.devserver_paths(PATHS, __doc__)


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
