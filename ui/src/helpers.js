// Small shared wording rules and label tables, so every screen says the same thing the same way.

export const platformNames = {
  windows: 'Windows',
  linux: 'Linux',
  macos: 'macOS',
}

export const ideaStatusLabels = {
  OPEN: 'Offen',
  UNDER_REVIEW: 'Wird geprüft',
  PLANNED: 'Geplant',
  DONE: 'Umgesetzt',
  DECLINED: 'Abgelehnt',
}

export const reportReasonOptions = [
  { value: 'SPAM', label: 'Spam oder Werbung' },
  { value: 'OFFENSIVE', label: 'Beleidigend oder unfreundlich' },
  { value: 'ILLEGAL', label: 'Rechtswidrig' },
  { value: 'OTHER', label: 'Etwas anderes' },
]

export const postStateNotes = {
  VISIBLE: null,
  DELETED: 'Vom Verfasser gelöscht.',
  HIDDEN: 'Von der Moderation ausgeblendet.',
  REMOVED: 'Von der Moderation entfernt.',
}

export const notificationPollIntervalMs = 60000
export const newsNotificationKinds = ['NEWS_POST', 'RELEASE']

const MB = 1024 * 1024
const GB = 1024 * 1024 * 1024

export function formatBytes(bytes) {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes < 0) return '0.0 MB'
  // toFixed rounds the exact binary value to nearest, ties to the larger value.
  if (bytes >= GB) return `${(bytes / GB).toFixed(2)} GB`
  return `${(bytes / MB).toFixed(1)} MB`
}

export function pluralize(count, singular, plural) {
  return `${count} ${count === 1 ? singular : plural}`
}

export function newRepliesLabel(count) {
  return pluralize(count, 'neue Antwort', 'neue Antworten')
}

const RFC3339 = /^(\d{4}-\d{2}-\d{2})[Tt ](\d{2}:\d{2}:\d{2})(?:\.(\d+))?([Zz]|[+-]\d{2}:\d{2})$/

/** Milliseconds since the epoch of an RFC 3339 text, or NaN. */
export function parseInstant(text) {
  if (typeof text !== 'string') return NaN
  const match = RFC3339.exec(text.trim())
  if (!match) return NaN
  const [, date, time, fraction = '', offset] = match
  // Date.parse takes at most milliseconds and only upper-case separators.
  const millis = (fraction + '000').slice(0, 3)
  return Date.parse(`${date}T${time}.${millis}${offset.toUpperCase()}`)
}

const dateFormatter = new Intl.DateTimeFormat('de-DE', { day: 'numeric', month: 'long', year: 'numeric' })
const dateTimeFormatter = new Intl.DateTimeFormat('de-DE', { dateStyle: 'long', timeStyle: 'short' })
const relativeFormatter = new Intl.RelativeTimeFormat('de-DE', { numeric: 'auto', style: 'long' })

export function formatDate(timestamp) {
  const instant = parseInstant(timestamp)
  return Number.isNaN(instant) ? '' : dateFormatter.format(instant)
}

export function formatDateTime(timestamp) {
  const instant = parseInstant(timestamp)
  return Number.isNaN(instant) ? '' : dateTimeFormatter.format(instant)
}

export function formatRelativeTime(timestamp, now = Date.now()) {
  const instant = parseInstant(timestamp)
  if (Number.isNaN(instant)) return ''
  const seconds = Math.round((now - instant) / 1000)
  if (seconds < 60) return 'gerade eben'
  if (seconds < 3600) return relativeFormatter.format(-Math.floor(seconds / 60), 'minute')
  if (seconds < 86400) return relativeFormatter.format(-Math.floor(seconds / 3600), 'hour')
  if (seconds < 604800) return relativeFormatter.format(-Math.floor(seconds / 86400), 'day')
  return dateFormatter.format(instant)
}

// A key outside the table is shown as it is. Only the table's own keys count: a key such as
// "toString" is no platform name.
const platformName = (key) => (Object.hasOwn(platformNames, key) ? platformNames[key] : key)

