import { flushPromises } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import GameLibrary from '../../src/components/GameLibrary.vue'
import { coalesceByFrame, downloadProgressText, gameStateLabel, readLastGame } from '../../src/components/library.js'
import { held, pending } from '../support/fakeNative.js'
import { sampleLauncher } from '../support/sampleLauncher.js'
import { useScreens } from '../support/screens.js'

const ADA = { id: '1', username: 'ada', email: 'ada@example.org' }
const GB = 1024 ** 3
const MB = 1024 ** 2

const screens = useScreens()
const mountLibrary = (overrides = {}, options = {}) =>
  screens.mountScreen(GameLibrary, { ...sampleLauncher(options), ...overrides }, { props: { user: ADA } })
const commands = screens.commands
// The page's own size lookup asks without a channel before the library's versions arrive.
const libraryVersionLoads = () => commands('api_get_game_versions').filter((c) => c.args.channel !== null)
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
const heroName = (wrapper) => wrapper.find('.hero-name').text()
const clickTab = async (wrapper, label) => {
  await wrapper.findAll('.tab').find((tab) => tab.text().startsWith(label)).trigger('click')
  await flushPromises()
}
const openGame = async (wrapper, name) => {
  await wrapper.findAll('.game-row').find((row) => row.find('.game-row-name').text() === name).trigger('click')
  await flushPromises()
}
const sendNewFeedback = async (wrapper, text) => {
  await wrapper.find('.new-feedback textarea').setValue(text)
  await wrapper.find('.new-feedback .btn-primary').trigger('click')
  await flushPromises()
}
const mainButton = (wrapper) => wrapper.find('.btn-action')

describe('start of the library', () => {
  it.each([
    ['abc', 'Sternenfall'],
    ['0', 'Sternenfall'],
    ['999', 'Sternenfall'],
    [null, 'Sternenfall'],
    ['3', 'Kartograph'],
  ])('a stored last game %j opens %s', async (stored, name) => {
    if (stored !== null) localStorage.setItem('quorvel_last_game', stored)
    const wrapper = await mountLibrary()
    expect(heroName(wrapper)).toBe(name)
    expect(localStorage.getItem('quorvel_last_game')).toBe(name === 'Kartograph' ? '3' : '1')
  })

  it('lists the games with their install state, and the update a newer live version brings', async () => {
    const wrapper = await mountLibrary()
    const rows = wrapper.findAll('.game-row').map((row) => [
      row.find('.game-row-name').text(),
      row.find('.game-row-state').text(),
      row.find('.game-row-state').classes().find((c) => c.startsWith('tone-')),
    ])
    expect(rows).toEqual([
      ['Sternenfall', 'Nicht installiert', 'tone-idle'],
      ['Nebelwerk', 'Update verfügbar', 'tone-update'],
      ['Kartograph', 'Installiert', 'tone-ready'],
    ])
    expect(wrapper.find('.sidebar-count').text()).toBe('3')
    // Two unread replies on Sternenfall's feedback.
    expect(wrapper.find('.game-row-badge').text()).toBe('2')
    expect(wrapper.find('.game-row-badge').attributes('title')).toBe('2 neue Antworten')
    expect(libraryVersionLoads().map((c) => c.args)).toEqual([{ channel: 'live' }])
  })

  it('a game without a cover shows its initial, never an image', async () => {
    const wrapper = await mountLibrary()
    await wrapper.findAll('.nav-item')[0].trigger('click')
    const nebel = wrapper.findAll('.game-card')[1]
    expect(nebel.find('img').exists()).toBe(false)
    expect(nebel.find('.cover-initial').text()).toBe('N')
    expect(nebel.find('.cover-initial').attributes('aria-label')).toBe('Nebelwerk')
    const stern = wrapper.findAll('.game-card')[0]
    expect(stern.find('img').attributes('alt')).toBe('Sternenfall')
    // A picture that fails to load falls back to the initial too.
    await stern.find('img').trigger('error')
    expect(stern.find('.cover-initial').text()).toBe('S')
  })

  it.each([
    ['an empty channel answer', [], ['live'], 'live'],
    ['channels without "live"', ['beta', 'nightly'], ['beta', 'nightly'], 'beta'],
    ['channels with "live"', ['beta', 'live'], ['beta', 'live'], 'live'],
  ])('%s', async (_, answer, list, chosen) => {
    const wrapper = await mountLibrary({}, { channels: answer })
    if (list.length > 1) {
      expect(wrapper.findAll('.channel-select option').map((o) => o.text())).toEqual(list)
      expect(wrapper.find('.channel-select').element.value).toBe(chosen)
    } else {
      expect(wrapper.find('.channel-select').exists()).toBe(false)
      expect(wrapper.find('.action-facts div:nth-child(3) dd').text()).toBe(list[0])
    }
    expect(libraryVersionLoads().map((c) => c.args)).toEqual([{ channel: chosen }])
  })

  it('a failing channel list gives "live" and shows the error on the game page', async () => {
    const wrapper = await mountLibrary({ api_get_available_channels: () => Promise.reject('Server antwortet nicht') })
    expect(wrapper.find('.action-errors').text()).toBe('Server antwortet nicht')
    expect(wrapper.find('.action-facts div:nth-child(3) dd').text()).toBe('live')
  })

  it('a failing version list clears current versions and updates, keeping installed names', async () => {
    const wrapper = await mountLibrary({ api_get_game_versions: () => Promise.reject('Versionen nicht lesbar') })
    expect(wrapper.find('.action-errors').text()).toBe('Versionen nicht lesbar')
    await wrapper.findAll('.nav-item')[0].trigger('click')
    const cards = wrapper.findAll('.game-card').map((card) => card.find('.game-card-version').text())
    expect(cards).toEqual(['N/A', '0.8.0', '2.0.0'])
    expect(wrapper.findAll('.game-badge.update')).toHaveLength(0)
  })

  it('a failing game list shows its text and loads no channels or versions', async () => {
    const wrapper = await mountLibrary({ api_get_games: () => Promise.reject('Keine Verbindung zum Server') })
    expect(wrapper.find('.content-state').text()).toBe('Keine Verbindung zum Server')
    expect(wrapper.find('.game-page').exists()).toBe(false)
    expect(commands('api_get_available_channels')).toHaveLength(0)
    expect(commands('api_get_game_versions')).toHaveLength(0)
    expect(wrapper.find('.game-row').exists()).toBe(false)
  })

  it('with no games shows the empty state after loading', async () => {
    const wrapper = await mountLibrary({ api_get_games: () => [] })
    expect(wrapper.find('.content-intro').text()).toBe('0 Spiele')
    expect(wrapper.find('.content-state').text()).toBe('Deinem Konto sind noch keine Spiele freigeschaltet.')
  })

  it('choosing another channel loads its versions', async () => {
    const wrapper = await mountLibrary()
    await wrapper.find('.channel-select').setValue('beta')
    await flushPromises()
    expect(libraryVersionLoads().map((c) => c.args.channel)).toEqual(['live', 'beta'])
    expect(wrapper.find('.action-facts dd').text()).toBe('1.3.0-beta')
  })
})

