// Which poll goes where in the polls block, and the wording of its figures and dates.

import { parseInstant } from '../helpers.js'

/** Waits for this player's answer; polls with a trigger are asked elsewhere, never here. */
export function awaitsAnswer(poll) {
  return poll.open === true && poll.answered !== true && (poll.trigger === null || poll.trigger === undefined)
}

export const openPolls = (polls) => polls.filter((poll) => awaitsAnswer(poll) && !poll.dismissed)
export const dismissedPolls = (polls) => polls.filter((poll) => awaitsAnswer(poll) && poll.dismissed)
export const pollsWithResults = (polls) => polls.filter((poll) => poll.results !== null && poll.results !== undefined)

/** Share of the participants, so a multiple-choice poll may add up to more than 100. */
export function votePercent(votes, participants) {
  if (!(participants > 0)) return 0
  return Math.round((votes * 100) / participants)
}

export function participantsLabel(count) {
  if (count === 0) return 'Noch niemand hat teilgenommen'
  if (count === 1) return '1 Person hat teilgenommen'
  return `${count} Personen haben teilgenommen`
}

export function resultsVisibilityNote(visibility) {
  if (visibility === 'AFTER_ANSWER') return 'Danach siehst du, wie die anderen abgestimmt haben.'
  if (visibility === 'AFTER_CLOSE') return 'Das Ergebnis siehst du, sobald die Umfrage endet.'
  return 'Das Ergebnis sieht nur das Team.'
}

const closingDayFormat = new Intl.DateTimeFormat('de-DE', { day: 'numeric', month: 'long' })

/** The last day on which the poll is open: a close at midnight belongs to the day before. */
export function formatClosingDay(timestamp) {
  const instant = parseInstant(timestamp)
  return Number.isNaN(instant) ? '' : closingDayFormat.format(instant - 1)
}
