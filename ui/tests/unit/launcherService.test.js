import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeNative, removeFakeNative } from '../support/fakeNative.js'

const EXPIRED = 'Sitzung abgelaufen. Bitte melde dich erneut an.'

let calls
// A fresh module per test: the cached user, the callback slot and the address cache are module state.
async function load(handlers = {}) {
  calls = installFakeNative(window, handlers)
  vi.resetModules()
  return import('../../src/launcherService.js')
}

beforeEach(() => {
  localStorage.clear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  removeFakeNative(window)
  vi.restoreAllMocks()
})

describe('invokeChecked', () => {
  it.each([
    ['the exact text', EXPIRED, 1],
    ['a prefixed text', `Fehler: ${EXPIRED}`, 0],
    ['a text with something after it', `${EXPIRED} `, 0],
  ])('with %s calls the expiry callback %i time(s) and rejects unchanged', async (_, text, times) => {
    const { invokeChecked, launcherService } = await load({ api_get_games: () => Promise.reject(text) })
    const callback = vi.fn()
    launcherService.onSessionExpired(callback)
    await expect(invokeChecked('api_get_games')).rejects.toBe(text)
    expect(callback).toHaveBeenCalledTimes(times)
  })

  it('without a callback only fails', async () => {
    const { invokeChecked } = await load({ api_get_games: () => Promise.reject(EXPIRED) })
    await expect(invokeChecked('api_get_games')).rejects.toBe(EXPIRED)
  })

  it('does not wait for the callback', async () => {
    const { invokeChecked, launcherService } = await load({ api_get_games: () => Promise.reject(EXPIRED) })
    launcherService.onSessionExpired(() => new Promise(() => {}))
    await expect(invokeChecked('api_get_games')).rejects.toBe(EXPIRED)
  })

  it('keeps the callback away from public commands and the session check', async () => {
    const reject = () => Promise.reject(EXPIRED)
    const { launcherService } = await load({
      api_get_game_news: reject,
      api_get_news_post: reject,
      api_get_roadmap: reject,
      api_get_forum: reject,
      api_get_forum_category: reject,
      api_check_session: reject,
      api_get_installed_versions: reject,
      api_get_games: () => [],
    })
    const callback = vi.fn()
    launcherService.onSessionExpired(callback)
    await expect(launcherService.getGameNews('space', 0, 10)).rejects.toThrow(EXPIRED)
    await expect(launcherService.getNewsPost('space', 'p')).rejects.toThrow(EXPIRED)
    await expect(launcherService.getRoadmap('space')).rejects.toThrow(EXPIRED)
    await expect(launcherService.getForum('space')).rejects.toThrow(EXPIRED)
    await expect(launcherService.getForumCategory('space', 'ideen', 'new', 0, 20)).rejects.toThrow(EXPIRED)
    await expect(launcherService.getGames()).rejects.toThrow(EXPIRED)
    expect(await launcherService.checkSession()).toBe(false)
    expect(callback).not.toHaveBeenCalled()
  })
})

