// Pure rules of the feedback panel, kept apart so they can be tested without mounting it.

export const feedbackStatusLabels = {
  NEW: 'Offen',
  READ: 'Gelesen',
  DONE: 'Erledigt',
}

export const feedbackSourceLabels = {
  GAME: 'Im Spiel',
  LAUNCHER: 'Im Launcher',
  WEB: 'Auf der Website',
}

// Lengths in UTF-16 code units, as the text area counts them.
export const newFeedbackLimit = 2000
export const answerLimit = 4000
export const summaryLimit = 90

export const NO_COMMENT_SUMMARY = 'Screenshot, Spielstand und Logs ohne Kommentar'

/** Whether a text may be sent: not blank, and within the limit as typed. */
export function maySend(text, limit) {
  return text.trim() !== '' && text.length <= limit
}

/** The one-line summary of a feedback in the list. */
export function feedbackSummary(comment) {
  const firstLine = (comment ?? '').trim().split(/\r\n|\r|\n/, 1)[0]
  if (firstLine === '') return NO_COMMENT_SUMMARY
  if (firstLine.length <= summaryLimit) return firstLine
  let end = summaryLimit
  // A cut between the two halves of a surrogate pair would leave half a character.
  const last = firstLine.charCodeAt(end - 1)
  if (last >= 0xd800 && last <= 0xdbff) end -= 1
  return `${firstLine.slice(0, end)} …`
}

/** The meta line of a list entry: source, version and message count. */
export function feedbackMeta(entry) {
  let meta = feedbackSourceLabels[entry.source] ?? entry.source
  if (entry.versionName !== null && entry.versionName !== undefined) meta += ` · Version ${entry.versionName}`
  if (entry.messageCount > 0) {
    meta += ` · ${entry.messageCount} ${entry.messageCount === 1 ? 'Nachricht' : 'Nachrichten'}`
  }
  return meta
}

export function messageAuthor(message) {
  if (!message.team) return 'Du'
  return message.authorName === null || message.authorName === undefined ? 'Team' : `Team · ${message.authorName}`
}

/** Ids of the team messages to mark "Neu": the last `unreadReplies` of them. */
export function newMarks(detail) {
  const unread = detail.feedback.unreadReplies ?? 0
  if (unread <= 0) return new Set()
  const team = detail.messages.filter((message) => message.team)
  return new Set(team.slice(-unread).map((message) => message.id))
}
