import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { assertNoOverlap, assertSoundLayout, screenshot, useBrowserSuite } from './harness.js'

const suite = useBrowserSuite()

const scrollers = ['.game-page', '.forum-panel', '.thread-main', '.aside', '.category-grid', '.new-thread-form']
const sizes = [
  ['default', { width: 1440, height: 900 }],
  ['smallest', { width: 1024, height: 640 }],
]

async function withForum(viewport, body) {
  await suite.withLibrary(
    async (page) => {
      await page.getByRole('tab', { name: 'Forum' }).click()
      await page.locator('.category-card').first().waitFor()
      await body(page)
    },
    { viewport },
  )
}

/** The element near the top of the game page, below its sticky tab row, rather than the hero. */
async function showTop(page, selector) {
  await page.locator(selector).first().evaluate((el) => {
    const scroller = el.closest('.game-page')
    const tabs = scroller.querySelector('.tabs')?.getBoundingClientRect().height ?? 0
    scroller.scrollTop += el.getBoundingClientRect().top - scroller.getBoundingClientRect().top - tabs - 24
  })
}

for (const [name, viewport] of sizes) {
  describe(`forum at the ${name} window size`, () => {
    it('overview and a category with its pages', async () => {
      await withForum(viewport, async (page) => {
        assert.deepEqual(await page.locator('.category-name').allTextContents(), ['Ideen', 'Allgemein'])
        await showTop(page, '.forum-panel')
        await assertSoundLayout(page, scrollers)
        await assertNoOverlap(page, '.category-card')
        await assertNoOverlap(page, '.forum-latest-block > *')
        await screenshot(page, `forum-overview-${name}`)

        await page.locator('.category-card.ideas').click()
        await page.getByRole('button', { name: 'Mehr laden (25 von 30)' }).waitFor()
        await assertSoundLayout(page, scrollers)
        await assertNoOverlap(page, '.forum-toolbar > *')
        await assertNoOverlap(page, '.forum-category .page-head > *')
        await screenshot(page, `forum-category-${name}`)
      })
    })

    it('a thread with replies, moderation notes and the report form', async () => {
      await withForum(viewport, async (page) => {
        await page.locator('.thread-row').first().click()
        await page.locator('.thread-replies .post').first().waitFor()
        assert.equal(await page.locator('.post-moderation').textContent(),
          'Die Moderation hat deinen Beitrag ausgeblendet. Nur du und das Team sehen ihn. Grund: Werbung')
        await showTop(page, '.thread-view')
        await assertSoundLayout(page, scrollers)
        await assertNoOverlap(page, '.thread-columns > *')
        await assertNoOverlap(page, '.post-head > *')
        await screenshot(page, `forum-thread-${name}`)
        await showTop(page, '.thread-replies')
        await screenshot(page, `forum-thread-replies-${name}`)

        await page.locator('#antwort-1').getByRole('button', { name: 'Melden' }).click()
        await page.locator('.report-form').waitFor()
        await page.locator('.report-form').evaluate((el) => el.scrollIntoView({ block: 'center' }))
        await assertSoundLayout(page, scrollers)
        await assertNoOverlap(page, '.report-actions > *')
        await screenshot(page, `forum-report-${name}`)
      })
    })

    it('the new-thread form and the editor preview', async () => {
      await withForum(viewport, async (page) => {
        await page.locator('.forum-overview').getByRole('button', { name: 'Neues Thema' }).click()
        await page.locator('.new-thread').waitFor()
        await page.getByPlaceholder('Worum geht es, in einem Satz?').fill('Mehr Musik in den Nebelsektoren')
        await page.locator('.new-thread textarea').fill('Ein **zweiter** Soundtrack:\n\n- ruhig\n- düster')
        assert.equal(await page.locator('.editor-count').textContent(), '45 / 10000')
        await showTop(page, '.new-thread')
        await assertSoundLayout(page, scrollers)
        await assertNoOverlap(page, '.new-thread-actions > *')
        await assertNoOverlap(page, '.editor-hint > *')
        await screenshot(page, `forum-new-thread-${name}`)

        await page.getByRole('tab', { name: 'Vorschau' }).click()
        assert.equal(await page.locator('.editor-preview strong').textContent(), 'zweiter')
        await assertSoundLayout(page, scrollers)
        await screenshot(page, `forum-editor-preview-${name}`)
      })
    })
  })
}