describe('installing', () => {
  it('runs one download at a time with live progress, then the game is playable', async () => {
    const wrapper = await mountLibrary()
    expect(mainButton(wrapper).text()).toBe('Installieren (1.50 GB)')
    await mainButton(wrapper).trigger('click')
    await flushPromises()
    expect(commands('api_install_version').map((c) => c.args)).toEqual([
      { gameId: 1, versionSlug: 'sternenfall-1-2', versionName: '1.2.0', onProgress: expect.stringMatching(/^__CHANNEL__:\d+$/) },
    ])
    expect(mainButton(wrapper).text()).toBe('Lädt herunter... (0.0 MB / 1.50 GB)')
    expect(mainButton(wrapper).attributes('disabled')).toBeDefined()

    // Another game's update cannot start meanwhile; the page offers it disabled and the library ignores it.
    await wrapper.findAll('.game-row')[1].trigger('click')
    expect(mainButton(wrapper).text()).toMatch(/^Update/)
    expect(mainButton(wrapper).attributes('disabled')).toBeDefined()
    wrapper.findComponent({ name: 'GameDetail' }).vm.$emit('install', 2)
    await flushPromises()
    expect(commands('api_install_version')).toHaveLength(1)
    // Starting an installed game stays possible.
    await wrapper.findAll('.game-row')[2].trigger('click')
    expect(mainButton(wrapper).text()).toBe('Spielen')
    expect(mainButton(wrapper).attributes('disabled')).toBeUndefined()

    await wrapper.findAll('.game-row')[0].trigger('click')
    window.__sampleInstall.progress(500 * MB, 1000 * MB)
    window.__sampleInstall.progress(524288000, 1048576000)
    await frame()
    await flushPromises()
    expect(mainButton(wrapper).text()).toBe('Lädt herunter... (500.0 MB / 1000.0 MB)')
    expect(wrapper.find('[role="progressbar"][aria-label="Download"]').attributes('aria-valuenow')).toBe('50')
    expect(wrapper.find('.game-row-state').text()).toBe('Lädt 500.0 MB / 1000.0 MB')

    window.__sampleInstall.finish()
    await flushPromises()
    expect(mainButton(wrapper).text()).toBe('Spielen')
    expect(mainButton(wrapper).classes()).toContain('btn-play')
    expect(wrapper.find('.game-row-state').text()).toBe('Installiert')
    expect(wrapper.find('.action-facts dd').text()).toBe('1.2.0')
    await mainButton(wrapper).trigger('click')
    await flushPromises()
    expect(commands('api_launch_game').map((c) => c.args)).toEqual([{ gameId: 1 }])
  })

  it('coalesces progress to one screen update per frame, and the last one before the end is kept', async () => {
    const wrapper = await mountLibrary()
    await mainButton(wrapper).trigger('click')
    await flushPromises()
    const patches = []
    const detail = wrapper.findComponent({ name: 'GameDetail' })
    const seen = () => patches.push(detail.props('game').downloadedBytes)
    for (let i = 1; i <= 5; i += 1) window.__sampleInstall.progress(i * 100 * MB, 1000 * MB)
    await flushPromises()
    seen()
    await frame()
    seen()
    window.__sampleInstall.progress(900 * MB, 1000 * MB)
    window.__sampleInstall.fail('Download von data0.pak abgebrochen: Verbindung getrennt')
    await flushPromises()
    expect(patches).toEqual([0, 500 * MB])
    // The failure keeps the last size figures and shows its text.
    expect(detail.props('game').totalSizeBytes).toBe(1000 * MB)
    expect(detail.props('game').downloadedBytes).toBeUndefined()
    expect(wrapper.find('.action-errors').text()).toBe('Download von data0.pak abgebrochen: Verbindung getrennt')
    expect(mainButton(wrapper).text()).toBe('Installieren (1000.0 MB)')
  })

  it('progress with a total of 0 reads "Lädt 100%" and the card badge "Download 100%"', async () => {
    const wrapper = await mountLibrary({ api_get_manifest: () => [] })
    await mainButton(wrapper).trigger('click')
    await flushPromises()
    window.__sampleInstall.progress(0, 0)
    await frame()
    await flushPromises()
    expect(wrapper.find('.game-row-state').text()).toBe('Lädt 100%')
    await wrapper.findAll('.nav-item')[0].trigger('click')
    expect(wrapper.find('.game-badge.download').text()).toBe('Download 100%')
  })

  it('without a current version in the channel the install says so and downloads nothing', async () => {
    const wrapper = await mountLibrary({ api_get_game_versions: () => [] })
    await mainButton(wrapper).trigger('click')
    await flushPromises()
    expect(wrapper.find('.action-errors').text()).toContain('Keine Version für den ausgewählten Channel gefunden')
    expect(commands('api_install_version')).toHaveLength(0)
  })

  it('a failed start shows its text; the next click clears it first', async () => {
    let answer = () => Promise.reject('Das Spiel läuft bereits')
    const wrapper = await mountLibrary({ api_launch_game: () => answer() }, {})
    await wrapper.findAll('.game-row')[2].trigger('click')
    await mainButton(wrapper).trigger('click')
    await flushPromises()
    expect(wrapper.find('.action-errors').text()).toBe('Das Spiel läuft bereits')
    answer = () => pending()
    await mainButton(wrapper).trigger('click')
    expect(wrapper.find('.action-errors').exists()).toBe(false)
    expect(mainButton(wrapper).text()).toBe('Spiel startet...')
    expect(mainButton(wrapper).attributes('disabled')).toBeDefined()
  })
})

