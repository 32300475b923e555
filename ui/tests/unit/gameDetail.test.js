import { flushPromises } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import GameDetail from '../../src/components/GameDetail.vue'
import { actionDisabled, actionLabel, progressPercent, sizeText } from '../../src/components/gameActions.js'
import { held } from '../support/fakeNative.js'
import { sampleLauncher } from '../support/sampleLauncher.js'
import { useScreens } from '../support/screens.js'

const GB = 1024 ** 3

const version = (slug, name, extra = {}) => ({ id: slug.length, gameId: 1, gameSlug: 'sternenfall', name, slug, launchExecutable: 'g', channel: 'live', ...extra })
const baseGame = {
  id: 1,
  name: 'Sternenfall',
  slug: 'sternenfall',
  title: 'Sternenfall',
  tagline: 'Baue deine Flotte.',
  description: null,
  publicPage: true,
  size: 'Unbekannt',
  isInstalled: false,
  isDownloading: false,
  hasUpdate: false,
  activeChannel: 'live',
  currentVersion: version('sternenfall-1-2', '1.2.0'),
}

const screens = useScreens()
const mountPage = (game = {}, props = {}, overrides = {}) =>
  screens.mountScreen(GameDetail, { ...sampleLauncher(), ...overrides }, {
    props: { game: { ...baseGame, ...game }, channels: ['live'], selectedChannel: 'live', ...props },
  })
const commands = screens.commands
const tabs = (wrapper) => wrapper.findAll('.tab').map((tab) => tab.text())
const activeTab = (wrapper) => wrapper.find('.tab.active').text()
const clickTab = async (wrapper, label) => {
  await wrapper.findAll('.tab').find((tab) => tab.text().startsWith(label)).trigger('click')
  await flushPromises()
}
const focus = async () => {
  window.__QUORVEL_BRIDGE__.emit('quorvel://focus-changed', true)
  await flushPromises()
}

describe('main button wording', () => {
  const downloading = { isDownloading: true }
  it.each([
    ['not installed, size known', { totalSizeBytes: 1610612736 }, false, 'Installieren (1.50 GB)'],
    ['not installed, size unknown', { size: 'Unbekannt' }, false, 'Installieren'],
    ['downloading half', { ...downloading, downloadedBytes: 524288000, totalSizeBytes: 1048576000 }, false, 'Lädt herunter... (500.0 MB / 1000.0 MB)'],
    ['download start with a fetched size', { ...downloading, downloadedBytes: 0, totalSizeBytes: 1610612736 }, false, 'Lädt herunter... (0.0 MB / 1.50 GB)'],
    ['download start without a size', { ...downloading, downloadedBytes: 0, size: 'Unbekannt' }, false, 'Lädt herunter... (0%)'],
    ['a percentage above 100', { ...downloading, downloadProgress: 140 }, false, 'Lädt herunter... (100%)'],
    ['update with size', { isInstalled: true, hasUpdate: true, size: '2.00 GB' }, false, 'Update (2.00 GB)'],
    ['update without size', { isInstalled: true, hasUpdate: true }, false, 'Update'],
    ['installed', { isInstalled: true, totalSizeBytes: GB }, false, 'Spielen'],
    ['launching', { isInstalled: true }, true, 'Spiel startet...'],
  ])('%s', (_, game, launching, label) => {
    expect(actionLabel(game, launching)).toBe(label)
  })

  it.each([
    [{ totalSizeBytes: 3, downloadedBytes: 1 }, 33.33],
    [{ totalSizeBytes: 1048576000, downloadedBytes: 524288000 }, 50],
    [{ totalSizeBytes: 100, downloadedBytes: 150 }, 100],
    [{ totalSizeBytes: 0, downloadProgress: 100 }, 100],
    [{ downloadProgress: 250 }, 100],
    [{}, 0],
  ])('progress of %j is %d %', (game, percent) => {
    expect(progressPercent(game)).toBe(percent)
  })

  it('only a fetched size or a meaningful size text counts as known', () => {
    expect(sizeText({ size: 'Unbekannt' })).toBeNull()
    expect(sizeText({ size: '' })).toBeNull()
    expect(sizeText({ size: '3.0 MB' })).toBe('3.0 MB')
    expect(sizeText({ totalSizeBytes: 0, size: 'Unbekannt' })).toBe('0.0 MB')
  })

  it.each([
    [{}, false, false, false],
    [{}, false, true, true],
    [{ isInstalled: true, hasUpdate: true }, false, true, true],
    [{ isInstalled: true }, false, true, false],
    [{ isInstalled: true }, true, false, true],
    [{ isDownloading: true }, false, true, true],
  ])('disabled for %j launching=%s downloadActive=%s: %s', (game, launching, active, disabled) => {
    expect(actionDisabled(game, launching, active)).toBe(disabled)
  })
})

