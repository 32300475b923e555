// Sample launcher data for the library screens: games, channels, versions, manifests,
// community content, notifications, and an installation the test drives step by step.
// Self-contained (no imports, no outer names), so the browser tests can inject it too.

/**
 * Returns command handlers for installFakeNative. `options`:
 *   installed: list of InstalledVersion records (default: game 2 on its old version, game 3)
 *   lastGame: nothing; the tests set local storage themselves
 *   channels: the channel answer (default ["beta", "live"])
 * The running installation is reachable as win.__sampleInstall:
 *   { gameId, versionSlug, progress(downloaded, total), finish(), fail(text) }
 */
export function sampleLauncher(options = {}) {
  const GB = 1024 * 1024 * 1024
  const MB = 1024 * 1024
  const cover = (title, from, to) =>
    'data:image/svg+xml,' +
    encodeURIComponent(
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 600">` +
        `<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">` +
        `<stop offset="0" stop-color="${from}"/><stop offset="1" stop-color="${to}"/></linearGradient></defs>` +
        `<rect width="400" height="600" fill="url(#g)"/>` +
        `<circle cx="300" cy="140" r="70" fill="#ffffff22"/>` +
        `<text x="200" y="470" font-family="sans-serif" font-size="48" font-weight="700" fill="#fff" text-anchor="middle">${title}</text>` +
        `</svg>`,
    )
  const server = 'http://127.0.0.1:9'
  const games = [
    {
      id: 1,
      name: 'Sternenfall',
      slug: 'sternenfall',
      cover: cover('Sternenfall', '#3b2a8f', '#0b1530'),
      tagline: 'Baue deine Flotte zwischen sterbenden Sonnen.',
      description:
        'Sternenfall ist ein **Weltraum-Aufbauspiel** für eine Person.\n\n- Handel zwischen Stationen\n- Flotten im Echtzeitkampf',
      publicPage: true,
    },
    {
      id: 2,
      name: 'Nebelwerk',
      slug: 'nebelwerk',
      tagline: 'Eine Fabrik im Nebel.',
      description: null,
      publicPage: false,
    },
    {
      id: 3,
      name: 'Kartograph',
      slug: 'kartograph',
      cover: cover('Kartograph', '#0f766e', '#082f2c'),
      tagline: null,
      description: 'Vermesse eine Welt, die sich jede Nacht verändert.',
      publicPage: true,
    },
  ]
  const installed = options.installed ?? [
    { server, gameId: 2, platform: 'windows-x86_64', versionSlug: 'nebelwerk-0-8', versionName: '0.8.0', path: '/games/0.8.0' },
    { server, gameId: 3, platform: 'windows-x86_64', versionSlug: 'kartograph-2-0', versionName: '2.0.0', path: '/games/2.0.0' },
  ]
  const version = (id, gameId, gameSlug, name, slug, channel, createdAt, releaseNotes) => ({
    id,
    gameId,
    gameSlug,
    name,
    slug,
    launchExecutable: 'game.sh',
    channel,
    operatingSystem: 'windows',
    architecture: 'x86_64',
    ...(releaseNotes ? { releaseNotes } : {}),
    createdAt,
  })
  // Newest first, as the server lists the history.
  const versions = {
    live: [
      version(13, 1, 'sternenfall', '1.2.0', 'sternenfall-1-2', 'live', '2025-03-02T10:00:00Z', '- Neue Handelsrouten\n- Schnellere Ladezeiten'),
      version(12, 1, 'sternenfall', '1.1.0', 'sternenfall-1-1', 'live', '2025-02-01T10:00:00Z', 'Kampfbalance überarbeitet.'),
      version(11, 1, 'sternenfall', '1.0.0', 'sternenfall-1-0', 'live', '2025-01-07T10:00:00Z', null),
      version(22, 2, 'nebelwerk', '0.9.0', 'nebelwerk-0-9', 'live', '2025-02-20T09:00:00Z', 'Förderbänder können jetzt **sortieren**.'),
      version(21, 2, 'nebelwerk', '0.8.0', 'nebelwerk-0-8', 'live', '2025-01-10T09:00:00Z', 'Erste spielbare Fassung.'),
      version(31, 3, 'kartograph', '2.0.0', 'kartograph-2-0', 'live', '2024-12-01T09:00:00Z', 'Die große Vermessung.'),
    ],
    beta: [
      version(14, 1, 'sternenfall', '1.3.0-beta', 'sternenfall-1-3-beta', 'beta', '2025-03-10T10:00:00Z', 'Erste Schritte in den Nebel.'),
      version(23, 2, 'nebelwerk', '1.0.0-beta', 'nebelwerk-1-0-beta', 'beta', '2025-03-01T09:00:00Z', null),
    ],
  }
  const manifestSizes = {
    'sternenfall-1-2': [GB, GB / 2],
    'sternenfall-1-3-beta': [GB, 700 * MB],
    'nebelwerk-0-9': [400 * MB, 112 * MB],
    'nebelwerk-1-0-beta': [600 * MB],
    'kartograph-2-0': [2 * GB],
  }
  const hash = 'ab'.repeat(32)
  const news = [
    {
      type: 'RELEASE', slug: 'version-1-2', title: null, summary: 'Neue Handelsrouten und kürzere Ladezeiten.',
      versionName: '1.2.0', platforms: ['windows', 'linux'], releaseNotes: null, date: '2025-03-02T10:00:00Z',
    },
    {
      type: 'POST', slug: 'fahrplan-fruehling', title: 'Unser Fahrplan für den Frühling', summary: 'Was wir bis Juni vorhaben.',
      versionName: null, platforms: [], releaseNotes: null, date: '2025-02-20T08:30:00Z',
    },
    {
      type: 'RELEASE', slug: null, title: null, summary: null,
      versionName: '1.1.0', platforms: ['windows'], releaseNotes: '- Kampfbalance überarbeitet\n- [x] Absturz beim Andocken behoben', date: '2025-02-01T10:00:00Z',
    },
    {
      type: 'POST', slug: 'willkommen', title: 'Willkommen an Bord', summary: null,
      versionName: null, platforms: [], releaseNotes: null, date: '2025-01-07T10:00:00Z',
    },
  ]
  const roadmap = {
    milestones: [
      {
        key: 'm1', title: 'Handel 2.0', target: 'Frühjahr 2025', description: null, status: 'IN_PROGRESS', versionName: null,
        items: [
          { key: 'i1', title: 'Frachtverträge', description: null, status: 'DONE', ideas: [] },
          { key: 'i2', title: 'Preise je Station', description: null, status: 'IN_PROGRESS', ideas: [] },
          { key: 'i3', title: 'Schmuggel', description: null, status: 'PLANNED', ideas: [] },
        ],
      },
      { key: 'm2', title: 'Nebelsektoren', target: null, description: null, status: 'PLANNED', versionName: null, items: [] },
      {
        key: 'm0', title: 'Erster Start', target: 'Januar 2025', description: 'Die erste **spielbare** Fassung.', status: 'DONE', versionName: '1.0.0',
        items: [{ key: 'i0', title: 'Tutorial', description: null, status: 'DONE', ideas: [{ threadId: 41, slug: 'frachtdrohnen', title: 'Frachtdrohnen für kurze Strecken', voteCount: 12 }] }],
      },
      { key: 'mx', title: 'Mehrspieler', target: null, description: null, status: 'DROPPED', versionName: null, items: [] },
    ],
    later: [
      { key: 'l1', title: 'Modding', description: 'Eigene Schiffe bauen.', status: 'PLANNED', ideas: [{ threadId: 41, slug: 'frachtdrohnen', title: 'Frachtdrohnen für kurze Strecken', voteCount: 12 }] },
      { key: 'l2', title: 'Fotomodus', description: null, status: 'PLANNED', ideas: [] },
    ],
    updatedAt: '2025-03-01T12:00:00Z',
  }
  const pollOptions = [
    { key: 'handel', label: 'Mehr Handelsrouten' },
    { key: 'kampf', label: 'Größere Raumschlachten' },
    { key: 'story', label: 'Eine längere Kampagne' },
  ]
  const poll = (key, question, extra) => ({
    key, question, description: null, kind: 'SINGLE', allowComment: false, opensAt: null, closesAt: null, open: true,
    trigger: null, answered: false, dismissed: false, options: pollOptions, results: null, resultsVisibility: 'AFTER_ANSWER', ...extra,
  })
  const pollResults = (participants, votes) => ({
    participants, options: pollOptions.map((option, index) => ({ ...option, votes: votes[index] })),
  })
  const polls = [
    poll('wunsch', 'Was wünschst du dir für Version 1.3?', {
      description: 'Wir planen gerade die **nächsten Monate**.', kind: 'MULTIPLE', allowComment: true, closesAt: '2025-07-01T00:00:00+02:00',
    }),
    poll('tempo', 'Wie gefällt dir das Tempo der Kämpfe?', { dismissed: true, resultsVisibility: 'AFTER_CLOSE' }),
    poll('start', 'Wie fandest du den Einstieg?', { answered: true, results: pollResults(48, [30, 12, 6]) }),
    poll('sitzung', 'Wie war deine letzte Sitzung?', { trigger: 'AFTER_SESSION' }),
  ]
  const author = (name, team = false) => ({ name, team })
  const forum = {
    categories: [
      { slug: 'ideen', name: 'Ideen', description: '', kind: 'IDEAS', threadCount: 2, lastActivityAt: null },
      { slug: 'allgemein', name: 'Allgemein', description: '', kind: 'DISCUSSION', threadCount: 1, lastActivityAt: null },
    ],
    latest: [
      {
        id: 41, slug: 'frachtdrohnen', categorySlug: 'ideen', title: 'Frachtdrohnen für kurze Strecken', author: author('mira'),
        state: 'VISIBLE', createdAt: '2025-03-01T09:00:00Z', lastActivityAt: '2025-03-02T09:00:00Z', replyCount: 4, voteCount: 12,
        ideaStatus: 'PLANNED', pinned: false, locked: false,
      },
      {
        id: 42, slug: 'regeln', categorySlug: 'allgemein', title: 'Forenregeln', author: author('Team Sternenfall', true),
        state: 'VISIBLE', createdAt: '2025-01-07T09:00:00Z', lastActivityAt: '2025-01-07T09:00:00Z', replyCount: 0, voteCount: 0,
        ideaStatus: null, pinned: true, locked: true,
      },
    ],
  }
  // One thread with every kind of post the thread view draws, and a category long enough to page.
  const forumRights = { username: 'ada', team: false, canWrite: true, reason: null, blockedUntil: null, hasPosted: false }
  const ideaThreads = Array.from({ length: 30 }, (_, index) => ({
    ...forum.latest[0],
    id: index === 0 ? 41 : 1000 + index,
    title: index === 0 ? forum.latest[0].title : `Idee Nummer ${index + 1}: ein längerer Titel, der in der Liste umbrechen darf`,
    voteCount: 30 - index,
    ideaStatus: index % 3 === 0 ? 'PLANNED' : 'OPEN',
  }))
  const forumReply = (id, name, body, extra = {}) => ({
    id, author: author(name, extra.team ?? false), body, state: 'VISIBLE', createdAt: '2025-03-01T12:00:00Z', editedAt: null,
    mine: false, moderationReason: null, ...extra,
  })
  const forumThread = {
    thread: {
      id: 41, slug: 'frachtdrohnen', category: { slug: 'ideen', name: 'Ideen', kind: 'IDEAS' },
      title: 'Frachtdrohnen für kurze Strecken zwischen den Stationen im inneren Ring',
      body: 'Für kurze Wege lohnt kein Frachter. **Kleine Drohnen** könnten:\n\n- Ersatzteile bringen\n- Post verteilen',
      createdAt: '2025-03-01T09:00:00Z', editedAt: '2025-03-01T10:00:00Z', replyCount: 4, voteCount: 12, pinned: true,
      locked: false, mine: false, moderationReason: null, ideaStatus: 'PLANNED',
      roadmapItem: { key: 'i3', title: 'Schmuggel', status: 'PLANNED' }, state: 'VISIBLE', author: author('mira'),
    },
    replies: [
      forumReply(1, 'Team Sternenfall', 'Steht auf der Roadmap, danke!', { team: true }),
      forumReply(2, 'ada', 'Werbung für meinen Server', { mine: true, state: 'HIDDEN', moderationReason: 'Werbung' }),
      forumReply(3, 'kai', null, { state: 'REMOVED' }),
      forumReply(4, 'ada', `Ein sehr langes Wort: ${'Frachtdrohnenladebucht'.repeat(8)}`, { mine: true, editedAt: '2025-03-02T08:00:00Z' }),
    ],
    page: 0, size: 50, total: 4,
    viewer: { canReply: true, cannotReplyReason: null, canVote: true, voted: false },
  }
  // The player's feedback: Sternenfall's first conversation has two unread team answers.
  const feedbackRecord = (id, gameId, extra) => ({
    id, gameId, gameName: gameId === 1 ? 'Sternenfall' : 'Kartograph', versionName: null, source: 'LAUNCHER',
    status: 'NEW', createdAt: '2025-03-01T09:00:00Z', lastMessageAt: '2025-03-01T09:00:00Z', comment: null,
    hasBundle: false, messageCount: 0, unreadReplies: 0, ...extra,
  })
  const feedbackMessage = (id, team, body, createdAt, authorName = team ? 'Mara vom Team' : 'ada') =>
    ({ id, team, authorName, body, createdAt })
  const feedback = [
    feedbackRecord(501, 1, {
      versionName: '1.2.0', status: 'READ', createdAt: '2025-02-28T18:40:00Z', lastMessageAt: '2025-03-02T08:15:00Z',
      comment:
        'Absturz beim Andocken an Station Vega, jedes Mal wenn ich mit vollem Frachtraum und aktivem Autopiloten anfliege\n\n' +
        'Passiert seit **1.2.0**. Vorher ging es.',
      hasBundle: true, messageCount: 4, unreadReplies: 2,
    }),
    feedbackRecord(503, 1, { source: 'GAME', versionName: '1.2.0', hasBundle: true, createdAt: '2025-02-20T11:00:00Z', lastMessageAt: '2025-02-20T11:00:00Z' }),
    feedbackRecord(504, 1, {
      source: 'WEB', status: 'DONE', comment: 'Die Schrift im Handelsmenü ist auf kleinen Bildschirmen kaum lesbar.',
      createdAt: '2025-01-12T16:20:00Z', lastMessageAt: '2025-01-14T10:00:00Z', messageCount: 1,
    }),
    feedbackRecord(502, 3, { comment: 'Die Karte dreht sich manchmal von selbst.' }),
  ]
  const feedbackMessages = {
    501: [
      feedbackMessage(5011, true, 'Danke für die genaue Beschreibung! Welche Grafikkarte hast du?', '2025-03-01T10:00:00Z'),
      feedbackMessage(5012, false, 'Eine Radeon RX 6600, Treiber vom Januar.', '2025-03-01T12:30:00Z'),
      feedbackMessage(5013, true, 'Wir konnten es nachstellen. Der Fehler liegt im Andockcomputer.', '2025-03-02T08:00:00Z', 'Jonas'),
      feedbackMessage(5014, true, 'Ein Fix kommt mit **1.2.1**. Bis dahin hilft es, den Autopiloten vor dem Andocken abzuschalten.', '2025-03-02T08:15:00Z', null),
    ],
    504: [feedbackMessage(5041, true, 'Ist mit 1.1.0 größer geworden, danke!', '2025-01-14T10:00:00Z')],
  }
  let nextFeedbackId = 600
  const feedbackDetail = (id) => {
    const record = feedback.find((entry) => entry.id === id)
    if (!record) throw 'Feedback nicht gefunden'
    return { feedback: { ...record }, messages: [...(feedbackMessages[id] ?? [])] }
  }
  const kinds = ['FEEDBACK_REPLY', 'FORUM_REPLY', 'NEWS_POST', 'RELEASE', 'POLL', 'IDEA_STATUS']
  const notifications = Array.from({ length: 20 }, (_, index) => ({
    id: 900 - index,
    kind: kinds[index % kinds.length],
    gameId: index % 4 === 3 ? 77 : 1,
    gameSlug: 'sternenfall',
    gameName: index % 4 === 3 ? 'Altes Spiel' : 'Sternenfall',
    text: index === 0 ? 'Das Team hat auf dein Feedback „Absturz beim Andocken an Station Vega“ geantwortet.' : `Neuigkeit Nummer ${20 - index} zu Sternenfall`,
    subjectId: index % kinds.length === 0 ? 501 : index % kinds.length === 1 ? 41 : null,
    subjectKey: index % kinds.length === 2 ? 'fahrplan-fruehling' : null,
    count: 1,
    path: null,
    read: index >= 12,
    updatedAt: new Date(Date.UTC(2025, 2, 2, 10, 0, 0) - index * 3600 * 1000).toISOString().replace('.000Z', 'Z'),
  }))
  const state = {
    unread: options.unread ?? 12,
    downloadDir: options.downloadDir ?? '/home/ada/.local/share/quorvelclient/games',
  }
  return {
    'plugin:app|version': () => '0.12.0',
    'plugin:window|current_monitor': () => null,
    'plugin:window|set_min_size': () => null,
    'plugin:window|set_size': () => null,
    'plugin:window|center': () => null,
    'plugin:dialog|open': () => options.chosenFolder ?? null,
    'plugin:opener|open_url': () => null,
    app_website_url: () => 'https://quorvel.example',
    app_update_context: () => ({ installKind: 'other', gameRunning: false }),
    api_check_session: () => null,
    api_logout: () => null,
    api_get_download_dir: () => state.downloadDir,
    api_set_download_dir: ({ path }) => {
      state.downloadDir = path
      return null
    },
    api_get_games: () => games,
    api_get_installed_versions: () => installed,
    api_get_available_channels: () => options.channels ?? ['beta', 'live'],
    // Oldest first: the library takes the last version of each game as the current one.
    api_get_game_versions: ({ channel }) => [...(versions[channel ?? 'live'] ?? [])].reverse(),
    api_get_version_history: ({ gameId, channel }) =>
      (versions[channel ?? 'live'] ?? []).filter((entry) => entry.gameId === gameId),
    api_get_manifest: ({ versionSlug }) =>
      (manifestSizes[versionSlug] ?? []).map((size, index) => ({ fileName: `data${index}.pak`, hash, size })),
    api_install_version: ({ gameId, versionSlug, onProgress }, win) =>
      new Promise((resolve, reject) => {
        const channel = Number(String(onProgress).split(':')[1])
        win.__sampleInstall = {
          gameId,
          versionSlug,
          progress: (downloadedBytes, totalBytes) =>
            win.__QUORVEL_BRIDGE__.deliver(channel, { downloadedBytes, totalBytes }),
          finish: () => resolve(null),
          fail: (text) => reject(text),
        }
      }),
    api_launch_game: () => null,
    api_list_my_feedback: () => feedback.map((entry) => ({ ...entry })),
    api_get_my_feedback: ({ feedbackId }) => feedbackDetail(feedbackId),
    api_mark_feedback_read: ({ feedbackId }) => {
      feedback.find((entry) => entry.id === feedbackId).unreadReplies = 0
      return null
    },
    api_send_feedback: ({ gameId, text }) => {
      const id = nextFeedbackId++
      const now = new Date().toISOString()
      feedback.unshift(feedbackRecord(id, gameId, { comment: text, createdAt: now, lastMessageAt: now }))
      return id
    },
    api_answer_feedback: ({ feedbackId, body }) => {
      const record = feedback.find((entry) => entry.id === feedbackId)
      const sent = feedbackMessage(nextFeedbackId++, false, body, new Date().toISOString())
      feedbackMessages[feedbackId] = [...(feedbackMessages[feedbackId] ?? []), sent]
      record.messageCount += 1
      record.lastMessageAt = sent.createdAt
      return sent
    },
    api_get_polls: ({ gameId }) => (gameId === 1 ? polls : []),
    api_answer_poll: ({ pollKey, options: chosen }) => {
      const entry = polls.find((candidate) => candidate.key === pollKey)
      return { ...entry, answered: true, results: pollResults(49, pollOptions.map((o) => (chosen.includes(o.key) ? 1 : 0))) }
    },
    api_dismiss_poll: () => null,
    api_get_news_post: ({ postSlug }) => ({
      slug: postSlug,
      title: 'Unser Fahrplan für den Frühling',
      summary: 'Was wir bis Juni vorhaben.',
      body: '## Handel\n\nNeue Routen zwischen den äußeren Stationen.\n\n- [x] Frachtverträge\n- [ ] Schmuggel\n\nMehr im [Forum](https://quorvel.example/forum).',
      versionName: '1.2.0',
      platforms: ['windows', 'linux'],
      releaseNotes: '- Neue Handelsrouten\n- Schnellere Ladezeiten',
      publishedAt: '2025-02-20T08:30:00Z',
      updatedAt: null,
    }),
    api_get_game_news: ({ gameSlug, page, size }) => {
      const entries = gameSlug === 'sternenfall' ? news : []
      return { entries: entries.slice(page * size, page * size + size), page, size, total: entries.length }
    },
    api_get_roadmap: ({ gameSlug }) =>
      gameSlug === 'sternenfall' ? roadmap : { milestones: [], later: [], updatedAt: null },
    api_get_forum: ({ gameSlug }) => (gameSlug === 'sternenfall' ? forum : { categories: [], latest: [] }),
    api_get_forum_me: () => forumRights,
    api_get_forum_category: ({ category, page, size }) => {
      const threads = category === 'ideen' ? ideaThreads : forum.latest.filter((t) => t.categorySlug === category)
      return {
        category: forum.categories.find((entry) => entry.slug === category),
        threads: threads.slice(page * size, page * size + size),
        sort: 'activity', page, size, total: threads.length,
      }
    },
    api_get_forum_thread: () => forumThread,
    api_report_forum_post: () => null,
    api_mark_notifications_read: () => {
      state.unread = 0
      return null
    },
    api_mark_notification_read: () => {
      state.unread = Math.max(0, state.unread - 1)
      return null
    },
    api_count_unread_notifications: () => state.unread,
    api_get_notifications: ({ page, size }) => ({
      entries: notifications.map((entry, index) => ({ ...entry, read: index >= state.unread })),
      unread: state.unread,
      page,
      size,
      total: 35,
    }),
  }
}
