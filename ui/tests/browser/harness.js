// Serves the built page as the launcher does (with its Content-Security-Policy) and drives
// Debian's chromium through playwright-core.

import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { delimiter, dirname, extname, join, normalize, resolve } from 'node:path'
import { after, before } from 'node:test'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { build } from 'vite'
import { installFakeNative } from '../support/fakeNative.js'
import { sampleLauncher } from '../support/sampleLauncher.js'

const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
export const resultsDir = join(uiRoot, 'test-results')

const SAMPLE_USER = JSON.stringify({ id: '1', username: 'ada', email: 'ada@example.org' })

export const CONTENT_SECURITY_POLICY =
  "default-src 'self'; script-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; " +
  "frame-src 'none'; img-src 'self' data: https: http:; style-src 'self' 'unsafe-inline'; font-src 'self'"

const contentTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
}

/**
 * Builds the page from the current sources into a temporary folder and serves it on
 * 127.0.0.1 with a free port; unknown paths get the single page.
 */
export async function servePage() {
  const distDir = await mkdtemp(join(tmpdir(), 'quorvel-ui-'))
  await build({ root: uiRoot, logLevel: 'warn', build: { outDir: distDir, emptyOutDir: true } })
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '')
    let file = join(distDir, path)
    if (!file.startsWith(distDir) || !existsSync(file) || path.endsWith('/')) file = join(distDir, 'index.html')
    try {
      const body = await readFile(file)
      response.writeHead(200, {
        'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
        'Content-Security-Policy': CONTENT_SECURITY_POLICY,
      })
      response.end(body)
    } catch {
      response.writeHead(404).end()
    }
  })
  await new Promise((done) => server.listen(0, '127.0.0.1', done))
  const { port } = server.address()
  return {
    url: `http://127.0.0.1:${port}/`,
    close: async () => {
      await new Promise((done) => server.close(done))
      await rm(distDir, { recursive: true, force: true })
    },
  }
}

function findChromium() {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name)
      if (dir && existsSync(candidate)) return candidate
    }
  }
  throw new Error('chromium was not found on PATH (Debian package "chromium")')
}

export async function launchBrowser() {
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: asRoot ? ['--no-sandbox'] : [],
  })
}

/**
 * The launcher's side for one browser test. `login` is "pending" (the browser sign-in
 * never finishes), "fail" (it fails with `loginError`) or "ok". `library` holds the options
 * of the sample games, channels and community content (tests/support/sampleLauncher.js).
 */
function scenarioHandlers(scenario, sampleLauncher) {
  const pending = () => new Promise(() => {})
  return {
    ...(scenario.library ? sampleLauncher(scenario.library) : {}),
    'plugin:app|version': () => '0.12.0',
    'plugin:window|current_monitor': () => scenario.monitor ?? null,
    'plugin:window|set_min_size': () => null,
    'plugin:window|set_size': () => null,
    'plugin:window|center': () => null,
    'plugin:window|minimize': () => null,
    'plugin:window|toggle_maximize': () => null,
    'plugin:window|start_dragging': () => null,
    api_check_session: () => null,
    api_login_browser: () => {
      if (scenario.login === 'fail') return Promise.reject(scenario.loginError)
      if (scenario.login === 'ok') return null
      return pending()
    },
    api_get_current_user: () => ['ada@example.org', 'ada'],
    api_logout: () => null,
  }
}

/**
 * A new page, with reduced motion unless `reducedMotion` says otherwise; with a scenario, the
 * fake launcher side is injected first. `scenario.storage` is written to local storage before
 * the page starts; `ready` is the selector that tells the page has started, `viewport` its size.
 */
export async function openPage(
  browser,
  url,
  scenario = null,
  { ready = '.login', viewport = { width: 960, height: 720 }, reducedMotion = 'reduce' } = {},
) {
  const context = await browser.newContext({
    viewport,
    reducedMotion,
    timezoneId: 'Europe/Berlin',
    locale: 'de-DE',
  })
  const page = await context.newPage()
  const problems = []
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`)
  })
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`))
  await page.addInitScript(() => {
    window.__cspViolations = []
    document.addEventListener('securitypolicyviolation', (event) =>
      window.__cspViolations.push(`${event.violatedDirective} ${event.blockedURI}`),
    )
  })
  if (scenario) {
    await page.addInitScript({
      content:
        `for (const [key, value] of Object.entries(${JSON.stringify(scenario.storage ?? {})})) localStorage.setItem(key, value);` +
        `(${installFakeNative})(window, (${scenarioHandlers})(${JSON.stringify(scenario)}, ${sampleLauncher}))`,
    })
  }
  await page.goto(url)
  await page.waitForSelector(ready)
  await page.evaluate(() => document.fonts.ready)
  return { page, problems, close: () => context.close() }
}

