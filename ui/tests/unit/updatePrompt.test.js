import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { deliver } from '../../src/bridge.js'
import UpdatePrompt from '../../src/components/UpdatePrompt.vue'
import { installFakeNative, removeFakeNative } from '../support/fakeNative.js'

const RUNNING_GAME = 'Bitte beende zuerst das laufende Spiel, damit keine Spielzeit verloren geht.'
const FOUND = { rid: 7, currentVersion: '0.12.0', version: '0.13.0', date: '2026-12-24', body: 'Neu: **schneller**' }

let calls
let context
let download // the running download_and_install: { channel, resolve, reject }

async function mountPrompt({ found = FOUND, kind = 'appimage', extra = {} } = {}) {
  context = { installKind: kind, gameRunning: false }
  calls = installFakeNative(window, {
    'plugin:updater|check': () => found,
    app_update_context: () => ({ ...context }),
    'plugin:updater|download_and_install': (args) =>
      new Promise((resolve, reject) => {
        download = { channel: Number(args.onEvent.split(':')[1]), resolve, reject }
      }),
    'plugin:process|restart': () => null,
    'plugin:opener|open_url': () => null,
    ...extra,
  })
  const wrapper = mount(UpdatePrompt, { attachTo: document.body })
  await flushPromises()
  return wrapper
}

const commands = () => calls.map((c) => c.cmd)
const primary = (w) => w.find('.update-primary')
const send = async (event, data) => {
  deliver(download.channel, data === undefined ? { event } : { event, data })
  await flushPromises()
}
async function press(wrapper) {
  await primary(wrapper).trigger('click')
  await flushPromises()
}

beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => {}))
afterEach(() => {
  document.body.innerHTML = ''
  removeFakeNative(window)
  vi.restoreAllMocks()
})