describe('download size', () => {
  it('a lookup that finishes for an older version runs once more, so the size follows the channel', async () => {
    const manifests = []
    const wrapper = await mountLibrary({
      api_get_manifest: ({ versionSlug }) => new Promise((resolve) => manifests.push({ versionSlug, resolve })),
    })
    const answer = async (index, size) => {
      manifests[index].resolve([{ fileName: 'a', hash: 'x', size }])
      await flushPromises()
    }
    // The page asked before the library knew the channel's versions; their arrival was dropped.
    expect(manifests.map((m) => m.versionSlug)).toEqual(['sternenfall-1-0'])
    await answer(0, GB)
    expect(manifests.map((m) => m.versionSlug)).toEqual(['sternenfall-1-0', 'sternenfall-1-2'])
    await wrapper.find('.channel-select').setValue('beta')
    await flushPromises()
    expect(manifests).toHaveLength(2)
    await answer(1, 1.5 * GB)
    expect(manifests.map((m) => m.versionSlug)).toEqual(['sternenfall-1-0', 'sternenfall-1-2', 'sternenfall-1-3-beta'])
    await answer(2, 2 * GB)
    expect(mainButton(wrapper).text()).toBe('Installieren (2.00 GB)')
    expect(manifests).toHaveLength(3)
    // Back to live: only the version fetched last counts as known, so live is asked again.
    await wrapper.find('.channel-select').setValue('live')
    await flushPromises()
    await answer(3, 1.5 * GB)
    expect(mainButton(wrapper).text()).toBe('Installieren (1.50 GB)')
  })

  it('a failing manifest leaves the label without a size', async () => {
    const wrapper = await mountLibrary({ api_get_manifest: () => Promise.reject('kaputt') })
    expect(mainButton(wrapper).text()).toBe('Installieren')
    expect(wrapper.find('.action-facts div:nth-child(2) dd').text()).toBe('Unbekannt')
  })
})

