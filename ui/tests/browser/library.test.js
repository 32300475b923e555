import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { assertNoOverlap, assertSoundLayout, screenshot, useBrowserSuite } from './harness.js'

const GB = 1024 ** 3

const suite = useBrowserSuite()
const withLibrary = (body, options) => suite.withLibrary(body, options)

const pageScrollers = ['.game-page', '.content', '.sidebar-games', '.hero-main', '.overview']

describe('library inside the launcher (sample games)', () => {
  it('home: the grid of cards with their badges, the sidebar with states and the bell', async () => {
    await withLibrary(async (page) => {
      await page.getByRole('button', { name: 'Bibliothek' }).click()
      await page.locator('.game-card').first().waitFor()
      assert.equal(await page.locator('.content-intro').textContent(), '3 Spiele')
      assert.deepEqual(await page.locator('.game-row-state').allTextContents(), ['Nicht installiert', 'Update verfügbar', 'Installiert'])
      assert.deepEqual(await page.locator('.game-card').nth(1).locator('.game-badge').allTextContents(), ['Installiert', 'Update verfügbar'])
      assert.equal(await page.locator('.game-card').nth(1).locator('img').count(), 0, 'a game without a cover shows an image')
      const sidebar = await page.locator('.sidebar').boundingBox()
      assert.equal(sidebar.width, 264)
      assert.equal(await page.locator('.bell-badge').textContent(), '9+')
      await assertSoundLayout(page, pageScrollers)
      await assertNoOverlap(page, '.game-card')
      await assertNoOverlap(page, '.sidebar-head > *')
      await screenshot(page, 'library-home')
    })
  })

  it('settings: the download folder', async () => {
    await withLibrary(async (page) => {
      await page.getByRole('button', { name: 'Einstellungen' }).click()
      assert.equal(await page.locator('.settings-path').textContent(), '/home/ada/.local/share/quorvelclient/games')
      assert.equal(await page.getByRole('button', { name: 'Ordner auswählen' }).isEnabled(), true)
      await assertSoundLayout(page, pageScrollers)
      await screenshot(page, 'library-settings')
    })
  })

  it('a game page before, during and after the install', async () => {
    await withLibrary(async (page) => {
      const button = page.locator('.btn-action')
      await page.getByText('Installieren (1.50 GB)').waitFor()
      assert.deepEqual(await page.locator('.tab').allTextContents(), ['Übersicht', 'Neuigkeiten', 'Roadmap', 'Forum', 'Feedback2'])
      assert.equal(await page.locator('.history-entry').count(), 3)
      await assertSoundLayout(page, pageScrollers)
      await assertNoOverlap(page, '.action-bar > *')
      await assertNoOverlap(page, '.overview > *')
      await screenshot(page, 'game-before-install')
      await page.locator('.game-page').evaluate((el) => el.scrollTo(0, el.scrollHeight))
      await assertNoOverlap(page, '.thread-row > *')
      await assertNoOverlap(page, '.history-head > *')
      await screenshot(page, 'game-overview-lower')
      await page.locator('.game-page').evaluate((el) => el.scrollTo(0, 0))

      await button.click()
      await page.getByText('Lädt herunter... (0.0 MB / 1.50 GB)').waitFor()
      await page.evaluate((total) => window.__sampleInstall.progress(Math.round(total * 0.42), total), 1.5 * GB)
      await page.getByText('Lädt herunter... (645.1 MB / 1.50 GB)').waitFor()
      const bar = page.getByRole('progressbar', { name: 'Download' })
      assert.equal(await bar.getAttribute('aria-valuenow'), '42')
      assert.equal(await button.isDisabled(), true)
      assert.equal(await page.locator('.game-row-state').first().textContent(), 'Lädt 645.1 MB / 1.50 GB')
      await assertSoundLayout(page, pageScrollers)
      await assertNoOverlap(page, '.action-bar > *')
      await screenshot(page, 'game-installing')
      await page.getByRole('tab', { name: 'Roadmap' }).click()
      const compactBar = await bar.boundingBox()
      assert.equal(compactBar.height, 6)
      await assertSoundLayout(page, pageScrollers)
      await screenshot(page, 'game-installing-compact')
      await page.getByRole('tab', { name: 'Übersicht' }).click()

      await page.evaluate(() => window.__sampleInstall.finish())
      await page.getByText('Spielen', { exact: true }).waitFor()
      assert.equal(await page.locator('.btn-action').getAttribute('class'), 'btn-action btn-play')
      assert.deepEqual((await page.locator('.status-pill').allTextContents()).map((t) => t.trim()), ['Installiert'])
      assert.deepEqual(await page.locator('.history-entry').first().locator('.history-pill').allTextContents(), ['Installiert'])
      await assertSoundLayout(page, pageScrollers)
      await screenshot(page, 'game-installed')
      await button.click()
      const launched = await page.evaluate(() => window.__fakeNativeCalls.filter((c) => c.cmd === 'api_launch_game').map((c) => c.args))
      assert.deepEqual(launched, [{ gameId: 1 }])
    })
  })

  it('an installed game with an update, on a compact tab, at the smallest window size', async () => {
    await withLibrary(
      async (page) => {
        await page.getByText(/^Update \(/).waitFor()
        await assertSoundLayout(page, pageScrollers)
        await screenshot(page, 'game-update-small-window')
        await page.getByRole('tab', { name: 'Feedback' }).click()
        assert.match(await page.locator('.hero').getAttribute('class'), /compact/)
        await assertSoundLayout(page, pageScrollers)
        await screenshot(page, 'game-compact-tab')
      },
      { viewport: { width: 1024, height: 640 }, storage: { quorvel_last_game: '2' } },
    )
  })

  it('the bell panel', async () => {
    await withLibrary(async (page) => {
      await page.getByRole('button', { name: /^Benachrichtigungen:/ }).click()
      const panel = page.getByRole('dialog', { name: 'Benachrichtigungen' })
      await panel.locator('.bell-entry').first().waitFor()
      assert.equal(await panel.locator('.bell-entry').count(), 20)
      assert.equal(await panel.locator('.bell-footer').textContent(), 'Alle 35 auf der Website')
      const box = await panel.boundingBox()
      assert.equal(box.width, 360)
      assert.ok(box.x >= 0, `the panel starts ${box.x} px outside the window`)
      await assertSoundLayout(page, ['.bell-list'])
      await screenshot(page, 'bell-panel')
      await panel.locator('.bell-entry').first().click()
      await page.getByRole('tab', { name: 'Feedback', selected: true }).waitFor()
    })
  })
})
