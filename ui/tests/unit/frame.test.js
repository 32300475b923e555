import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { windowSizeFor } from '../../src/appWindow.js'
import { installFakeNative, pending, removeFakeNative } from '../support/fakeNative.js'

const EXPIRED = 'Sitzung abgelaufen. Bitte melde dich erneut an.'
const ADA = { id: '1', username: 'ada', email: 'ada@example.org' }

describe('window size per view', () => {
  const monitor = (width, height, scaleFactor) => ({ scaleFactor, workArea: { position: { x: 0, y: 0 }, size: { width, height } } })
  it.each([
    ['library', monitor(1280, 680, 1), { width: 1152, height: 612, minWidth: 1024, minHeight: 612 }],
    ['login', monitor(1280, 680, 1), { width: 960, height: 612, minWidth: 800, minHeight: 600 }],
    ['library', monitor(1920, 1040, 1.5), { width: 1152, height: 624, minWidth: 1024, minHeight: 624 }],
    ['library', monitor(3840, 2160, 1), { width: 1440, height: 900, minWidth: 1024, minHeight: 640 }],
    ['library', null, { width: 1440, height: 900, minWidth: 1024, minHeight: 640 }],
  ])('%s on %j', (view, mon, size) => {
    expect(windowSizeFor(view, mon)).toEqual(size)
  })
})

let calls
let handlers
async function mountApp(extra = {}) {
  handlers = {
    'plugin:app|version': () => '0.12.0',
    'plugin:window|current_monitor': () => null,
    'plugin:window|set_min_size': () => null,
    'plugin:window|set_size': () => null,
    'plugin:window|center': () => null,
    'plugin:window|set_skip_taskbar': () => null,
    'plugin:window|hide': () => null,
    'plugin:window|minimize': () => null,
    'plugin:window|toggle_maximize': () => null,
    'plugin:window|close': () => null,
    app_quit: () => pending(),
    api_check_session: () => null,
    api_logout: () => null,
    ...extra,
  }
  calls = installFakeNative(window, handlers)
  vi.resetModules()
  const { default: App } = await import('../../src/App.vue')
  const wrapper = mount(App, { attachTo: document.body })
  await flushPromises()
  return wrapper
}
const commands = () => calls.map((c) => c.cmd)
const sizes = () => calls.filter((c) => c.cmd === 'plugin:window|set_size').map((c) => c.args)

beforeEach(() => {
  localStorage.clear()
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  document.body.innerHTML = ''
  removeFakeNative(window)
  vi.restoreAllMocks()
})