describe('action bar', () => {
  it('shows version, size and a channel drop-down that is disabled while versions load', async () => {
    const wrapper = await mountPage(
      { isInstalled: true, version: '1.1.0', installedVersion: { gameId: 1, versionSlug: 'sternenfall-1-1', versionName: '1.1.0' }, hasUpdate: true },
      { channels: ['beta', 'live'], isLoadingVersions: true },
    )
    const facts = wrapper.findAll('.action-facts dt').map((dt, i) => [dt.text(), wrapper.findAll('.action-facts dd')[i].text()])
    expect(facts.slice(0, 2)).toEqual([['Version', '1.1.0'], ['Größe', 'Unbekannt']])
    expect(wrapper.find('.channel-select').attributes('disabled')).toBeDefined()
    expect(wrapper.find('.channel-spinner').exists()).toBe(true)
    expect(wrapper.find('.btn-action').classes()).toContain('btn-update')
    await wrapper.setProps({ isLoadingVersions: false })
    await wrapper.find('.channel-select').setValue('beta')
    expect(wrapper.emitted('select-channel')).toEqual([['beta']])
  })

  it('without an active channel asks the history of "live" and the versions without a channel', async () => {
    const wrapper = await mountPage({ activeChannel: undefined, currentVersion: undefined })
    expect(commands('api_get_version_history').map((c) => c.args)).toEqual([{ gameId: 1, channel: 'live' }])
    expect(commands('api_get_game_versions').map((c) => c.args)).toEqual([{ channel: null }])
    // The size comes from the first version of the game in that answer.
    expect(commands('api_get_manifest').map((c) => c.args)).toEqual([{ versionSlug: 'sternenfall-1-0' }])
    expect(wrapper.emitted('update')[0][0]).toMatchObject({ id: 1, totalSizeBytes: expect.any(Number) })
  })

  it('a click on an uninstalled game asks the library to install it', async () => {
    const wrapper = await mountPage()
    await wrapper.find('.btn-action').trigger('click')
    expect(wrapper.emitted('install')).toEqual([[1]])
    expect(commands('api_launch_game')).toHaveLength(0)
  })

  it('"Das Spiel läuft bereits" goes once the launcher reports no running game, not before', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    let running = true
    const wrapper = await mountPage({ isInstalled: true }, {}, {
      api_launch_game: () => Promise.reject('Das Spiel läuft bereits'),
      app_update_context: () => ({ installKind: 'other', gameRunning: running }),
    })
    await wrapper.find('.btn-action').trigger('click')
    await flushPromises()
    const errors = () => wrapper.findAll('.action-errors p').map((p) => p.text())
    expect(errors()).toEqual(['Das Spiel läuft bereits'])
    await vi.advanceTimersByTimeAsync(2000)
    await flushPromises()
    expect(commands('app_update_context')).toHaveLength(1)
    expect(errors()).toEqual(['Das Spiel läuft bereits'])
    running = false
    await vi.advanceTimersByTimeAsync(2000)
    await flushPromises()
    expect(errors()).toEqual([])
  })

  it('another launch error stays and asks nothing about running games', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const wrapper = await mountPage({ isInstalled: true }, {}, { api_launch_game: () => Promise.reject('Datei fehlt') })
    await wrapper.find('.btn-action').trigger('click')
    await flushPromises()
    await vi.advanceTimersByTimeAsync(10000)
    expect(commands('app_update_context')).toHaveLength(0)
    expect(wrapper.find('.action-errors').text()).toBe('Datei fehlt')
  })

  it('a channel without a version for the game drops the previous channel\'s size from the button', async () => {
    const wrapper = await mountPage({}, {}, { api_get_game_versions: () => [] })
    const patches = wrapper.emitted('update')
    const withSize = { ...baseGame, ...patches[0][0] }
    expect(actionLabel(withSize, false)).toBe('Installieren (1.50 GB)')
    await wrapper.setProps({ game: { ...withSize, activeChannel: 'leer', currentVersion: null } })
    await flushPromises()
    const last = patches[patches.length - 1][0]
    expect(last).toEqual({ id: 1, totalSizeBytes: null, size: 'Unbekannt' })
    const patched = { ...withSize, currentVersion: null, ...last }
    await wrapper.setProps({ game: patched })
    await flushPromises()
    expect(wrapper.find('.btn-action').text()).toBe('Installieren')
    expect(wrapper.findAll('.action-facts dd')[1].text()).toBe('Unbekannt')
    // The page does not patch again while nothing changes.
    expect(wrapper.emitted('update')).toHaveLength(patches.length)
  })

  it('shows the channel error above the install error', async () => {
    const wrapper = await mountPage({ installError: 'Download fehlgeschlagen' }, { channelError: 'Channel konnten nicht geladen werden' })
    expect(wrapper.findAll('.action-errors p').map((p) => p.text())).toEqual([
      'Channel konnten nicht geladen werden',
      'Download fehlgeschlagen',
    ])
  })
})

