import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { assertNoOverlap, assertSoundLayout, screenshot, useBrowserSuite } from './harness.js'

const { withLibrary } = useBrowserSuite()
const scrollers = ['.game-page', '.content', '.sidebar-games', '.page-body', '.feedback-panel', '.entry', '.messages', '.new-feedback']

async function openFeedbackTab(page) {
  await page.getByRole('tab', { name: /^Feedback/ }).click()
  await page.locator('.feedback-panel .entry').first().waitFor()
}

const commandsSent = (page, cmd) =>
  page.evaluate((name) => window.__fakeNativeCalls.filter((c) => c.cmd === name).map((c) => c.args), cmd)

describe('feedback tab inside the launcher (sample conversations)', () => {
  it('the list: status, new answers, a cut summary, the meta line and the new-feedback card', async () => {
    await withLibrary(async (page) => {
      await openFeedbackTab(page)
      assert.deepEqual(await page.locator('.entry .status-pill').allTextContents(), ['Gelesen', 'Offen', 'Erledigt'])
      assert.equal(await page.locator('.entry .unread-pill').textContent(), '2 neue Antworten')
      const summaries = await page.locator('.entry-summary').allTextContents()
      assert.match(summaries[0], / …$/)
      assert.equal(summaries[1], 'Screenshot, Spielstand und Logs ohne Kommentar')
      assert.deepEqual(await page.locator('.entry-meta').allTextContents(), [
        'Im Launcher · Version 1.2.0 · 4 Nachrichten',
        'Im Spiel · Version 1.2.0',
        'Auf der Website · 1 Nachricht',
      ])
      await assertSoundLayout(page, scrollers)
      await assertNoOverlap(page, '.entry-head > *')
      await assertNoOverlap(page, '.with-aside > *')
      await screenshot(page, 'feedback-list')
    })
  })

  it('a conversation with new team answers: marked "Neu", read on the server, the badges go down', async () => {
    await withLibrary(async (page) => {
      await openFeedbackTab(page)
      assert.equal(await page.locator('.game-row-badge').first().textContent(), '2')
      await page.locator('.entry').first().click()
      await page.locator('.message.team').first().waitFor()
      assert.equal(await page.locator('.conversation h1').textContent(), 'Feedback zu Sternenfall')
      assert.deepEqual(
        (await page.locator('.message-author').allTextContents()).map((t) => t.trim()),
        ['Du', 'Team · Mara vom Team', 'Du', 'Team · JonasNeu', 'TeamNeu'],
      )
      assert.equal(await page.locator('.message-bundle').textContent(), 'Mit Screenshot, Spielstand und Logs')
      assert.deepEqual(await commandsSent(page, 'api_mark_feedback_read'), [{ feedbackId: 501 }])
      // The host reloads the list: the tab's badge and the sidebar's count disappear, the marks stay.
      await page.locator('.tab .tab-badge').waitFor({ state: 'detached' })
      assert.equal(await page.locator('.game-row-badge').count(), 0)
      assert.equal(await page.locator('.tag.new').count(), 2)
      await assertSoundLayout(page, scrollers)
      await assertNoOverlap(page, '.message-head > *')
      await screenshot(page, 'feedback-conversation')
      await page.locator('.page-body').evaluate((el) => el.closest('.game-page').scrollTo(0, el.closest('.game-page').scrollHeight))
      await screenshot(page, 'feedback-conversation-composer')
    })
  })

  it('the new-feedback editor in a narrow window comes first; a sent feedback opens and is listed', async () => {
    await withLibrary(
      async (page) => {
        await openFeedbackTab(page)
        const aside = await page.locator('.feedback-panel .aside').boundingBox()
        const list = await page.locator('.feedback-panel .list-column').boundingBox()
        assert.ok(aside.y < list.y, 'the new-feedback card is not above the list')
        const editor = page.locator('.new-feedback textarea')
        await editor.fill('Die Musik setzt nach dem Laden eines Spielstands aus.\n\nImmer im **zweiten** Sektor.')
        assert.equal(await page.locator('.new-feedback .editor-count').textContent(), '83 / 2000')
        await assertSoundLayout(page, scrollers)
        await assertNoOverlap(page, '.new-feedback > *')
        await screenshot(page, 'feedback-new')

        await editor.press('Control+Enter')
        await page.locator('.conversation .message.own .message-body').waitFor()
        assert.deepEqual(await commandsSent(page, 'api_send_feedback'), [
          { gameId: 1, text: 'Die Musik setzt nach dem Laden eines Spielstands aus.\n\nImmer im **zweiten** Sektor.' },
        ])
        assert.equal(await page.locator('.message.own strong').textContent(), 'zweiten')
        await page.locator('.breadcrumb button').click()
        await page.locator('.entry-summary', { hasText: 'Die Musik setzt' }).waitFor()
        assert.equal(await page.locator('.new-feedback textarea').inputValue(), '')
      },
      { viewport: { width: 1024, height: 720 } },
    )
  })
})