describe('UpdatePrompt', () => {
  it('shows the found update as a modal dialog named by its heading', async () => {
    const wrapper = await mountPrompt()
    const dialog = wrapper.find('[role="dialog"]')
    expect(dialog.attributes('aria-modal')).toBe('true')
    expect(document.getElementById(dialog.attributes('aria-labelledby')).textContent).toBe(
      'Update auf Version 0.13.0 verfügbar',
    )
    expect(wrapper.find('.update-installed').text()).toBe('Installiert: Version 0.12.0')
    expect(wrapper.find('.update-notes strong').text()).toBe('schneller')
    expect(primary(wrapper).text()).toBe('Jetzt aktualisieren')
    expect(commands()).toEqual(['plugin:updater|check', 'app_update_context'])
  })

  it.each([
    ['no update', { found: null }],
    ['a failed check', { extra: { 'plugin:updater|check': () => Promise.reject('offline') } }],
    ['a refused context', { extra: { app_update_context: () => Promise.reject('nope') } }],
  ])('shows nothing after %s', async (_, options) => {
    const wrapper = await mountPrompt(options)
    expect(wrapper.find('.update-overlay').exists()).toBe(false)
    if (options.found !== null) expect(console.warn).toHaveBeenCalledWith('Update-Prüfung fehlgeschlagen:', expect.anything())
  })

  it('says so when the notes are empty', async () => {
    const wrapper = await mountPrompt({ found: { ...FOUND, body: '' } })
    expect(wrapper.find('.update-notes').text()).toBe('Keine Änderungshinweise.')
  })

  it.each([
    ['deb', 'Linux fragt danach nach deinem Passwort, weil das .deb-Paket für das ganze System installiert wird.'],
    ['appimage', null],
    ['nsis', null],
  ])('kind %s updates itself with its hint', async (kind, hint) => {
    const wrapper = await mountPrompt({ kind })
    expect(primary(wrapper).text()).toBe('Jetzt aktualisieren')
    const shown = wrapper.find('.update-hint')
    expect(shown.exists() ? shown.text() : null).toBe(hint)
  })

  it('kind other points to the download site and never downloads', async () => {
    const wrapper = await mountPrompt({ kind: 'other' })
    expect(wrapper.find('.update-hint').text()).toBe(
      'Diese Installation aktualisiert sich nicht selbst. Lade die neue Version von quorvel.com herunter und installiere sie.',
    )
    // The host name is plain text, without emphasis.
    expect(wrapper.find('.update-hint').element.children).toHaveLength(0)
    expect(primary(wrapper).text()).toBe('Download-Seite öffnen')
    await press(wrapper)
    await press(wrapper)
    expect(calls.filter((c) => c.cmd === 'plugin:opener|open_url').map((c) => c.args.url)).toEqual([
      'https://quorvel.com',
      'https://quorvel.com',
    ])
    expect(commands()).not.toContain('plugin:updater|download_and_install')
    expect(wrapper.find('.update-overlay').exists()).toBe(true)
  })

  it('refuses while a game runs, and goes ahead once it ended', async () => {
    const wrapper = await mountPrompt()
    context.gameRunning = true
    await press(wrapper)
    expect(wrapper.find('.update-error').text()).toBe(RUNNING_GAME)
    expect(primary(wrapper).text()).toBe('Jetzt aktualisieren')
    expect(commands()).not.toContain('plugin:updater|download_and_install')
    context.gameRunning = false
    await press(wrapper)
    expect(wrapper.find('.update-error').exists()).toBe(false)
    expect(commands()).toContain('plugin:updater|download_and_install')
  })

  it.each([
    ['1 of 3 bytes', 3, [1], 'Lädt herunter … 33 %'],
    ['2 of 3 bytes', 3, [1, 1], 'Lädt herunter … 67 %'],
    ['1 of 200 bytes', 200, [1], 'Lädt herunter … 1 %'],
    ['more than announced', 3, [2, 5], 'Lädt herunter … 100 %'],
  ])('shows the percentage for %s', async (_, size, chunks, label) => {
    const wrapper = await mountPrompt()
    await press(wrapper)
    await send('Started', { contentLength: size })
    for (const chunk of chunks) await send('Progress', { chunkLength: chunk })
    expect(primary(wrapper).text()).toBe(label)
  })

  it('without a size counts no percentage, then installs and restarts', async () => {
    const wrapper = await mountPrompt()
    await press(wrapper)
    expect(primary(wrapper).text()).toBe('Lädt herunter …')
    await send('Started', {})
    await send('Progress', { chunkLength: 500 })
    expect(primary(wrapper).text()).toBe('Lädt herunter …')
    expect(primary(wrapper).attributes('disabled')).toBeDefined()
    expect(wrapper.find('.update-later').attributes('disabled')).toBeDefined()
    await send('Finished')
    expect(primary(wrapper).text()).toBe('Wird installiert …')
    expect(commands()).not.toContain('plugin:process|restart')
    download.resolve(null)
    await flushPromises()
    expect(commands().at(-1)).toBe('plugin:process|restart')
    expect(calls.find((c) => c.cmd === 'plugin:updater|download_and_install').args.rid).toBe(7)
  })

  it('a failed install returns to ready with the error, and the next press starts again', async () => {
    const wrapper = await mountPrompt()
    await press(wrapper)
    await send('Started', { contentLength: 4 })
    await send('Progress', { chunkLength: 2 })
    download.reject('Signatur ungültig: das Paket passt nicht zur Signatur')
    await flushPromises()
    expect(wrapper.find('.update-error').text()).toBe('Update fehlgeschlagen: Signatur ungültig: das Paket passt nicht zur Signatur')
    expect(primary(wrapper).text()).toBe('Jetzt aktualisieren')
    expect(primary(wrapper).attributes('disabled')).toBeUndefined()
    await press(wrapper)
    expect(primary(wrapper).text()).toBe('Lädt herunter …')
    expect(commands().filter((c) => c === 'plugin:updater|download_and_install')).toHaveLength(2)
  })

  it('a failed restart is shown the same way', async () => {
    const wrapper = await mountPrompt({ extra: { 'plugin:process|restart': () => Promise.reject('Neustart fehlgeschlagen') } })
    await press(wrapper)
    download.resolve(null)
    await flushPromises()
    expect(wrapper.find('.update-error').text()).toBe('Update fehlgeschlagen: Neustart fehlgeschlagen')
  })

  it('only "Später" closes it: not Escape, not a click beside the dialog', async () => {
    const wrapper = await mountPrompt()
    await wrapper.find('.update-overlay').trigger('click')
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    await wrapper.find('.update-dialog').trigger('keydown', { key: 'Escape' })
    await flushPromises()
    expect(wrapper.find('.update-overlay').exists()).toBe(true)
    await wrapper.find('.update-later').trigger('click')
    expect(wrapper.find('.update-overlay').exists()).toBe(false)
  })
})