describe('version history', () => {
  const history = [
    version('v4', '1.3.0', { releaseNotes: 'Neu **fett**', createdAt: '2025-03-10T10:00:00Z' }),
    version('v3', '1.2.0', { createdAt: '2025-01-07T23:30:00Z' }),
    version('v2', '1.1.0'),
    version('v1', '1.0.0'),
  ]
  const pills = (wrapper) =>
    wrapper.findAll('.history-entry').map((entry) => [
      entry.find('.history-name').text(),
      entry.findAll('.history-pill').map((pill) => pill.text()),
    ])

  it.each([
    ['v2', [['1.3.0', ['Neu']], ['1.2.0', ['Neu']], ['1.1.0', ['Installiert']], ['1.0.0', []]]],
    ['v4', [['1.3.0', ['Installiert']], ['1.2.0', []], ['1.1.0', []], ['1.0.0', []]]],
    ['gone', [['1.3.0', []], ['1.2.0', []], ['1.1.0', []], ['1.0.0', []]]],
  ])('with version %s installed marks the newer entries "Neu"', async (slug, marks) => {
    const wrapper = await mountPage(
      { isInstalled: true, installedVersion: { gameId: 1, versionSlug: slug, versionName: slug } },
      {},
      { api_get_version_history: () => history },
    )
    expect(pills(wrapper)).toEqual(marks)
  })

  it('shows dates as dd.mm.yyyy in local time and notes or "Keine Änderungshinweise."', async () => {
    const wrapper = await mountPage({}, {}, { api_get_version_history: () => history })
    const entries = wrapper.findAll('.history-entry')
    expect(entries.map((e) => e.find('.history-date').text())).toEqual(['10.03.2025', '08.01.2025', '', ''])
    expect(entries[0].find('.history-notes strong').text()).toBe('fett')
    expect(entries[1].find('.history-notes').text()).toBe('Keine Änderungshinweise.')
  })

  it.each([
    ['an empty history', () => [], 'Noch keine Versionen in diesem Channel.'],
    ['a failure', () => Promise.reject('Verlauf kaputt'), 'Verlauf kaputt'],
  ])('%s', async (_, answer, text) => {
    const wrapper = await mountPage({}, {}, { api_get_version_history: answer })
    expect(wrapper.find('.history').text()).toBe(`Update-Verlauf${text}`)
  })

  it('keeps only the answer of the latest request', async () => {
    const answers = []
    const wrapper = await mountPage({}, {}, { api_get_version_history: () => new Promise((resolve) => answers.push(resolve)) })
    await wrapper.setProps({ game: { ...baseGame, activeChannel: 'beta' } })
    await flushPromises()
    expect(answers).toHaveLength(2)
    answers[1]([version('beta-1', 'Beta 1')])
    await flushPromises()
    answers[0]([version('live-1', 'Live 1')])
    await flushPromises()
    expect(wrapper.findAll('.history-name').map((n) => n.text())).toEqual(['Beta 1'])
  })
})

describe('tabs and overview', () => {
  it('a game without a public page has only "Übersicht" and "Feedback" and loads no public content', async () => {
    const wrapper = await mountPage({ publicPage: false, description: 'Eine **Fabrik**.' })
    expect(tabs(wrapper)).toEqual(['Übersicht', 'Feedback'])
    expect(commands('api_get_game_news')).toHaveLength(0)
    expect(commands('api_get_roadmap')).toHaveLength(0)
    expect(commands('api_get_forum')).toHaveLength(0)
    expect(wrapper.findAll('.section-title').map((t) => t.text())).toEqual(['Über das Spiel'])
    expect(wrapper.find('.about strong').text()).toBe('Fabrik')
  })

  it('a public game shows all tabs, the news, the forum threads and the roadmap teaser', async () => {
    const wrapper = await mountPage({}, { feedback: [{ id: 1, gameId: 1, unreadReplies: 2 }, { id: 2, gameId: 1, unreadReplies: 1 }] })
    expect(tabs(wrapper)).toEqual(['Übersicht', 'Neuigkeiten', 'Roadmap', 'Forum', 'Feedback3'])
    expect(wrapper.find('.tab-badge').attributes('title')).toBe('3 neue Antworten')
    const cards = wrapper.findAll('.news-card')
    expect(cards).toHaveLength(3)
    expect(cards[0].find('.news-meta').text()).toBe('2. März 2025Version 1.2.0für Windows und Linux')
    expect(cards[0].find('.news-title').text()).toBe('Version 1.2.0 ist da')
    expect(cards[1].find('.news-pill').classes()).toContain('post')
    expect(cards[2].find('.news-link').text()).toBe('Änderungen ansehen →')
    expect(wrapper.find('.section-head .section-link').text()).toBe('Alle 4 ansehen →')
    expect(wrapper.findAll('.thread-row')).toHaveLength(2)
    expect(wrapper.find('.thread-row .thread-meta').text()).toContain('in Ideen')
    const teaser = wrapper.findAll('.side-card')[1]
    expect(teaser.find('.side-title').text()).toBe('Gerade in Arbeit')
    expect(teaser.find('[role="progressbar"]').attributes('aria-label')).toBe('1 von 3 Punkten fertig')
    expect(wrapper.find('.feedback-unread').text()).toBe('3 neue Antworten')
    expect(wrapper.find('.feedback-button').text()).toBe('Antworten lesen')
  })

  it('a pending update shows its notes, and the status card both versions', async () => {
    const wrapper = await mountPage({
      isInstalled: true,
      hasUpdate: true,
      installedVersion: { gameId: 1, versionSlug: 'sternenfall-1-1', versionName: '1.1.0' },
      currentVersion: version('sternenfall-1-2', '1.2.0'),
    })
    expect(wrapper.find('.update-title').text()).toBe('Neu in Version 1.2.0')
    expect(wrapper.find('.update-box .release-notes').text()).toBe('Keine Änderungshinweise.')
    expect(wrapper.findAll('.status-pill').map((p) => p.text())).toEqual(['Installiert', 'Update verfügbar'])
    expect(wrapper.findAll('.status-list > div').map((d) => d.text())).toEqual(['Installiert1.1.0', 'Neueste im Channel live1.2.0'])
  })

  it('choosing the active tab again starts its panel afresh; the hero is compact off the overview', async () => {
    const wrapper = await mountPage()
    await clickTab(wrapper, 'Forum')
    expect(wrapper.find('.hero').classes()).toContain('compact')
    const forum = () => wrapper.findComponent({ name: 'ForumPanel' })
    const first = forum().vm.$.uid
    await clickTab(wrapper, 'Übersicht')
    // The forum stays alive, hidden, while other tabs are shown.
    expect(forum().vm.$.uid).toBe(first)
    expect(forum().isVisible()).toBe(false)
    await clickTab(wrapper, 'Forum')
    expect(forum().vm.$.uid).toBe(first)
    await clickTab(wrapper, 'Forum')
    expect(forum().vm.$.uid).not.toBe(first)
    expect(wrapper.find('.hero').classes()).toContain('compact')
  })

  it('a public page that goes away while its tab is open falls back to the overview', async () => {
    const wrapper = await mountPage()
    await clickTab(wrapper, 'Roadmap')
    await wrapper.setProps({ game: { ...baseGame, publicPage: false } })
    await flushPromises()
    expect(activeTab(wrapper)).toBe('Übersicht')
  })
})