describe('method table', () => {
  // [method, parameters, command, arguments sent, answer, result, fallback]
  const rows = [
    ['getGameVersions', [null], 'api_get_game_versions', { channel: null }, [], [], 'Fehler beim Laden der Spielversionen'],
    ['getGameVersions', ['beta'], 'api_get_game_versions', { channel: 'beta' }, [], [], null],
    ['getVersionHistory', [7, undefined], 'api_get_version_history', { gameId: 7, channel: null }, [], [], 'Fehler beim Laden des Update-Verlaufs'],
    ['getAvailableChannels', [], 'api_get_available_channels', {}, ['live'], ['live'], 'Fehler beim Laden der Channels'],
    ['setDownloadDirectory', ['/games'], 'api_set_download_dir', { path: '/games' }, null, undefined, 'Download-Verzeichnis konnte nicht gespeichert werden'],
    ['getDownloadDirectory', [], 'api_get_download_dir', {}, '/games', '/games', 'Download-Verzeichnis konnte nicht geladen werden'],
    ['launchGame', [7], 'api_launch_game', { gameId: 7 }, null, undefined, 'Fehler beim Starten des Spiels'],
    ['listMyFeedback', [], 'api_list_my_feedback', {}, [], [], 'Feedback konnte nicht geladen werden'],
    ['getMyFeedback', [3], 'api_get_my_feedback', { feedbackId: 3 }, { messages: [] }, { messages: [] }, 'Feedback konnte nicht geladen werden'],
    ['sendFeedback', [7, 'Text'], 'api_send_feedback', { gameId: 7, text: 'Text' }, 12, 12, 'Feedback konnte nicht gesendet werden'],
    ['answerFeedback', [3, 'Hi'], 'api_answer_feedback', { feedbackId: 3, body: 'Hi' }, { id: 1 }, { id: 1 }, 'Antwort konnte nicht gesendet werden'],
    ['markFeedbackRead', [3], 'api_mark_feedback_read', { feedbackId: 3 }, null, undefined, 'Feedback konnte nicht als gelesen markiert werden'],
    ['getNotifications', [0, 20], 'api_get_notifications', { page: 0, size: 20 }, { entries: [] }, { entries: [] }, 'Benachrichtigungen konnten nicht geladen werden'],
    ['countUnreadNotifications', [], 'api_count_unread_notifications', {}, 4, 4, 'Benachrichtigungen konnten nicht geladen werden'],
    ['markNotificationRead', [9], 'api_mark_notification_read', { notificationId: 9 }, null, undefined, 'Benachrichtigung konnte nicht als gelesen markiert werden'],
    ['markNotificationsRead', [], 'api_mark_notifications_read', { gameId: null, kinds: [] }, null, undefined, 'Benachrichtigungen konnten nicht als gelesen markiert werden'],
    ['markNotificationsRead', [7, ['NEWS_POST', 'RELEASE']], 'api_mark_notifications_read', { gameId: 7, kinds: ['NEWS_POST', 'RELEASE'] }, null, undefined, null],
    ['getPolls', [7], 'api_get_polls', { gameId: 7 }, [], [], 'Umfragen konnten nicht geladen werden'],
    ['answerPoll', [7, 'k', ['a'], '   '], 'api_answer_poll', { gameId: 7, pollKey: 'k', options: ['a'], comment: null }, { key: 'k' }, { key: 'k' }, 'Antwort konnte nicht gesendet werden'],
    ['answerPoll', [7, 'k', ['a'], '  gut  '], 'api_answer_poll', { gameId: 7, pollKey: 'k', options: ['a'], comment: 'gut' }, { key: 'k' }, { key: 'k' }, null],
    ['dismissPoll', [7, 'k'], 'api_dismiss_poll', { gameId: 7, pollKey: 'k' }, null, undefined, 'Umfrage konnte nicht ausgeblendet werden'],
    ['getGameNews', ['space', 0, 10], 'api_get_game_news', { gameSlug: 'space', page: 0, size: 10 }, { entries: [] }, { entries: [] }, 'Neuigkeiten konnten nicht geladen werden'],
    ['getNewsPost', ['space', 'p'], 'api_get_news_post', { gameSlug: 'space', postSlug: 'p' }, { slug: 'p' }, { slug: 'p' }, 'Beitrag konnte nicht geladen werden'],
    ['getRoadmap', ['space'], 'api_get_roadmap', { gameSlug: 'space' }, { milestones: [] }, { milestones: [] }, 'Roadmap konnte nicht geladen werden'],
    ['getForum', ['space'], 'api_get_forum', { gameSlug: 'space' }, { categories: [] }, { categories: [] }, 'Forum konnte nicht geladen werden'],
    ['getForumCategory', ['space', 'ideen', 'votes', 1, 20], 'api_get_forum_category', { gameSlug: 'space', category: 'ideen', sort: 'votes', page: 1, size: 20 }, { threads: [] }, { threads: [] }, 'Themen konnten nicht geladen werden'],
    ['getForumThread', ['space', 42, 0], 'api_get_forum_thread', { gameSlug: 'space', threadId: 42, page: 0 }, { replies: [] }, { replies: [] }, 'Thema konnte nicht geladen werden'],
    ['getForumMe', ['space'], 'api_get_forum_me', { gameSlug: 'space' }, { username: 'u' }, { username: 'u' }, 'Forum konnte nicht geladen werden'],
    ['createForumThread', ['space', 'ideen', 'T', 'B'], 'api_create_forum_thread', { gameSlug: 'space', category: 'ideen', title: 'T', body: 'B' }, { id: 1 }, { id: 1 }, 'Thema konnte nicht veröffentlicht werden'],
    ['updateForumThread', ['space', 42, 'T', 'B'], 'api_update_forum_thread', { gameSlug: 'space', threadId: 42, title: 'T', body: 'B' }, { id: 42 }, { id: 42 }, 'Thema konnte nicht gespeichert werden'],
    ['deleteForumThread', ['space', 42], 'api_delete_forum_thread', { gameSlug: 'space', threadId: 42 }, null, undefined, 'Thema konnte nicht gelöscht werden'],
    ['replyToForumThread', ['space', 42, 'B'], 'api_reply_to_forum_thread', { gameSlug: 'space', threadId: 42, body: 'B' }, { id: 5 }, { id: 5 }, 'Antwort konnte nicht gesendet werden'],
    ['updateForumReply', ['space', 42, 5, 'B'], 'api_update_forum_reply', { gameSlug: 'space', threadId: 42, replyId: 5, body: 'B' }, { id: 5 }, { id: 5 }, 'Antwort konnte nicht gespeichert werden'],
    ['deleteForumReply', ['space', 42, 5], 'api_delete_forum_reply', { gameSlug: 'space', threadId: 42, replyId: 5 }, null, undefined, 'Antwort konnte nicht gelöscht werden'],
    ['voteOnIdea', ['space', 42, true], 'api_vote_on_idea', { gameSlug: 'space', threadId: 42, voted: true }, { voteCount: 3, voted: true }, { voteCount: 3, voted: true }, 'Stimme konnte nicht gezählt werden'],
    ['reportForumPost', ['space', { replyId: 5 }, 'SPAM', ' '], 'api_report_forum_post', { gameSlug: 'space', threadId: null, replyId: 5, reason: 'SPAM', comment: null }, null, undefined, 'Meldung konnte nicht gesendet werden'],
    ['reportForumPost', ['space', { threadId: 42 }, 'OTHER', ' laut '], 'api_report_forum_post', { gameSlug: 'space', threadId: 42, replyId: null, reason: 'OTHER', comment: 'laut' }, null, undefined, null],
  ]

  it.each(rows)('%s sends the exact arguments and passes the result on', async (method, params, command, sent, answer, result) => {
    const { launcherService } = await load({ [command]: () => answer })
    await expect(launcherService[method](...params)).resolves.toEqual(result)
    expect(calls).toEqual([{ cmd: command, args: sent }])
  })

  it.each(rows.filter((row) => row[6] !== null))(
    '%s fails with the native text, or its fallback when the text is empty',
    async (method, params, command, _sent, _answer, _result, fallback) => {
      const { launcherService } = await load({ [command]: () => Promise.reject('Diesen Beitrag gibt es nicht mehr.') })
      await expect(launcherService[method](...params)).rejects.toThrow('Diesen Beitrag gibt es nicht mehr.')
      const empty = await load({ [command]: () => Promise.reject('') })
      const failure = await empty.launcherService[method](...params).catch((error) => error)
      expect(failure).toBeInstanceOf(Error)
      expect(failure.message).toBe(fallback)
    },
  )
})