describe('App start', () => {
  it('without a stored user stays on the login view, sized for it, with title bar and version', async () => {
    const wrapper = await mountApp()
    expect(wrapper.find('.title-bar').exists()).toBe(true)
    expect(wrapper.find('.login').exists()).toBe(true)
    expect(wrapper.find('.app-version').text()).toBe('Quorvel v0.12.0')
    expect(commands()).not.toContain('api_check_session')
    expect(commands().filter((c) => c.startsWith('plugin:window|'))).toEqual([
      'plugin:window|current_monitor',
      'plugin:window|set_min_size',
      'plugin:window|set_size',
      'plugin:window|center',
    ])
    expect(sizes()).toEqual([{ width: 960, height: 720 }])
  })

  it.each([
    ['a valid session', () => null, 'library'],
    ['an unreachable server', () => Promise.reject('Konnte nicht geladen werden'), 'library'],
    ['an expired session', () => Promise.reject(EXPIRED), 'login'],
  ])('with a stored user and %s opens the %s view', async (_, check, view) => {
    localStorage.setItem('quorvel_user', JSON.stringify(ADA))
    const wrapper = await mountApp({ api_check_session: check })
    expect(wrapper.find('.library').exists()).toBe(view === 'library')
    expect(wrapper.find('.login').exists()).toBe(view === 'login')
    if (view === 'library') {
      expect(wrapper.find('.library-name').text()).toBe('ada')
      expect(sizes()).toEqual([{ width: 960, height: 720 }, { width: 1440, height: 900 }])
    } else {
      expect(localStorage.getItem('quorvel_user')).toBeNull()
    }
  })

  it("shows the window's content only once the window has its size", async () => {
    let finishCenter
    const wrapper = await mountApp({ 'plugin:window|center': () => new Promise((resolve) => (finishCenter = resolve)) })
    expect(commands().filter((c) => c.startsWith('plugin:window|'))).toEqual([
      'plugin:window|current_monitor',
      'plugin:window|set_min_size',
      'plugin:window|set_size',
      'plugin:window|center',
    ])
    expect(wrapper.find('.title-bar').exists()).toBe(false)
    expect(wrapper.find('.login').exists()).toBe(false)
    finishCenter(null)
    await flushPromises()
    expect(wrapper.find('.title-bar').exists()).toBe(true)
    expect(wrapper.find('.login').exists()).toBe(true)
  })

  it('keeps the login view on screen until the window has the library size', async () => {
    localStorage.setItem('quorvel_user', JSON.stringify(ADA))
    let finishCheck
    let finishCenter
    let centred = 0
    const wrapper = await mountApp({
      api_check_session: () => new Promise((resolve) => (finishCheck = resolve)),
      'plugin:window|center': () => (centred++ ? new Promise((resolve) => (finishCenter = resolve)) : null),
    })
    expect(wrapper.find('.login').exists()).toBe(true)
    finishCheck(null)
    await flushPromises()
    expect(sizes()).toEqual([{ width: 960, height: 720 }, { width: 1440, height: 900 }])
    expect(wrapper.find('.login').exists()).toBe(true)
    expect(wrapper.find('.library').exists()).toBe(false)
    finishCenter(null)
    await flushPromises()
    expect(wrapper.find('.login').exists()).toBe(false)
    expect(wrapper.find('.library').exists()).toBe(true)
  })

  it.each([
    ['a sizing that never ends', { 'plugin:window|current_monitor': () => pending() }],
    ['a failing sizing', { 'plugin:window|current_monitor': () => Promise.reject('kein Monitor') }],
  ])("shows the window's content after %s", async (_, extra) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const wrapper = await mountApp(extra)
      vi.advanceTimersByTime(1000)
      await flushPromises()
      expect(wrapper.find('.login').exists()).toBe(true)
    } finally {
      vi.useRealTimers()
    }
  })

  it('outside the launcher shows no title bar or version and sizes nothing', async () => {
    vi.resetModules()
    const { default: App } = await import('../../src/App.vue')
    const wrapper = mount(App)
    await flushPromises()
    expect(wrapper.find('.title-bar').exists()).toBe(false)
    expect(wrapper.find('.app-version').exists()).toBe(false)
    expect(wrapper.find('.login').exists()).toBe(true)
  })
})

describe('session expiry', () => {
  it('signs out once however many commands report it, then shows the login view', async () => {
    localStorage.setItem('quorvel_user', JSON.stringify(ADA))
    let finishLogout
    const wrapper = await mountApp({
      api_logout: () => new Promise((resolve) => (finishLogout = resolve)),
      api_get_games: () => Promise.reject(EXPIRED),
    })
    const { invokeChecked } = await import('../../src/launcherService.js')
    await Promise.allSettled([invokeChecked('api_get_games'), invokeChecked('api_get_games'), invokeChecked('api_get_games')])
    await flushPromises()
    finishLogout(null)
    await flushPromises()
    await Promise.allSettled([invokeChecked('api_get_games')])
    await flushPromises()
    expect(commands().filter((c) => c === 'api_logout')).toHaveLength(1)
    expect(wrapper.find('.login').exists()).toBe(true)
    expect(localStorage.getItem('quorvel_user')).toBeNull()
  })

  it('the library sign-out returns to the login view', async () => {
    localStorage.setItem('quorvel_user', JSON.stringify(ADA))
    const wrapper = await mountApp()
    await wrapper.find('.user-logout').trigger('click')
    await flushPromises()
    expect(commands()).toContain('api_logout')
    expect(wrapper.find('.login').exists()).toBe(true)
    expect(sizes().at(-1)).toEqual({ width: 960, height: 720 })
  })
})