describe('seen markers and news notifications', () => {
  it('the news dot shows until the news tab is opened, which stores the newest date', async () => {
    const wrapper = await mountPage()
    expect(wrapper.find('.tab-dot[title="Neu seit deinem letzten Besuch"]').exists()).toBe(true)
    expect(wrapper.find('.tab-dot[title="Geändert seit deinem letzten Besuch"]').exists()).toBe(true)
    await clickTab(wrapper, 'Neuigkeiten')
    expect(localStorage.getItem('quorvel_seen_news_sternenfall')).toBe('2025-03-02T10:00:00Z')
    expect(wrapper.findComponent({ name: 'NewsPanel' }).props('seenBefore')).toBeNull()
    expect(commands('api_mark_notifications_read').map((c) => c.args)).toEqual([{ gameId: 1, kinds: ['NEWS_POST', 'RELEASE'] }])
    expect(wrapper.emitted('notifications-changed')).toHaveLength(1)
    await clickTab(wrapper, 'Roadmap')
    expect(localStorage.getItem('quorvel_seen_roadmap_sternenfall')).toBe('2025-03-01T12:00:00Z')
    expect(wrapper.find('.tab-dot').exists()).toBe(false)
    await clickTab(wrapper, 'Neuigkeiten')
    expect(commands('api_mark_notifications_read')).toHaveLength(2)
  })

  it('marks news notifications read only once the news list has arrived, never after a failed load', async () => {
    const answers = []
    const wrapper = await mountPage({}, {}, {
      api_get_game_news: () => new Promise((resolve, reject) => answers.push({ resolve, reject })),
    })
    await clickTab(wrapper, 'Neuigkeiten')
    expect(commands('api_mark_notifications_read')).toHaveLength(0)
    answers[0].resolve({ entries: [], page: 0, size: 10, total: 0 })
    await flushPromises()
    expect(commands('api_mark_notifications_read')).toHaveLength(1)
    expect(wrapper.emitted('notifications-changed')).toHaveLength(1)
    // Another game whose news fail: its notifications stay unread.
    await wrapper.setProps({ game: { ...baseGame, id: 9, slug: 'anders' } })
    await flushPromises()
    answers[1].reject('Netz weg')
    await flushPromises()
    expect(commands('api_mark_notifications_read')).toHaveLength(1)
    expect(wrapper.findComponent({ name: 'NewsPanel' }).props('loadError')).toBe('Netz weg')
    // A third game whose list arrives: marked for that game.
    await wrapper.setProps({ game: { ...baseGame, id: 12, slug: 'dritte' } })
    await flushPromises()
    answers[2].resolve({ entries: [], page: 0, size: 10, total: 0 })
    await flushPromises()
    expect(commands('api_mark_notifications_read').map((c) => c.args.gameId)).toEqual([1, 12])
  })

  it('a page created on the news tab marks the notifications once its list is there', async () => {
    const wrapper = await mountPage({}, { request: { tab: 'news', postSlug: null } })
    expect(activeTab(wrapper)).toBe('Neuigkeiten')
    expect(commands('api_mark_notifications_read').map((c) => c.args)).toEqual([{ gameId: 1, kinds: ['NEWS_POST', 'RELEASE'] }])
    await clickTab(wrapper, 'Neuigkeiten')
    expect(commands('api_mark_notifications_read')).toHaveLength(2)
  })

  it.each([
    ['fails', (post) => post.reject('Beitrag nicht gefunden')],
    ['arrives', (post) => post.resolve(sampleLauncher().api_get_news_post({ postSlug: 'willkommen' }))],
  ])('a requested post that %s marks nothing until the list is on screen', async (_, settle) => {
    const posts = []
    const wrapper = await mountPage({}, { request: { tab: 'news', postSlug: 'willkommen' } }, {
      api_get_news_post: () => new Promise((resolve, reject) => posts.push({ resolve, reject })),
    })
    // The first news page is there, but the panel shows the post in its place.
    expect(wrapper.findComponent({ name: 'NewsPanel' }).props('entries')).toHaveLength(4)
    settle(posts[0])
    await flushPromises()
    expect(commands('api_mark_notifications_read')).toHaveLength(0)
    await wrapper.find('.news-back').trigger('click')
    await flushPromises()
    expect(commands('api_mark_notifications_read').map((c) => c.args)).toEqual([{ gameId: 1, kinds: ['NEWS_POST', 'RELEASE'] }])
    expect(wrapper.emitted('notifications-changed')).toHaveLength(1)
  })

  it('a roadmap kept after a failed reload is not counted as seen; the next one on screen is', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(5_000_000)
    const sample = sampleLauncher()
    // The first roadmap comes at once, each reload when the test settles it.
    const roadmaps = []
    let first = true
    const wrapper = await mountPage({}, {}, {
      api_get_roadmap: (args) => {
        if (!first) return new Promise((resolve, reject) => roadmaps.push({ resolve, reject }))
        first = false
        return sample.api_get_roadmap(args)
      },
    })
    vi.setSystemTime(5_060_000)
    await focus()
    roadmaps[0].reject('Roadmap gerade nicht erreichbar')
    await flushPromises()
    await clickTab(wrapper, 'Roadmap')
    expect(wrapper.findComponent({ name: 'RoadmapPanel' }).props('loadError')).toBe('Roadmap gerade nicht erreichbar')
    expect(localStorage.getItem('quorvel_seen_roadmap_sternenfall')).toBeNull()
    // Back on the overview the dot still says the roadmap changed.
    await clickTab(wrapper, 'Übersicht')
    expect(wrapper.find('.tab-dot[title="Geändert seit deinem letzten Besuch"]').exists()).toBe(true)
    await clickTab(wrapper, 'Roadmap')
    vi.setSystemTime(5_200_000)
    await focus()
    roadmaps[1].resolve(sample.api_get_roadmap({ gameSlug: 'sternenfall' }))
    await flushPromises()
    expect(localStorage.getItem('quorvel_seen_roadmap_sternenfall')).toBe('2025-03-01T12:00:00Z')
  })

  it('a later visit with a newer entry shows the dot again and hands the panel the earlier date', async () => {
    localStorage.setItem('quorvel_seen_news_sternenfall', '2025-02-20T09:30:00+01:00')
    localStorage.setItem('quorvel_seen_roadmap_sternenfall', '2025-03-01T13:00:00+01:00')
    const wrapper = await mountPage()
    expect(wrapper.find('.tab-dot[title="Neu seit deinem letzten Besuch"]').exists()).toBe(true)
    // The same instant in another offset is not a change.
    expect(wrapper.find('.tab-dot[title="Geändert seit deinem letzten Besuch"]').exists()).toBe(false)
    await clickTab(wrapper, 'Neuigkeiten')
    expect(wrapper.findComponent({ name: 'NewsPanel' }).props('seenBefore')).toBe('2025-02-20T09:30:00+01:00')
  })
})