describe('getGames', () => {
  const installed7 = { server: 'https://s', gameId: 7, platform: 'linux-x86_64', versionSlug: 'v2', versionName: '2.0', path: '/g/2.0' }

  it('joins the installed records to the games by id', async () => {
    const { launcherService } = await load({
      api_get_games: () => [
        { id: 7, name: 'Space', slug: 'space', cover: 'https://s/c.png', tagline: null, description: null, publicPage: true },
        { id: 8, name: 'Moon', slug: 'moon', tagline: null, description: null, publicPage: false },
      ],
      api_get_installed_versions: () => [{ ...installed7, gameId: 99 }, installed7],
    })
    const [space, moon] = await launcherService.getGames()
    expect(space).toMatchObject({
      id: 7,
      title: 'Space',
      coverImage: 'https://s/c.png',
      backgroundImage: 'https://s/c.png',
      isInstalled: true,
      version: '2.0',
      installedVersion: installed7,
      size: 'Unbekannt',
      isDownloading: false,
      hasUpdate: false,
    })
    expect(moon).toMatchObject({ id: 8, isInstalled: false, size: 'Unbekannt' })
    expect(moon.version).toBeUndefined()
    expect(moon.installedVersion).toBeUndefined()
    expect(moon.coverImage).toBeUndefined()
    expect(moon.backgroundImage).toBeUndefined()
    expect(calls.map((c) => c.cmd).sort()).toEqual(['api_get_games', 'api_get_installed_versions'])
  })

  it('treats a null cover like a missing one', async () => {
    const { toLibraryGame } = await load()
    const game = toLibraryGame({ id: 1, name: 'A', slug: 'a', cover: null }, undefined)
    expect(game.coverImage).toBeUndefined()
    expect(game.backgroundImage).toBeUndefined()
  })

  it('fails with the fallback when the installed versions fail without a text', async () => {
    const { launcherService } = await load({ api_get_games: () => [], api_get_installed_versions: () => Promise.reject('') })
    await expect(launcherService.getGames()).rejects.toThrow('Fehler beim Laden der Spiele')
  })
})

