import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { assertNoOverlap, assertSoundLayout, screenshot, useBrowserSuite } from './harness.js'

const suite = useBrowserSuite()

const sizes = [
  ['default', { width: 1440, height: 900 }],
  ['smallest', { width: 1024, height: 640 }],
]
const scrollers = ['.game-page', '.page-body', '.news-panel', '.roadmap-panel', '.polls', '.later-grid']

/** The window with the page scrolled to its top and, when it scrolls, to its end. */
async function shots(page, name) {
  const pane = page.locator('.game-page')
  await pane.evaluate((el) => el.scrollTo(0, 0))
  await screenshot(page, `${name}-top`)
  if (await pane.evaluate((el) => el.scrollHeight > el.clientHeight)) {
    await pane.evaluate((el) => el.scrollTo(0, el.scrollHeight))
    await screenshot(page, `${name}-end`)
  }
}

/** The window with `locator` scrolled up to just below the sticky tabs. */
async function shotOf(page, locator, name) {
  await locator.evaluate((el) => {
    const pane = el.closest('.game-page')
    pane.scrollTop += el.getBoundingClientRect().top - pane.querySelector('.tabs').getBoundingClientRect().bottom - 16
  })
  await screenshot(page, name)
}

for (const [size, viewport] of sizes) {
  describe(`game page panels, ${size} window`, () => {
    it('news: the list with unfolded notes, then a post and back', async () => {
      await suite.withLibrary(
        async (page) => {
          await page.getByRole('tab', { name: 'Neuigkeiten' }).click()
          await page.locator('.news-entry').first().waitFor()
          assert.equal(await page.locator('.news-entry').count(), 4)
          await page.getByRole('button', { name: 'Änderungen anzeigen' }).click()
          await page.locator('.entry-notes input[type="checkbox"][disabled]').waitFor()
          await assertSoundLayout(page, scrollers)
          for (const card of await page.locator('.news-entry').all()) await assertNoOverlap(card, '.news-meta > *')
          await shots(page, `news-list-${size}`)

          await page.getByRole('button', { name: 'Unser Fahrplan für den Frühling' }).click()
          await page.locator('.post-title').waitFor()
          assert.equal(await page.locator('.post-notes-title').textContent(), 'Was sich in Version 1.2.0 ändert')
          assert.equal(await page.locator('.post-meta').textContent(), '20. Februar 2025Version 1.2.0für Windows und Linux')
          await assertSoundLayout(page, scrollers)
          await assertNoOverlap(page, '.post > *')
          await shots(page, `news-post-${size}`)
          await page.getByRole('button', { name: 'Auf der Website öffnen' }).click()
          const opened = await page.evaluate(() =>
            window.__fakeNativeCalls.filter((c) => c.cmd === 'plugin:opener|open_url').map((c) => c.args.url),
          )
          assert.deepEqual(opened, ['https://quorvel.example/spiele/sternenfall/neuigkeiten/fahrplan-fruehling'])
          await page.getByRole('button', { name: '← Alle Neuigkeiten' }).click()
          await page.locator('.news-entry').first().waitFor()
        },
        { viewport },
      )
    })

    it('roadmap: done, now, next and later, with a done block open', async () => {
      await suite.withLibrary(
        async (page) => {
          await page.getByRole('tab', { name: 'Roadmap' }).click()
          await page.locator('.roadmap-sections').waitFor()
          const sections = await page.locator('.roadmap-sections > section').evaluateAll((els) =>
            els.map((el) => el.getAttribute('aria-labelledby')),
          )
          assert.deepEqual(sections, ['roadmap-done', 'roadmap-now', 'roadmap-next', 'roadmap-later'])
          await page.locator('.done-line').first().click()
          await page.locator('.done-body').first().waitFor()
          await assertSoundLayout(page, scrollers)
          await assertNoOverlap(page, '.done-line > *')
          await assertNoOverlap(page, '.later-card')
          for (const head of await page.locator('.card-head').all()) await assertNoOverlap(head, ':scope > *')
          // The timeline's dots sit on its line.
          const dots = await page.locator('.timeline').first().evaluate((line) => {
            const card = line.querySelector('.milestone-card')
            const dot = getComputedStyle(card, '::before')
            const lineX = line.getBoundingClientRect().left + 0.5
            return { centre: card.getBoundingClientRect().left + parseFloat(dot.left) + parseFloat(dot.width) / 2, lineX }
          })
          assert.ok(Math.abs(dots.centre - dots.lineX) < 1, JSON.stringify(dots))
          await shots(page, `roadmap-${size}`)
        },
        { viewport },
      )
    })

    it('polls: open, answered with results, then one answered here and the dismissed ones shown', async () => {
      await suite.withLibrary(
        async (page) => {
          const polls = page.locator('.polls')
          await polls.waitFor()
          assert.deepEqual(await polls.locator('.poll-question').allTextContents(), [
            'Was wünschst du dir für Version 1.3?',
            'Wie fandest du den Einstieg?',
          ])
          assert.equal(await polls.locator('.polls-head .btn-link').textContent(), '1 ausgeblendete Umfrage')
          await assertSoundLayout(page, scrollers)
          await assertNoOverlap(page, '.overview > *')
          await assertNoOverlap(page, '.poll-actions > *')
          await shotOf(page, polls, `polls-open-${size}`)

          await polls.getByRole('checkbox', { name: 'Mehr Handelsrouten' }).check()
          await polls.getByRole('checkbox', { name: 'Eine längere Kampagne' }).check()
          await polls.getByRole('button', { name: 'Antworten' }).click()
          await polls.getByText('Danke, deine Antwort ist gezählt.').waitFor()
          await polls.getByRole('button', { name: '1 ausgeblendete Umfrage' }).click()
          await polls.getByText('Wie gefällt dir das Tempo der Kämpfe?').waitFor()
          await assertSoundLayout(page, scrollers)
          for (const head of await polls.locator('.result-head').all()) await assertNoOverlap(head, ':scope > *')
          await shotOf(page, polls, `polls-answered-${size}`)
        },
        { viewport },
      )
    })
  })
}