describe('the download folder', () => {
  it('shows the folder and saves the one the dialog picked', async () => {
    const wrapper = await mountLibrary({}, { chosenFolder: '/mnt/spiele' })
    await wrapper.findAll('.nav-item')[1].trigger('click')
    expect(wrapper.find('.settings-path').text()).toBe('/home/ada/.local/share/quorvelclient/games')
    await wrapper.find('.settings-button').trigger('click')
    await flushPromises()
    expect(commands('plugin:dialog|open').map((c) => c.args)).toEqual([
      { directory: true, multiple: false, defaultPath: '/home/ada/.local/share/quorvelclient/games' },
    ])
    expect(commands('api_set_download_dir').map((c) => c.args)).toEqual([{ path: '/mnt/spiele' }])
    expect(wrapper.find('.settings-path').text()).toBe('/mnt/spiele')
    expect(wrapper.find('.settings-path').attributes('title')).toBe('/mnt/spiele')
  })

  it.each([
    ['a cancelled dialog', {}, null],
    ['a refused folder', { api_set_download_dir: () => Promise.reject('Download-Verzeichnis konnte nicht validiert werden: kein gültiger Speicherort') }, 'Download-Verzeichnis konnte nicht validiert werden: kein gültiger Speicherort'],
  ])('%s keeps the folder', async (_, overrides, error) => {
    const wrapper = await mountLibrary(overrides, { chosenFolder: error ? '/usr' : null })
    await wrapper.findAll('.nav-item')[1].trigger('click')
    await wrapper.find('.settings-button').trigger('click')
    await flushPromises()
    expect(wrapper.find('.settings-path').text()).toBe('/home/ada/.local/share/quorvelclient/games')
    expect(wrapper.find('.settings-error').exists() ? wrapper.find('.settings-error').text() : null).toBe(error)
    expect(wrapper.find('.settings-button').text()).toBe('Ordner auswählen')
  })

  it('outside the launcher the setting is unavailable and focus is not watched', async () => {
    const wrapper = await screens.mountScreen(GameLibrary, null, { props: { user: ADA } })
    await wrapper.findAll('.nav-item')[1].trigger('click')
    expect(wrapper.find('.settings-path').text()).toBe('Im Browser nicht verfügbar')
    expect(wrapper.find('.settings-button').text()).toBe('Nur in der Desktop-App verfügbar')
    expect(wrapper.find('.settings-button').attributes('disabled')).toBeDefined()
  })
})