export async function screenshot(page, name) {
  await mkdir(resultsDir, { recursive: true })
  const path = join(resultsDir, `${name}.png`)
  await page.screenshot({ path })
  return path
}

/**
 * For one test file: builds and serves the page and starts the browser before its tests,
 * and stops both after them. `withPage(scenario, body, openOptions)` runs `body` on a fresh
 * page and then requires that the page kept its Content-Security-Policy and reported no errors;
 * `withLibrary` does so on the library of a signed-in player.
 */
export function useBrowserSuite() {
  let server
  let browser
  before(async () => {
    server = await servePage()
    browser = await launchBrowser()
  })
  after(async () => {
    await browser?.close()
    await server?.close()
  })
  const suite = {
    async withPage(scenario, body, openOptions) {
      const session = await openPage(browser, server.url, scenario, openOptions)
      try {
        await body(session.page)
        const violations = await session.page.evaluate(() => window.__cspViolations)
        assert.deepEqual(violations, [], 'the page breaks its Content-Security-Policy')
        assert.deepEqual(session.problems, [], 'the page reported errors')
      } finally {
        await session.close()
      }
    },
    /** `body` on the library of a remembered player, once the sidebar lists the games. */
    async withLibrary(body, { viewport = { width: 1440, height: 900 }, storage = {}, library = {} } = {}) {
      const scenario = { login: 'pending', library, storage: { quorvel_user: SAMPLE_USER, ...storage } }
      await suite.withPage(
        scenario,
        async (page) => {
          await page.locator('.game-row').first().waitFor()
          await body(page)
        },
        { ready: '.sidebar', viewport },
      )
    },
  }
  return suite
}

/** Layout faults a screenshot would show: sideways overflow, text cut off, a missing font. */
export async function assertSoundLayout(page, scrollers) {
  const report = await page.evaluate((selectors) => {
    const faults = []
    const root = document.scrollingElement
    if (root.scrollWidth > window.innerWidth) faults.push(`page is ${root.scrollWidth} px wide`)
    for (const selector of selectors) {
      for (const el of document.querySelectorAll(selector)) {
        if (el.scrollWidth > el.clientWidth + 1) faults.push(`${selector} overflows sideways by ${el.scrollWidth - el.clientWidth} px`)
      }
    }
    // Buttons and labels must show their whole text (ellipsis rows excepted).
    for (const el of document.querySelectorAll('button, .tag, .game-badge, .status-pill, dt, dd, h1, h2, h3')) {
      const style = getComputedStyle(el)
      if (style.textOverflow === 'ellipsis' || el.closest('.tab-row')) continue
      if (el.offsetParent !== null && el.scrollWidth > el.clientWidth + 1 && style.overflow !== 'visible') {
        faults.push(`${el.className || el.tagName} cuts its text: "${el.textContent.trim().slice(0, 40)}"`)
      }
    }
    const fontLoaded = [...document.fonts].some(
      (face) => face.family.replace(/"/g, '') === 'Open Sans Variable' && face.status === 'loaded',
    )
    if (!fontLoaded) faults.push('Open Sans Variable is not loaded')
    return faults
  }, scrollers)
  assert.deepEqual(report, [])
}

/** Two elements overlapping each other is a fault unless one contains the other. */
export async function assertNoOverlap(page, selector) {
  const boxes = await page.locator(selector).evaluateAll((els) =>
    els.filter((el) => el.offsetParent !== null).map((el) => {
      const r = el.getBoundingClientRect()
      return { text: el.textContent.trim().slice(0, 30), x: r.x, y: r.y, w: r.width, h: r.height }
    }),
  )
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) {
      const a = boxes[i]
      const b = boxes[j]
      const overlap = a.x < b.x + b.w - 1 && b.x < a.x + a.w - 1 && a.y < b.y + b.h - 1 && b.y < a.y + a.h - 1
      assert.ok(!overlap, `"${a.text}" overlaps "${b.text}"`)
    }
  }
}