describe('requests from notifications', () => {
  it.each([
    [{ tab: 'feedback', feedbackId: 501 }, true, 'Feedback', ['FeedbackPanel', 'requestedFeedback', 501]],
    [{ tab: 'forum', threadId: 41 }, true, 'Forum', ['ForumThreadView', 'threadId', 41]],
    // The panel takes the post over at once and hands the request back.
    [{ tab: 'news', postSlug: 'willkommen' }, true, 'Neuigkeiten', ['NewsPanel', 'requestedPost', null]],
    [{ tab: 'news', postSlug: null }, true, 'Neuigkeiten', ['NewsPanel', 'requestedPost', null]],
    [{ tab: 'forum', threadId: 41 }, false, 'Übersicht', null],
    [{ tab: 'news', postSlug: 'x' }, false, 'Übersicht', null],
    [{ tab: 'overview' }, true, 'Übersicht', null],
  ])('%j with publicPage %s opens %s', async (request, publicPage, tab, handed) => {
    const wrapper = await mountPage({ publicPage }, { request })
    expect(activeTab(wrapper)).toBe(tab)
    expect(wrapper.emitted('request-handled')).toHaveLength(1)
    if (handed) {
      const [name, prop, value] = handed
      if (name === 'FeedbackPanel') {
        // The panel takes the conversation over at once, and the page clears the request.
        expect(commands('api_get_my_feedback').map((call) => call.args.feedbackId)).toEqual([value])
        expect(wrapper.findComponent({ name }).props(prop)).toBeNull()
      } else {
        expect(wrapper.findComponent({ name }).props(prop)).toBe(value)
      }
      // Opened with the origin overview: the thread view offers no way back to the roadmap.
      if (name === 'ForumThreadView') expect(wrapper.findComponent({ name }).props('origin')).toBe('overview')
    }
    expect(commands('api_get_news_post').map((c) => c.args.postSlug)).toEqual(
      publicPage && request.postSlug ? [request.postSlug] : [],
    )
  })

  it('a request arriving on an open page is acted on too', async () => {
    const wrapper = await mountPage()
    await wrapper.setProps({ request: { tab: 'feedback', feedbackId: 7 } })
    await flushPromises()
    expect(activeTab(wrapper)).toBe('Feedback')
    expect(wrapper.emitted('request-handled')).toHaveLength(1)
  })
})