describe('installGame', () => {
  it.each([
    [0, 0, 100],
    [1048576, 209715200, 1],
    [104857600, 209715200, 50],
    [1, 200, 1],
    // More bytes than announced: passed on unclamped.
    [300, 200, 150],
  ])('%i of %i bytes report %i percent', async (downloadedBytes, totalBytes, percentage) => {
    const { downloadProgress } = await load()
    expect(downloadProgress({ downloadedBytes, totalBytes })).toEqual({ percentage, downloadedBytes, totalBytes })
  })

  it('streams progress from its own channel and stops listening when done', async () => {
    const { launcherService } = await load({
      api_install_version: (args, win) => {
        const id = Number(args.onProgress.split(':')[1])
        win.__QUORVEL_BRIDGE__.deliver(id, { downloadedBytes: 1048576, totalBytes: 209715200 })
        win.__QUORVEL_BRIDGE__.deliver(id, { downloadedBytes: 104857600, totalBytes: 209715200 })
        window.lastChannel = id
        return null
      },
    })
    const progress = vi.fn()
    await expect(launcherService.installGame(7, { slug: 'v2', name: '2.0' }, progress)).resolves.toBeUndefined()
    expect(calls[0].args).toEqual({ gameId: 7, versionSlug: 'v2', versionName: '2.0', onProgress: `__CHANNEL__:${window.lastChannel}` })
    expect(progress.mock.calls.map(([p]) => p.percentage)).toEqual([1, 50])
    window.__QUORVEL_BRIDGE__.deliver(window.lastChannel, { downloadedBytes: 1, totalBytes: 1 })
    expect(progress).toHaveBeenCalledTimes(2)
  })

  it('fails with the install text and calls the expiry callback on the session text', async () => {
    const { launcherService } = await load({ api_install_version: () => Promise.reject(EXPIRED) })
    const callback = vi.fn()
    launcherService.onSessionExpired(callback)
    await expect(launcherService.installGame(7, { slug: 'v2', name: '2.0' })).rejects.toThrow(EXPIRED)
    expect(callback).toHaveBeenCalledOnce()
  })
})