/** Every key in the given order, repeated ones too. */
export function formatPlatforms(keys) {
  const names = (keys ?? []).map(platformName)
  if (names.length < 2) return names[0] ?? ''
  return `${names.slice(0, -1).join(', ')} und ${names[names.length - 1]}`
}

// Type and slug (or version name) name a news entry; the position keeps two releases of one
// version name, or two entries without a slug, apart.
export function newsEntryKey(entry, index) {
  const slug = typeof entry.slug === 'string' && entry.slug !== '' ? entry.slug : entry.versionName
  return `${entry.type}-${slug}-${index}`
}

export function newsEntryTitle(entry) {
  if (entry.title !== null && entry.title !== undefined) return entry.title
  // Without a version name the release wording would read "Version null ist da".
  if (entry.versionName === null || entry.versionName === undefined || entry.versionName === '') {
    return 'Neuigkeit'
  }
  return `Version ${entry.versionName} ist da`
}

export function groupMilestones(milestones) {
  const groups = { done: [], now: [], next: [] }
  for (const milestone of milestones) {
    if (milestone.status === 'DONE') groups.done.push(milestone)
    else if (milestone.status === 'IN_PROGRESS') groups.now.push(milestone)
    else if (milestone.status === 'PLANNED') groups.next.push(milestone)
  }
  return groups
}

export function milestoneProgress(milestone) {
  const items = milestone.items ?? []
  const total = items.length
  const done = items.filter((item) => item.status === 'DONE').length
  return { done, total, percent: total === 0 ? 0 : Math.round((done * 100) / total) }
}

export function seenMarkerKey(gameSlug, kind) {
  return `quorvel_seen_${kind}_${gameSlug}`
}

export function readSeenMarker(gameSlug, kind) {
  try {
    return globalThis.localStorage?.getItem(seenMarkerKey(gameSlug, kind)) ?? null
  } catch {
    return null
  }
}

export function writeSeenMarker(gameSlug, kind, timestamp) {
  try {
    globalThis.localStorage?.setItem(seenMarkerKey(gameSlug, kind), timestamp)
  } catch {
    // Unavailable storage only means the content counts as new again.
  }
}

export function isNewerThan(latest, seen) {
  if (latest === null || latest === undefined || latest === '') return false
  if (seen === null || seen === undefined) return true
  const latestInstant = parseInstant(latest)
  const seenInstant = parseInstant(seen)
  if (Number.isNaN(latestInstant) || Number.isNaN(seenInstant)) return false
  return latestInstant > seenInstant
}

export function notificationTarget(notification) {
  switch (notification.kind) {
    case 'FEEDBACK_REPLY':
    case 'FEEDBACK_DONE':
      return { tab: 'feedback', feedbackId: notification.subjectId }
    case 'FORUM_REPLY':
    case 'IDEA_STATUS':
      if (notification.subjectId === null || notification.subjectId === undefined) return { tab: 'overview' }
      return { tab: 'forum', threadId: notification.subjectId }
    case 'NEWS_POST':
      return { tab: 'news', postSlug: notification.subjectKey }
    case 'RELEASE':
      return { tab: 'news', postSlug: null }
    default:
      return { tab: 'overview' }
  }
}

export function badgeText(count) {
  return count > 9 ? '9+' : String(count)
}

export function unreadNotificationsLabel(count) {
  if (count === 0) return 'Nichts Neues'
  if (count === 1) return '1 neue Benachrichtigung'
  return `${count} neue Benachrichtigungen`
}

// Slugs come from the server: each one is encoded so it stays a single path segment.
export function threadWebPath(gameSlug, thread) {
  const slug = thread.slug ? `-${encodeURIComponent(thread.slug)}` : ''
  return `/spiele/${encodeURIComponent(gameSlug)}/forum/t/${encodeURIComponent(String(thread.id))}${slug}`
}

export function newsPostWebPath(gameSlug, postSlug) {
  return `/spiele/${encodeURIComponent(gameSlug)}/neuigkeiten/${encodeURIComponent(postSlug)}`
}

export function roadmapWebPath(gameSlug) {
  return `/spiele/${encodeURIComponent(gameSlug)}/roadmap`
}