describe('patches of the game record', () => {
  it('a download patch of the same game reloads neither public content, polls, history nor size', async () => {
    const wrapper = await mountPage()
    const counts = () =>
      ['api_get_game_news', 'api_get_polls', 'api_get_version_history', 'api_get_manifest'].map((c) => commands(c).length)
    const before = counts()
    for (let bytes = 0; bytes < 3; bytes += 1) {
      await wrapper.setProps({ game: { ...baseGame, isDownloading: true, downloadedBytes: bytes, totalSizeBytes: 10 } })
      await flushPromises()
    }
    expect(counts()).toEqual(before)
    await wrapper.setProps({ game: { ...baseGame, currentVersion: version('sternenfall-1-3', '1.3.0') } })
    await flushPromises()
    expect(counts()).toEqual([before[0], before[1], before[2] + 1, before[3] + 1])
  })
})

describe('reloads on focus', () => {
  it('reloads polls and public content only once they are 60 s old, never under an open news tab', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(5_000_000)
    const wrapper = await mountPage()
    expect(commands('api_get_polls')).toHaveLength(1)
    expect(commands('api_get_game_news')).toHaveLength(1)
    vi.setSystemTime(5_059_000)
    await focus()
    expect(commands('api_get_polls')).toHaveLength(1)
    expect(commands('api_get_game_news')).toHaveLength(1)
    vi.setSystemTime(5_060_000)
    await focus()
    expect(commands('api_get_polls')).toHaveLength(2)
    expect(commands('api_get_game_news')).toHaveLength(2)
    expect(commands('api_get_roadmap')).toHaveLength(2)
    await clickTab(wrapper, 'Neuigkeiten')
    vi.setSystemTime(5_200_000)
    await focus()
    expect(commands('api_get_polls')).toHaveLength(3)
    expect(commands('api_get_game_news')).toHaveLength(2)
  })

  it('a reload with entries without a slug draws each overview card once, in order, with its platforms', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(5_000_000)
    const entry = (slug, title) => ({ type: 'POST', slug, title, summary: null, versionName: null, platforms: [], releaseNotes: null, date: '2025-01-01T00:00:00Z' })
    const pages = []
    const wrapper = await mountPage({}, {}, {
      api_get_game_news: () => new Promise((resolve) => pages.push(resolve)),
    })
    pages[0]({ entries: [entry('', 'A'), entry('', 'B'), entry('x', 'X')], page: 0, size: 10, total: 3 })
    await flushPromises()
    vi.setSystemTime(5_060_000)
    await focus()
    const release = { ...entry('', 'C'), type: 'RELEASE', versionName: '1.0', platforms: ['toString'] }
    pages[1]({ entries: [entry('x', 'X'), release, entry('', 'D')], page: 0, size: 10, total: 3 })
    await flushPromises()
    expect(wrapper.findAll('.news-card .news-title').map((title) => title.text())).toEqual(['X', 'C', 'D'])
    // A platform key named like an object member is shown as it is.
    expect(wrapper.findAll('.news-card .news-meta')[1].text()).toBe('1. Januar 2025Version 1.0für toString')
  })

  it('drops news answers of an older load, and "load more" asks for the next page', async () => {
    const answers = []
    const wrapper = await mountPage({}, {}, {
      api_get_game_news: ({ page }) => new Promise((resolve) => answers.push({ page, resolve })),
    })
    const entry = (n) => ({ type: 'POST', slug: `p${n}`, title: `Beitrag ${n}`, summary: null, versionName: null, platforms: [], releaseNotes: null, date: '2025-01-01T00:00:00Z' })
    answers[0].resolve({ entries: Array.from({ length: 10 }, (_, i) => entry(i)), page: 0, size: 10, total: 25 })
    await flushPromises()
    await clickTab(wrapper, 'Neuigkeiten')
    wrapper.findComponent({ name: 'NewsPanel' }).vm.$emit('load-more')
    await flushPromises()
    expect(answers.map((a) => a.page)).toEqual([0, 1])
    answers[1].resolve({ entries: [entry(10)], page: 1, size: 10, total: 25 })
    await flushPromises()
    expect(wrapper.findComponent({ name: 'NewsPanel' }).props('entries')).toHaveLength(11)
    // A page for another game: the answer under way is dropped.
    wrapper.findComponent({ name: 'NewsPanel' }).vm.$emit('load-more')
    await flushPromises()
    await wrapper.setProps({ game: { ...baseGame, id: 9, slug: 'anders' } })
    await flushPromises()
    answers[2].resolve({ entries: [entry(99)], page: 1, size: 10, total: 25 })
    await flushPromises()
    expect(wrapper.findComponent({ name: 'NewsPanel' }).props('entries')).toHaveLength(0)
  })
})