it('getManifest sums the entry sizes', async () => {
  const entries = [
    { fileName: 'a', hash: 'h', size: 10 },
    { fileName: 'b', hash: 'h', size: 32 },
  ]
  const { launcherService } = await load({ api_get_manifest: ({ versionSlug }) => (versionSlug === 'v2' ? entries : []) })
  await expect(launcherService.getManifest('v2')).resolves.toEqual({ entries, totalSize: 42 })
  await expect(launcherService.getManifest('none')).resolves.toEqual({ entries: [], totalSize: 0 })
})

describe('the signed-in user', () => {
  it('login stores e-mail first and user name second', async () => {
    const { launcherService } = await load({
      api_login_browser: () => null,
      api_get_current_user: () => ['ada@example.org', 'ada'],
    })
    const user = await launcherService.login()
    expect(user).toEqual({ id: '1', username: 'ada', email: 'ada@example.org' })
    expect(JSON.parse(localStorage.getItem('quorvel_user'))).toEqual(user)
    expect(launcherService.getCurrentUser()).toEqual(user)
  })

  it.each([
    ['the browser sign-in text', { api_login_browser: () => Promise.reject('Anmeldung abgebrochen.') }, 'Anmeldung abgebrochen.'],
    ['an empty text', { api_login_browser: () => Promise.reject('') }, 'Anmeldung fehlgeschlagen'],
    ['a malformed user', { api_login_browser: () => null, api_get_current_user: () => ['only-one'] }, 'Anmeldung fehlgeschlagen'],
  ])('login failing with %s keeps the stored user', async (_, handlers, message) => {
    localStorage.setItem('quorvel_user', JSON.stringify({ id: '1', username: 'old', email: 'o@x' }))
    const { launcherService } = await load(handlers)
    await expect(launcherService.login()).rejects.toThrow(message)
    expect(JSON.parse(localStorage.getItem('quorvel_user')).username).toBe('old')
    expect(launcherService.getCurrentUser().username).toBe('old')
  })

  it.each([
    ['a valid user', JSON.stringify({ id: '1', username: 'ada', email: 'a@x' }), 'ada'],
    ['no value', null, null],
    ['an empty value', '', null],
    ['broken JSON', '{"id":', null],
    ['a bare text', '"x"', null],
    ['a number', '5', null],
    ['a list', '["ada","a@x"]', null],
    ['a user without e-mail', JSON.stringify({ id: '1', username: 'ada' }), null],
    ['a user whose name is a number', JSON.stringify({ id: '1', username: 5, email: 'a@x' }), null],
  ])('the stored value %s restores %s and stays in storage', async (_, value, username) => {
    if (value !== null) localStorage.setItem('quorvel_user', value)
    const { launcherService } = await load()
    expect(launcherService.getCurrentUser()?.username ?? null).toBe(username)
    expect(launcherService.restoreStoredUser()?.username ?? null).toBe(username)
    expect(localStorage.getItem('quorvel_user')).toBe(value)
  })

  it('a storage that refuses access fails nothing', async () => {
    const denied = () => {
      throw new Error('denied')
    }
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(denied)
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(denied)
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(denied)
    const { launcherService } = await load({
      api_login_browser: () => null,
      api_get_current_user: () => ['ada@example.org', 'ada'],
      api_logout: () => null,
    })
    expect(launcherService.restoreStoredUser()).toBeNull()
    await expect(launcherService.login()).resolves.toEqual({ id: '1', username: 'ada', email: 'ada@example.org' })
    expect(console.error).toHaveBeenCalledWith('Failed to persist user data:', expect.any(Error))
    await expect(launcherService.logout()).resolves.toBeUndefined()
    expect(launcherService.getCurrentUser()).toBeNull()
  })

  it('restoreStoredUser reads storage again when nothing is cached', async () => {
    const { launcherService } = await load()
    expect(launcherService.getCurrentUser()).toBeNull()
    localStorage.setItem('quorvel_user', JSON.stringify({ id: '1', username: 'ada', email: 'a@x' }))
    expect(launcherService.getCurrentUser()).toBeNull()
    expect(launcherService.restoreStoredUser().username).toBe('ada')
  })

  it.each([
    ['the exact session text', EXPIRED, false, null],
    ['a connection failure', 'Konnte nicht geladen werden', true, 'ada'],
    ['a text that only contains the session text', `x${EXPIRED}`, true, 'ada'],
  ])('checkSession on %s', async (_, text, result, username) => {
    localStorage.setItem('quorvel_user', JSON.stringify({ id: '1', username: 'ada', email: 'a@x' }))
    const { launcherService } = await load({ api_check_session: () => Promise.reject(text) })
    expect(await launcherService.checkSession()).toBe(result)
    expect(launcherService.getCurrentUser()?.username ?? null).toBe(username)
    expect(localStorage.getItem('quorvel_user') === null).toBe(username === null)
  })

  it('checkSession is true for a valid session', async () => {
    const { launcherService } = await load({ api_check_session: () => null })
    expect(await launcherService.checkSession()).toBe(true)
  })

  it('logout forgets the user only when the launcher signed out', async () => {
    localStorage.setItem('quorvel_user', JSON.stringify({ id: '1', username: 'ada', email: 'a@x' }))
    const failing = await load({ api_logout: () => Promise.reject('kaputt') })
    await expect(failing.launcherService.logout()).resolves.toBeUndefined()
    expect(failing.launcherService.getCurrentUser().username).toBe('ada')
    expect(console.error).toHaveBeenCalledWith('Logout failed:', 'kaputt')
    const working = await load({ api_logout: () => null })
    await working.launcherService.logout()
    expect(working.launcherService.getCurrentUser()).toBeNull()
    expect(localStorage.getItem('quorvel_user')).toBeNull()
  })
})

