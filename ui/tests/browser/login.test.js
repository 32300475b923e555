import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { screenshot, useBrowserSuite } from './harness.js'

const { withPage } = useBrowserSuite()

function box(page, selector) {
  return page.locator(selector).boundingBox()
}

describe('login screen inside the launcher', () => {
  it('idle: the design, the font, the title bar and the version label', async () => {
    await withPage({ login: 'pending' }, async (page) => {
      const look = await page.evaluate(() => {
        const root = getComputedStyle(document.documentElement)
        const title = document.querySelector('.login-title')
        return {
          bg: root.getPropertyValue('--bg').trim(),
          accent: root.getPropertyValue('--accent').trim(),
          bodyBackground: getComputedStyle(document.body).backgroundColor,
          fontLoaded: [...document.fonts].some(
            (face) => face.family.replace(/"/g, '') === 'Open Sans Variable' && face.status === 'loaded',
          ),
          titleFont: getComputedStyle(title).fontFamily,
          titleWeight: getComputedStyle(title).fontWeight,
          bodyScrolls: document.scrollingElement.scrollHeight > window.innerHeight,
        }
      })
      assert.equal(look.bg, '#0e1b2d')
      assert.equal(look.accent, '#6b9ed5')
      assert.equal(look.bodyBackground, 'rgb(14, 27, 45)')
      assert.ok(look.fontLoaded, 'Open Sans Variable is not loaded')
      assert.match(look.titleFont, /^"Open Sans Variable"/)
      assert.equal(look.titleWeight, '800')
      assert.equal(look.bodyScrolls, false)

      assert.equal(await page.locator('.app-version').textContent(), 'Quorvel v0.12.0')
      const bar = await box(page, '.title-bar')
      assert.deepEqual([bar.x, bar.y, bar.width, bar.height], [0, 0, 960, 32])
      const logins = await box(page, '.login-box')
      assert.ok(logins.width <= 420, `login box is ${logins.width} px wide`)
      assert.ok(Math.abs(logins.x + logins.width / 2 - 480) <= 1, 'login box is not centred')
      const content = await box(page, '.app-content')
      assert.ok(Math.abs(logins.y + logins.height / 2 - (content.y + content.height / 2)) <= 1)
      const button = page.getByRole('button', { name: 'Anmelden oder registrieren' })
      assert.equal(await button.isVisible(), true)
      assert.equal(await page.getByRole('img', { name: 'Quorvel Logo' }).isVisible(), true)
      const drag = await page.locator('[data-quorvel-drag-region]').count()
      assert.equal(drag, 3)
      await screenshot(page, 'login-idle')
    })
  })

  it('waiting for the browser: the hint and "Neu starten"', async () => {
    await withPage({ login: 'pending' }, async (page) => {
      await page.getByRole('button', { name: 'Anmelden oder registrieren' }).click()
      await page.getByText('Bitte im Browser anmelden …').waitFor()
      assert.equal(await page.getByRole('button', { name: 'Neu starten' }).isVisible(), true)
      const calls = await page.evaluate(() => window.__fakeNativeCalls.map((c) => c.cmd))
      assert.ok(calls.includes('api_login_browser'))
      await screenshot(page, 'login-waiting')
    })
  })

  it('failed: the error box shows the text as text', async () => {
    const text = 'Anmeldeserver nicht erreichbar <b>jetzt</b>'
    await withPage({ login: 'fail', loginError: text }, async (page) => {
      await page.getByRole('button', { name: 'Anmelden oder registrieren' }).click()
      const error = page.getByRole('alert')
      await error.waitFor()
      assert.equal(await error.textContent(), text)
      assert.equal(await error.locator('b').count(), 0)
      const colour = await error.evaluate((el) => getComputedStyle(el).color)
      assert.equal(colour, 'rgb(251, 113, 133)')
      assert.equal(await page.getByRole('button', { name: 'Anmelden oder registrieren' }).isVisible(), true)
      await screenshot(page, 'login-failed')
    })
  })

  it('a finished sign-in opens the library and sizes the window for it', async () => {
    const monitor = { scaleFactor: 1, workArea: { position: { x: 0, y: 0 }, size: { width: 1280, height: 680 } } }
    await withPage({ login: 'ok', monitor, library: {} }, async (page) => {
      await page.getByRole('button', { name: 'Anmelden oder registrieren' }).click()
      await page.locator('.library-name').waitFor()
      const sizes = await page.evaluate(() =>
        window.__fakeNativeCalls.filter((c) => c.cmd.startsWith('plugin:window|set_')).map((c) => [c.cmd, c.args]),
      )
      assert.deepEqual(sizes, [
        ['plugin:window|set_min_size', { width: 800, height: 600 }],
        ['plugin:window|set_size', { width: 960, height: 612 }],
        ['plugin:window|set_min_size', { width: 1024, height: 612 }],
        ['plugin:window|set_size', { width: 1152, height: 612 }],
      ])
      assert.equal(await page.evaluate(() => localStorage.getItem('quorvel_user')), JSON.stringify({ id: '1', username: 'ada', email: 'ada@example.org' }))
    })
  })

  it('the glow pulses in steps while the window is watched and rests while unfocused or hidden', async () => {
    await withPage({ login: 'pending' }, async (page) => {
      const pulse = () =>
        page.evaluate(() => {
          const glow = document.querySelector('.login-glow')
          return { look: [glow.style.opacity, glow.style.transform], animations: glow.getAnimations().length }
        })
      const emitFocus = (focused) =>
        page.evaluate((f) => window.__QUORVEL_BRIDGE__.emit('quorvel://focus-changed', f), focused)
      const advances = async () => {
        const from = (await pulse()).look
        await page.waitForFunction(
          ([opacity, transform]) => {
            const glow = document.querySelector('.login-glow')
            return glow.style.opacity !== opacity || glow.style.transform !== transform
          },
          from,
          { timeout: 5000 },
        )
      }
      const rests = async () => {
        const from = await pulse()
        await page.waitForTimeout(2500)
        assert.deepEqual(await pulse(), from)
      }

      await emitFocus(true)
      await advances()
      // Stepped by the page: the engine runs no animation of its own.
      assert.equal((await pulse()).animations, 0)

      await emitFocus(false)
      await rests()
      await emitFocus(true)
      await advances()
      await page.evaluate(() => window.dispatchEvent(new Event('blur')))
      await rests()
      await page.evaluate(() => window.dispatchEvent(new Event('focus')))
      await advances()

      // Hidden or minimised: the page is not visible.
      await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true })
        document.dispatchEvent(new Event('visibilitychange'))
      })
      await rests()
      await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true })
        document.dispatchEvent(new Event('visibilitychange'))
      })
      await advances()
    }, { reducedMotion: 'no-preference' })
  })

  it('with reduced motion the glow stays still', async () => {
    await withPage({ login: 'pending' }, async (page) => {
      await page.evaluate(() => window.__QUORVEL_BRIDGE__.emit('quorvel://focus-changed', true))
      await page.waitForTimeout(1500)
      const glow = await page.evaluate(() => {
        const element = document.querySelector('.login-glow')
        return { opacity: getComputedStyle(element).opacity, stepped: element.style.opacity !== '' }
      })
      assert.deepEqual(glow, { opacity: '0.3', stepped: false })
    })
  })
})

describe('login screen in a plain browser', () => {
  it('has no title bar and no version label', async () => {
    await withPage(null, async (page) => {
      assert.equal(await page.evaluate(() => window.__QUORVEL_BRIDGE__.inLauncher), false)
      assert.equal(await page.locator('.title-bar').count(), 0)
      assert.equal(await page.locator('.app-version').count(), 0)
      assert.equal(await page.getByText(/Quorvel v/).count(), 0)
      const content = await box(page, '.app-content')
      assert.equal(content.y, 0)
    })
  })
})