describe('polls while the player moves on', () => {
  const asked = 'Was wünschst du dir für Version 1.3?'
  const card = (wrapper) => wrapper.findAll('.poll-card').find((c) => c.find('.poll-question').text() === asked)
  const toggle = (wrapper) => wrapper.find('.polls-head .btn-link')
  const answerWunsch = async (wrapper) => {
    await card(wrapper).findAll('input[type="checkbox"]')[1].setValue(true)
    await card(wrapper).find('textarea').setValue('Mehr Schlachten')
    await card(wrapper).find('form').trigger('submit')
    await flushPromises()
  }
  const dismissWunsch = async (wrapper) => {
    await card(wrapper).find('.poll-actions .btn-link').trigger('click')
    await flushPromises()
  }
  const answeredWunsch = (args) => ({
    ...sampleLauncher().api_get_polls({ gameId: 1 })[0],
    answered: true,
    results: { participants: 9, options: args.options.map((key) => ({ key, label: key, votes: 9 })) },
  })

  it('an answer that arrives while the overview is left counts there on return', async () => {
    const answer = held()
    const wrapper = await mountPage({}, {}, { api_answer_poll: answer.handler })
    await answerWunsch(wrapper)
    await clickTab(wrapper, 'Neuigkeiten')
    answer.calls[0].resolve(answeredWunsch(answer.calls[0].args))
    await flushPromises()
    await clickTab(wrapper, 'Übersicht')
    // Answered elsewhere as far as this new block knows: its results, and no form to answer again.
    expect(card(wrapper).find('form').exists()).toBe(false)
    expect(card(wrapper).find('.poll-footer').text()).toContain('Du hast teilgenommen')
    expect(answer.calls.map((call) => call.args.options)).toEqual([['kampf']])
  })

  it('a dismissal that arrives while the overview is left puts the poll aside', async () => {
    const dismissal = held()
    const wrapper = await mountPage({}, {}, { api_dismiss_poll: dismissal.handler })
    await dismissWunsch(wrapper)
    await clickTab(wrapper, 'Roadmap')
    dismissal.calls[0].resolve(null)
    await flushPromises()
    await clickTab(wrapper, 'Übersicht')
    expect(card(wrapper)).toBeUndefined()
    expect(toggle(wrapper).text()).toBe('2 ausgeblendete Umfragen')
  })

  it('back before the answer arrives: the new card shows it being sent, then the thanks', async () => {
    const answer = held()
    const wrapper = await mountPage({}, {}, { api_answer_poll: answer.handler })
    await answerWunsch(wrapper)
    await clickTab(wrapper, 'Neuigkeiten')
    await clickTab(wrapper, 'Übersicht')
    const submit = card(wrapper).find('button[type="submit"]')
    expect(submit.text()).toBe('Wird gesendet …')
    expect(submit.attributes('disabled')).toBeDefined()
    expect(card(wrapper).findAll('input[type="checkbox"]').map((box) => box.element.checked)).toEqual([false, true, false])
    answer.calls[0].resolve(answeredWunsch(answer.calls[0].args))
    await flushPromises()
    expect(card(wrapper).find('.poll-thanks').text()).toBe('Danke, deine Antwort ist gezählt.')
    expect(answer.calls).toHaveLength(1)
  })

  it('an answer that fails while the overview is left keeps the choice, the comment and the error', async () => {
    const answer = held()
    const wrapper = await mountPage({}, {}, { api_answer_poll: answer.handler })
    await answerWunsch(wrapper)
    await clickTab(wrapper, 'Forum')
    answer.calls[0].reject('Die Umfrage ist beendet')
    await flushPromises()
    await clickTab(wrapper, 'Übersicht')
    expect(card(wrapper).find('.poll-error').text()).toBe('Die Umfrage ist beendet')
    expect(card(wrapper).findAll('input[type="checkbox"]').map((box) => box.element.checked)).toEqual([false, true, false])
    expect(card(wrapper).find('textarea').element.value).toBe('Mehr Schlachten')
    // The failure reloaded the list once.
    expect(commands('api_get_polls')).toHaveLength(2)
  })

  it.each([
    ['an answer', answerWunsch, (wrapper) => expect(card(wrapper).find('.poll-thanks').exists()).toBe(true)],
    ['a dismissal', dismissWunsch, (wrapper) => expect(toggle(wrapper).text()).toBe('2 ausgeblendete Umfragen')],
  ])('%s wins over a list load that started before it arrived', async (_, act, check) => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(5_000_000)
    const sample = sampleLauncher()
    const loads = held()
    let first = true
    const wrapper = await mountPage({}, {}, {
      api_get_polls: (args) => {
        if (!first) return loads.handler(args)
        first = false
        return sample.api_get_polls(args)
      },
    })
    // A focus a minute later starts a load that is still on its way when the outcome comes.
    vi.setSystemTime(5_060_000)
    await focus()
    expect(loads.calls).toHaveLength(1)
    await act(wrapper)
    check(wrapper)
    loads.calls[0].resolve(sample.api_get_polls({ gameId: 1 }))
    await flushPromises()
    check(wrapper)
    expect(card(wrapper)?.find('form').exists() ?? false).toBe(false)
  })

  it('a list load started after an answer was sent counts when that answer arrives', async () => {
    const sample = sampleLauncher()
    const answers = held()
    const loads = held()
    const wrapper = await mountPage({}, {}, {
      api_answer_poll: answers.handler,
      api_get_polls: (args) => (commands('api_get_polls').length === 1 ? sample.api_get_polls(args) : loads.handler(args)),
    })
    await answerWunsch(wrapper)
    // Another poll's answer fails meanwhile, and the list is loaded again.
    await toggle(wrapper).trigger('click')
    const tempo = () => wrapper.findAll('.poll-card').find((c) => c.find('.poll-question').text() === 'Wie gefällt dir das Tempo der Kämpfe?')
    await tempo().findAll('input[type="radio"]')[0].setValue(true)
    await tempo().find('form').trigger('submit')
    await flushPromises()
    answers.calls[1].reject('Die Umfrage ist beendet')
    await flushPromises()
    expect(loads.calls).toHaveLength(1)
    answers.calls[0].resolve(answeredWunsch(answers.calls[0].args))
    await flushPromises()
    // The reload knows the poll has closed; it started after the first answer was sent.
    const [, tempoPoll, ...rest] = sample.api_get_polls({ gameId: 1 })
    const closed = { ...tempoPoll, open: false, results: { participants: 3, options: [] } }
    loads.calls[0].resolve([answeredWunsch(answers.calls[0].args), closed, ...rest])
    await flushPromises()
    expect(card(wrapper).find('.poll-thanks').exists()).toBe(true)
    expect(tempo().find('form').exists()).toBe(false)
    expect(tempo().find('.poll-meta').text()).toBe('UmfrageBeendet')
  })
})