describe('sign-in', () => {
  it('starts the browser sign-in, shows the hint while waiting, then opens the library', async () => {
    let finish
    const wrapper = await mountApp({
      api_login_browser: () => new Promise((resolve) => (finish = resolve)),
      api_get_current_user: () => ['ada@example.org', 'ada'],
    })
    await wrapper.find('.login-button').trigger('click')
    expect(commands()).toContain('api_login_browser')
    expect(wrapper.find('.login-hint').text()).toBe('Bitte im Browser anmelden …')
    expect(wrapper.find('.login-button').text()).toBe('Neu starten')
    finish(null)
    await flushPromises()
    expect(wrapper.find('.library-name').text()).toBe('ada')
  })

  it('shows a failure as text, never as markup, and returns to idle', async () => {
    const wrapper = await mountApp({ api_login_browser: () => Promise.reject('<img src=x onerror=alert(1)>Fehler') })
    await wrapper.find('.login-button').trigger('click')
    await flushPromises()
    const error = wrapper.find('.login-error')
    expect(error.text()).toBe('<img src=x onerror=alert(1)>Fehler')
    expect(error.find('img').exists()).toBe(false)
    expect(wrapper.find('.login-button').text()).toBe('Anmelden oder registrieren')
  })

  it('drops the outcome of an older attempt once "Neu starten" started a newer one', async () => {
    const logins = []
    const wrapper = await mountApp({
      api_login_browser: () => new Promise((resolve, reject) => logins.push({ resolve, reject })),
      api_get_current_user: () => ['ada@example.org', 'ada'],
    })
    await wrapper.find('.login-button').trigger('click')
    await wrapper.find('.login-button').trigger('click')
    await flushPromises()
    expect(logins).toHaveLength(2)
    logins[0].reject('Anmeldung abgebrochen.')
    await flushPromises()
    expect(wrapper.find('.login-error').exists()).toBe(false)
    expect(wrapper.find('.login-hint').exists()).toBe(true)
    logins[1].reject('')
    await flushPromises()
    expect(wrapper.find('.login-error').text()).toBe('Anmeldung fehlgeschlagen')
    expect(wrapper.find('.login-hint').exists()).toBe(false)
  })
})

describe('title bar and closing', () => {
  it('drives the window from its buttons', async () => {
    const wrapper = await mountApp()
    for (const label of ['Minimieren', 'Maximieren', 'Schließen']) {
      await wrapper.find(`button[aria-label="${label}"]`).trigger('click')
    }
    await flushPromises()
    expect(commands().slice(-3)).toEqual(['plugin:window|minimize', 'plugin:window|toggle_maximize', 'plugin:window|close'])
    expect(wrapper.find('button[title="Schließen"]').text()).toBe('')
  })

  it.each([
    ['"Beenden"', () => 'Beenden', ['app_quit']],
    ['"In Tray minimieren"', () => 'In Tray minimieren', ['plugin:window|set_skip_taskbar', 'plugin:window|hide']],
    ['the box closed without a choice', () => null, ['plugin:window|set_skip_taskbar', 'plugin:window|hide']],
    ['a failing box', () => Promise.reject('kein Dialog'), ['plugin:window|set_skip_taskbar', 'plugin:window|hide']],
  ])('a close request answered with %s', async (_, answer, after) => {
    await mountApp({ 'plugin:dialog|message': answer })
    const before = calls.length
    window.__QUORVEL_BRIDGE__.emit('quorvel://close-requested', null)
    await flushPromises()
    const made = calls.slice(before)
    expect(made[0]).toEqual({
      cmd: 'plugin:dialog|message',
      args: {
        title: 'Launcher schließen?',
        message: 'Soll der Launcher beendet oder in den Tray minimiert werden?',
        buttons: ['Beenden', 'In Tray minimieren'],
      },
    })
    expect(made.slice(1).map((c) => c.cmd)).toEqual(after)
    if (after.includes('plugin:window|set_skip_taskbar')) expect(made[1].args).toEqual({ skip: true })
  })

  it('marks the bar, logo and name as drag region and moves the window from them only', async () => {
    const wrapper = await mountApp()
    const { installDragRegions } = await import('../../src/appWindow.js')
    const stop = installDragRegions(document)
    const marked = wrapper.findAll('[data-quorvel-drag-region]').map((w) => w.classes()[0])
    expect(marked).toEqual(['title-bar', 'title-logo', 'title-name'])
    const before = calls.length
    const press = (el, detail, button = 0) =>
      el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, detail, button }))
    press(wrapper.find('.title-name').element, 1)
    press(wrapper.find('.title-bar').element, 2)
    press(wrapper.find('.title-bar').element, 1, 2)
    press(wrapper.find('button[title="Minimieren"]').element, 1)
    press(wrapper.find('button[title="Minimieren"] svg').element, 1)
    stop()
    press(wrapper.find('.title-bar').element, 1)
    await flushPromises()
    expect(calls.slice(before).map((c) => c.cmd)).toEqual([
      'plugin:window|start_dragging',
      'plugin:window|internal_toggle_maximize',
    ])
  })
})