describe('feedback, notifications and sign-out', () => {
  it('reloads feedback on focus only after 30 s, counting a failed load too', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    try {
      vi.setSystemTime(1_000_000)
      let fail = true
      await mountLibrary({ api_list_my_feedback: () => (fail ? Promise.reject('weg') : []) })
      const focus = async () => {
        window.__QUORVEL_BRIDGE__.emit('quorvel://focus-changed', true)
        await flushPromises()
      }
      fail = false
      vi.setSystemTime(1_029_999)
      await focus()
      expect(commands('api_list_my_feedback')).toHaveLength(1)
      vi.setSystemTime(1_030_000)
      window.__QUORVEL_BRIDGE__.emit('quorvel://focus-changed', false)
      await flushPromises()
      expect(commands('api_list_my_feedback')).toHaveLength(1)
      await focus()
      expect(commands('api_list_my_feedback')).toHaveLength(2)
    } finally {
      vi.useRealTimers()
    }
  })

  it('an older feedback load answering last leaves the newer answer on the page', async () => {
    const standard = sampleLauncher().api_list_my_feedback
    const waiting = []
    const wrapper = await mountLibrary({
      api_list_my_feedback: () =>
        commands('api_list_my_feedback').length === 2 ? new Promise((resolve) => waiting.push(resolve)) : standard(),
    })
    // Each sent feedback reloads the list, forced.
    await clickTab(wrapper, 'Feedback')
    await sendNewFeedback(wrapper, 'Erstes')
    await wrapper.find('.breadcrumb button').trigger('click')
    await sendNewFeedback(wrapper, 'Zweites')
    expect(wrapper.find('.game-row-badge').text()).toBe('2')
    // The first reload answers last, with a list older than the second one.
    waiting[0]([])
    await flushPromises()
    expect(commands('api_list_my_feedback')).toHaveLength(3)
    expect(wrapper.find('.game-row-badge').text()).toBe('2')
  })

  it('a notification opens its game on the requested tab; one of an unknown game opens nothing', async () => {
    const wrapper = await mountLibrary()
    await wrapper.findAll('.game-row')[2].trigger('click')
    const bell = wrapper.findComponent({ name: 'NotificationBell' })
    bell.vm.$emit('open', { id: 1, gameId: 77, kind: 'RELEASE', subjectId: null, subjectKey: null })
    await flushPromises()
    expect(heroName(wrapper)).toBe('Kartograph')
    bell.vm.$emit('open', { id: 2, gameId: 1, kind: 'FEEDBACK_REPLY', subjectId: 501, subjectKey: null })
    await flushPromises()
    expect(heroName(wrapper)).toBe('Sternenfall')
    expect(wrapper.find('.tab.active').text()).toMatch(/^Feedback/)
    // The panel took the conversation over, so the request is cleared.
    expect(commands('api_get_my_feedback').map((call) => call.args.feedbackId)).toEqual([501])
    expect(wrapper.findComponent({ name: 'FeedbackPanel' }).props('requestedFeedback')).toBeNull()
    expect(localStorage.getItem('quorvel_last_game')).toBe('1')
  })

  it('"Abmelden" signs out and emits logout even when the native sign-out fails', async () => {
    const wrapper = await mountLibrary({ api_logout: () => Promise.reject('Server weg') })
    expect(wrapper.find('.library-name').text()).toBe('ada')
    expect(wrapper.find('.user-avatar').text()).toBe('A')
    await wrapper.find('.user-logout').trigger('click')
    await flushPromises()
    expect(commands('api_logout')).toHaveLength(1)
    expect(wrapper.emitted('logout')).toHaveLength(1)
  })
})