describe('server address', () => {
  it('serverUrl shares one pending call and asks again after a failure', async () => {
    let answers = 0
    let release
    const { launcherService } = await load({
      app_website_url: () => {
        answers += 1
        if (answers === 1) return new Promise((_, reject) => (release = reject))
        return 'https://quorvel.example'
      },
    })
    const first = launcherService.serverUrl()
    const second = launcherService.serverUrl()
    await vi.waitFor(() => expect(release).toBeTypeOf('function'))
    release('offline')
    await expect(first).rejects.toBe('offline')
    await expect(second).rejects.toBe('offline')
    await expect(launcherService.serverUrl()).resolves.toBe('https://quorvel.example')
    await expect(launcherService.serverUrl()).resolves.toBe('https://quorvel.example')
    expect(calls.filter((c) => c.cmd === 'app_website_url')).toHaveLength(2)
  })

  it('websiteUrl asks every time and appends the path', async () => {
    const { launcherService } = await load({ app_website_url: () => 'https://quorvel.example' })
    await expect(launcherService.websiteUrl('/konto/benachrichtigungen')).resolves.toBe(
      'https://quorvel.example/konto/benachrichtigungen',
    )
    await launcherService.websiteUrl('/x')
    expect(calls).toHaveLength(2)
  })

  it('getAppVersion and getUpdateContext pass failures through unchanged', async () => {
    const { getAppVersion, launcherService } = await load({
      'plugin:app|version': () => '0.12.0',
      app_update_context: () => Promise.reject(''),
    })
    await expect(getAppVersion()).resolves.toBe('0.12.0')
    await expect(launcherService.getUpdateContext()).rejects.toBe('')
  })
})
