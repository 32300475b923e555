import { afterEach, describe, expect, it, vi } from 'vitest'
import {
  badgeText,
  formatBytes,
  formatDate,
  formatDateTime,
  formatPlatforms,
  formatRelativeTime,
  groupMilestones,
  isNewerThan,
  milestoneProgress,
  newRepliesLabel,
  newsEntryTitle,
  notificationTarget,
  pluralize,
  readSeenMarker,
  reportReasonOptions,
  seenMarkerKey,
  threadWebPath,
  unreadNotificationsLabel,
  writeSeenMarker,
} from '../../src/helpers.js'

it('runs in the Berlin time zone', () => {
  expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe('Europe/Berlin')
})

it.each([
  [0, '0.0 MB'],
  [1572864, '1.5 MB'],
  [1073741823, '1024.0 MB'],
  [1073741824, '1.00 GB'],
  [1610612736, '1.50 GB'],
  [52429, '0.1 MB'],
  [1310720, '1.3 MB'],
  [1207959552, '1.13 GB'],
  [-5, '0.0 MB'],
  [undefined, '0.0 MB'],
  [Number.NaN, '0.0 MB'],
  [Number.POSITIVE_INFINITY, '0.0 MB'],
])('formatBytes(%s) is %s', (bytes, text) => {
  expect(formatBytes(bytes)).toBe(text)
})

describe('dates', () => {
  it.each([
    ['2025-01-07T13:05:00Z', '7. Januar 2025', '7. Januar 2025 um 14:05'],
    ['2025-07-31T23:30:00+00:00', '1. August 2025', '1. August 2025 um 01:30'],
    ['2025-03-30T00:59:59.123456789-01:00', '30. März 2025', '30. März 2025 um 03:59'],
  ])('%s reads %s / %s in Berlin', (timestamp, date, dateTime) => {
    expect(formatDate(timestamp)).toBe(date)
    expect(formatDateTime(timestamp)).toBe(dateTime)
  })

  const now = Date.parse('2025-01-20T12:00:00Z')
  const ago = (seconds) => new Date(now - seconds * 1000).toISOString()
  it.each([
    [59.4, 'gerade eben'],
    [59.5, 'vor 1 Minute'],
    [-3600, 'gerade eben'],
    [3599, 'vor 59 Minuten'],
    [3600, 'vor 1 Stunde'],
    [86399, 'vor 23 Stunden'],
    [86400, 'gestern'],
    [36 * 3600, 'gestern'],
    [2 * 86400, 'vorgestern'],
    [3 * 86400, 'vor 3 Tagen'],
    [604799, 'vor 6 Tagen'],
    [604800, '13. Januar 2025'],
  ])('%s seconds ago reads %s', (seconds, text) => {
    expect(formatRelativeTime(ago(seconds), now)).toBe(text)
  })

  it('uses the current time by default', () => {
    vi.useFakeTimers({ now })
    try {
      expect(formatRelativeTime(ago(120))).toBe('vor 2 Minuten')
    } finally {
      vi.useRealTimers()
    }
  })

  it('gives empty text for an unreadable timestamp', () => {
    expect(formatDate('gestern')).toBe('')
    expect(formatRelativeTime(null, now)).toBe('')
  })

  it.each([
    ['latest null', null, null, false],
    ['latest empty', '', '2025-01-01T00:00:00Z', false],
    ['no marker', '2025-01-01T00:00:00Z', null, true],
    ['later', '2025-01-02T00:00:00Z', '2025-01-01T00:00:00Z', true],
    ['earlier', '2025-01-01T00:00:00Z', '2025-01-02T00:00:00Z', false],
    ['equal', '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z', false],
    ['same instant, other offsets', '2025-01-01T02:00:00+02:00', '2025-01-01T00:00:00Z', false],
    ['later across offsets', '2025-01-01T01:30:00+01:00', '2025-01-01T03:00:00+03:00', true],
    ['unreadable', 'morgen', '2025-01-01T00:00:00Z', false],
  ])('isNewerThan: %s', (_, latest, seen, result) => {
    expect(isNewerThan(latest, seen)).toBe(result)
  })
})