describe('feedback while the player moves on', () => {
  it('an answer that fails on another tab waits on the feedback tab with its text and the failure', async () => {
    const sample = sampleLauncher()
    const answers = []
    const wrapper = await mountPage({}, { feedback: sample.api_list_my_feedback().filter((f) => f.gameId === 1) }, {
      api_answer_feedback: () => new Promise((resolve, reject) => answers.push(reject)),
    })
    const composer = () => wrapper.find('.composer textarea')
    await clickTab(wrapper, 'Feedback')
    await wrapper.findAll('.entry')[1].trigger('click')
    await flushPromises()
    await composer().setValue('Passiert nur im Vollbild.')
    await wrapper.find('.composer .btn-primary').trigger('click')
    await clickTab(wrapper, 'Roadmap')
    answers[0]('Du hast heute schon zu viel geschrieben.')
    await flushPromises()
    await clickTab(wrapper, 'Feedback')
    expect(wrapper.find('.answer-notice').text()).toBe('Du hast heute schon zu viel geschrieben.')
    await wrapper.findAll('.entry')[1].trigger('click')
    await flushPromises()
    expect(composer().element.value).toBe('Passiert nur im Vollbild.')
    expect(composer().element.disabled).toBe(false)
    expect(wrapper.find('.composer .text-error').text()).toBe('Du hast heute schon zu viel geschrieben.')
  })
})

describe('the forum panel while its tab is hidden', () => {
  it('a thread created while another tab is shown does not scroll that tab', async () => {
    const created = []
    const sample = sampleLauncher()
    const wrapper = await mountPage({}, {}, {
      api_create_forum_thread: () => new Promise((resolve) => created.push(resolve)),
      api_get_forum_thread: () => sample.api_get_forum_thread(),
    })
    await clickTab(wrapper, 'Forum')
    await wrapper.findAll('.forum-panel button').find((b) => b.text() === 'Neues Thema').trigger('click')
    await wrapper.find('.new-thread input').setValue('Mehr Musik')
    await wrapper.find('.new-thread textarea').setValue('Ein zweiter Soundtrack.')
    await wrapper.findAll('.new-thread button').find((b) => b.text() === 'Thema veröffentlichen').trigger('click')
    await flushPromises()
    await clickTab(wrapper, 'Übersicht')
    // The page's box starts below the title bar; the hidden panel's box is empty.
    wrapper.element.getBoundingClientRect = () => ({ top: 32 })
    wrapper.find('.forum-panel').element.getBoundingClientRect = () => ({ top: 0 })
    wrapper.element.scrollTop = 400
    created[0](sample.api_get_forum_thread().thread)
    await flushPromises()
    expect(wrapper.element.scrollTop).toBe(400)
    expect(activeTab(wrapper)).toBe('Übersicht')
    // The thread waits in the panel for the player's return.
    await clickTab(wrapper, 'Forum')
    expect(wrapper.findComponent({ name: 'ForumThreadView' }).props('threadId')).toBe(41)
  })
})