describe('what the player sent arrives after they moved on', () => {
  const entryOf = (wrapper, source) => wrapper.findAll('.entry').find((entry) => entry.text().includes(source))
  const reloads = () => ['api_list_my_feedback', 'api_count_unread_notifications'].map((name) => commands(name).length)

  it.each([
    ['an answer', 'api_answer_feedback', async (wrapper) => {
      await entryOf(wrapper, 'Im Spiel').trigger('click')
      await flushPromises()
      await wrapper.find('.composer textarea').setValue('Noch da?')
      await wrapper.find('.composer .btn-primary').trigger('click')
    }, (wrapper) => expect(entryOf(wrapper, 'Im Spiel').find('.entry-meta').text()).toBe('Im Spiel · Version 1.2.0 · 1 Nachricht')],
    ['a new feedback', 'api_send_feedback', (wrapper) => sendNewFeedback(wrapper, 'Neu von mir'),
      (wrapper) => expect(wrapper.findAll('.entry-summary').map((summary) => summary.text())).toContain('Neu von mir')],
  ])('%s that succeeds on another tab reloads the feedback list and the bell', async (_, command, send, check) => {
    const sample = sampleLauncher()
    const sent = held()
    const wrapper = await mountLibrary({ ...sample, [command]: sent.handler })
    await clickTab(wrapper, 'Feedback')
    await send(wrapper)
    await clickTab(wrapper, 'Übersicht')
    const before = reloads()
    sent.calls[0].resolve(sample[command](sent.calls[0].args))
    await flushPromises()
    expect(reloads()).toEqual(before.map((count) => count + 1))
    await clickTab(wrapper, 'Feedback')
    check(wrapper)
  })

  const asked = 'Was wünschst du dir für Version 1.3?'
  const wunsch = (wrapper) => wrapper.findAll('.poll-card').find((card) => card.find('.poll-question').text() === asked)
  const answerWunsch = async (wrapper) => {
    await wunsch(wrapper).findAll('input[type="checkbox"]')[1].setValue(true)
    await wunsch(wrapper).find('textarea').setValue('Mehr Schlachten')
    await wunsch(wrapper).find('form').trigger('submit')
    await flushPromises()
  }

  it('a poll answer that fails while another game is shown waits there with its choice, comment and error', async () => {
    const answer = held()
    const wrapper = await mountLibrary({ api_answer_poll: answer.handler })
    await answerWunsch(wrapper)
    await openGame(wrapper, 'Kartograph')
    answer.calls[0].reject('Die Umfrage ist beendet')
    await flushPromises()
    await openGame(wrapper, 'Sternenfall')
    const card = wunsch(wrapper)
    expect(card.find('.poll-error').text()).toBe('Die Umfrage ist beendet')
    expect(card.findAll('input[type="checkbox"]').map((box) => box.element.checked)).toEqual([false, true, false])
    expect(card.find('textarea').element.value).toBe('Mehr Schlachten')
    expect(card.find('button[type="submit"]').text()).toBe('Antworten')
  })

  it('back on the game while a poll answer is on its way: the form waits disabled and sends nothing more', async () => {
    const sample = sampleLauncher()
    const answer = held()
    const wrapper = await mountLibrary({ ...sample, api_answer_poll: answer.handler })
    await answerWunsch(wrapper)
    await openGame(wrapper, 'Kartograph')
    await openGame(wrapper, 'Sternenfall')
    const submit = wunsch(wrapper).find('button[type="submit"]')
    expect(submit.text()).toBe('Wird gesendet …')
    expect(submit.attributes('disabled')).toBeDefined()
    expect(wunsch(wrapper).find('fieldset').attributes('disabled')).toBeDefined()
    // A submit that gets through anyway sends no second answer.
    await answerWunsch(wrapper)
    answer.calls[0].resolve(sample.api_answer_poll(answer.calls[0].args))
    await flushPromises()
    expect(answer.calls).toHaveLength(1)
    expect(wunsch(wrapper).find('.poll-thanks').text()).toBe('Danke, deine Antwort ist gezählt.')
  })
})

describe('library rules', () => {
  it.each([
    [{ isDownloading: true, downloadProgress: 42 }, 'Lädt 42%', 'busy'],
    [{ isDownloading: true, downloadProgress: 250 }, 'Lädt 100%', 'busy'],
    [{ isDownloading: true, totalSizeBytes: 2 * GB, downloadedBytes: GB }, 'Lädt 1.00 GB / 2.00 GB', 'busy'],
    [{ hasUpdate: true, isInstalled: true }, 'Update verfügbar', 'update'],
    [{ isInstalled: true }, 'Installiert', 'ready'],
    [{}, 'Nicht installiert', 'idle'],
  ])('state of %j', (game, text, tone) => {
    expect(gameStateLabel(game)).toEqual({ text, tone })
  })

  it('the download text needs a total above 0 and a downloaded amount', () => {
    expect(downloadProgressText({ totalSizeBytes: 0, downloadedBytes: 0, downloadProgress: 100 })).toBe('100%')
    expect(downloadProgressText({ totalSizeBytes: GB })).toBe('0%')
  })

  it.each([
    [null, null],
    ['', null],
    ['12', 12],
    ['-4', -4],
  ])('readLastGame of %j', (stored, id) => {
    if (stored !== null) localStorage.setItem('quorvel_last_game', stored)
    expect(readLastGame()).toBe(id)
  })

  it('hands on only the newest value per frame, and flush applies what waits', async () => {
    const seen = []
    const queue = coalesceByFrame((value) => seen.push(value))
    queue.push(1)
    queue.push(2)
    await frame()
    queue.push(3)
    queue.flush()
    queue.flush()
    await frame()
    expect(seen).toEqual([2, 3])
  })
})