describe('words', () => {
  it.each([
    [[], ''],
    [['windows'], 'Windows'],
    [['windows', 'linux'], 'Windows und Linux'],
    [['windows', 'linux', 'macos'], 'Windows, Linux und macOS'],
    [['bsd', 'macos'], 'bsd und macOS'],
    // A key outside the table is shown unchanged, even when it starts with one inside it.
    [['windows-x86_64', 'linux', 'linux', 'linux-aarch64'], 'windows-x86_64, Linux, Linux und linux-aarch64'],
    // Names of the plain object's inherited members are keys like any other unknown one.
    [['toString', 'constructor-x86_64', '__proto__'], 'toString, constructor-x86_64 und __proto__'],
  ])('formatPlatforms(%j) is %s', (keys, text) => {
    expect(formatPlatforms(keys)).toBe(text)
  })

  it('counts nouns with the singular only for one', () => {
    expect(pluralize(0, 'Antwort', 'Antworten')).toBe('0 Antworten')
    expect(pluralize(1, 'Thema', 'Themen')).toBe('1 Thema')
    expect(pluralize(2, 'Stimme', 'Stimmen')).toBe('2 Stimmen')
    expect(newRepliesLabel(1)).toBe('1 neue Antwort')
    expect(newRepliesLabel(3)).toBe('3 neue Antworten')
  })

  it.each([
    [{ title: 'Patch', versionName: '1.2' }, 'Patch'],
    [{ title: '', versionName: '1.2' }, ''],
    [{ title: null, versionName: '1.2' }, 'Version 1.2 ist da'],
    [{ title: null, versionName: null }, 'Neuigkeit'],
    [{}, 'Neuigkeit'],
  ])('newsEntryTitle(%j) is %s', (entry, text) => {
    expect(newsEntryTitle(entry)).toBe(text)
  })

  it.each([
    [0, '0', 'Nichts Neues'],
    [1, '1', '1 neue Benachrichtigung'],
    [9, '9', '9 neue Benachrichtigungen'],
    [10, '9+', '10 neue Benachrichtigungen'],
  ])('%i unread: badge %s, summary %s', (count, badge, summary) => {
    expect(badgeText(count)).toBe(badge)
    expect(unreadNotificationsLabel(count)).toBe(summary)
  })

  it('offers the report reasons in order', () => {
    expect(reportReasonOptions.map((o) => o.value)).toEqual(['SPAM', 'OFFENSIVE', 'ILLEGAL', 'OTHER'])
  })
})

describe('roadmap', () => {
  it('groups milestones by status in order and drops dropped ones', () => {
    const m = (key, status) => ({ key, status })
    const groups = groupMilestones([m('a', 'DONE'), m('b', 'PLANNED'), m('c', 'DROPPED'), m('d', 'IN_PROGRESS'), m('e', 'DONE')])
    expect(groups.done.map((x) => x.key)).toEqual(['a', 'e'])
    expect(groups.now.map((x) => x.key)).toEqual(['d'])
    expect(groups.next.map((x) => x.key)).toEqual(['b'])
  })

  it.each([
    [[], { done: 0, total: 0, percent: 0 }],
    [['DONE', 'PLANNED', 'PLANNED'], { done: 1, total: 3, percent: 33 }],
    [['DONE', 'DONE', 'IN_PROGRESS'], { done: 2, total: 3, percent: 67 }],
    [['DONE', 'PLANNED'], { done: 1, total: 2, percent: 50 }],
  ])('milestoneProgress of %j', (statuses, progress) => {
    expect(milestoneProgress({ items: statuses.map((status) => ({ status })) })).toEqual(progress)
  })
})

describe('notifications and paths', () => {
  it.each([
    [{ kind: 'FEEDBACK_REPLY', subjectId: 3, subjectKey: null }, { tab: 'feedback', feedbackId: 3 }],
    [{ kind: 'FEEDBACK_DONE', subjectId: 4, subjectKey: null }, { tab: 'feedback', feedbackId: 4 }],
    [{ kind: 'FORUM_REPLY', subjectId: 42, subjectKey: null }, { tab: 'forum', threadId: 42 }],
    [{ kind: 'FORUM_REPLY', subjectId: null, subjectKey: null }, { tab: 'overview' }],
    [{ kind: 'IDEA_STATUS', subjectId: 7, subjectKey: null }, { tab: 'forum', threadId: 7 }],
    [{ kind: 'NEWS_POST', subjectId: null, subjectKey: 'patch-1' }, { tab: 'news', postSlug: 'patch-1' }],
    [{ kind: 'RELEASE', subjectId: 1, subjectKey: 'x' }, { tab: 'news', postSlug: null }],
    [{ kind: 'POLL', subjectId: 1, subjectKey: 'k' }, { tab: 'overview' }],
  ])('notificationTarget(%j)', (notification, target) => {
    expect(notificationTarget(notification)).toEqual(target)
  })

  it.each([
    ['space', { id: 42, slug: 'neue-karte' }, '/spiele/space/forum/t/42-neue-karte'],
    ['space', { id: 42, slug: '' }, '/spiele/space/forum/t/42'],
    ['space', { id: 42, slug: null }, '/spiele/space/forum/t/42'],
    ['a/../b', { id: 1, slug: 'x?y#z' }, '/spiele/a%2F..%2Fb/forum/t/1-x%3Fy%23z'],
  ])('threadWebPath(%s, %j) is %s', (gameSlug, thread, path) => {
    expect(threadWebPath(gameSlug, thread)).toBe(path)
  })
})

describe('seen markers', () => {
  afterEach(() => {
    localStorage.clear()
    vi.restoreAllMocks()
  })

  it('stores one timestamp per game and kind', () => {
    expect(seenMarkerKey('space', 'news')).toBe('quorvel_seen_news_space')
    expect(readSeenMarker('space', 'news')).toBeNull()
    writeSeenMarker('space', 'news', '2025-01-01T00:00:00Z')
    writeSeenMarker('space', 'roadmap', '2025-02-01T00:00:00Z')
    expect(readSeenMarker('space', 'news')).toBe('2025-01-01T00:00:00Z')
    expect(localStorage.getItem('quorvel_seen_roadmap_space')).toBe('2025-02-01T00:00:00Z')
  })

  it('treats refusing storage as nothing seen and skips writes', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied')
    })
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied')
    })
    expect(readSeenMarker('space', 'news')).toBeNull()
    expect(() => writeSeenMarker('space', 'news', 'x')).not.toThrow()
  })
})
